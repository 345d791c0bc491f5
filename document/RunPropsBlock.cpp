#include "document/RunPropsBlock.h"

#include <cstdint>

namespace docxml {

std::string_view ValueAfter(std::string_view text, std::size_t pos) {
    std::string_view value;
    const std::size_t open = text.find('"', pos + 1);
    if (open == std::string_view::npos) {
        const std::size_t first = text.find('"');
        if (first != std::string_view::npos)
            value = text.substr(0, first);
    } else {
        const std::size_t close = text.find('"', open + 1);
        if (close != std::string_view::npos)
            value = text.substr(open + 1, close - open - 1);
    }
    return value.substr(0, kMaxValueBytes);
}

int HalfPoints(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    // Accumulated as a negative number so that the lowest 32-bit value fits.
    constexpr std::int64_t kMin = INT32_MIN;
    std::int64_t n = 0;
    bool overflow = false;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 - (value[i] - '0');
        if (n < kMin) {
            overflow = true;
            n = kMin;
        }
    }
    std::int64_t result = negative ? n : -n;
    if (overflow)
        result = negative ? INT32_MIN : INT32_MAX;
    else if (result > INT32_MAX)
        result = INT32_MAX;
    return static_cast<int>(result / 2);
}

namespace {

constexpr std::string_view kNull = "NULL";
constexpr std::string_view kDefault = "Default";

} // namespace

void ApplyRunPropsBlock(RunProps& props, std::string_view block) {
    auto value = [&](std::string_view pattern, std::string_view absent) {
        const std::size_t pos = block.find(pattern);
        return pos == std::string_view::npos ? absent : ValueAfter(block, pos);
    };
    props.m_strFont = value("w:rFonts w:ascii=", kDefault);
    if (const std::size_t pos = block.find("<w:sz w:val="); pos != std::string_view::npos)
        props.m_nSize = HalfPoints(ValueAfter(block, pos));
    props.m_strColor = value("<w:color w:val=", kNull);
    props.m_strThemeColor = value("w:themeColor=", kNull);
    props.m_strThemeShade = value("w:themeShade=", kNull);
    props.m_strHighlight = value("<w:highlight w:val=", kNull);
    const std::size_t underline = block.find("<w:u w:val=");
    props.m_bUnderline = underline != std::string_view::npos;
    props.m_strUnderline = props.m_bUnderline ? ValueAfter(block, underline) : kNull;
    props.m_strLang = value(" <w:lang w:val=", kDefault);
    props.m_bBold = block.find("<w:b/>") != std::string_view::npos;
    props.m_bItalic = block.find("<w:i/>") != std::string_view::npos;
}

} // namespace docxml
