/*
 * Reads one run-properties block into a RunProps. It finds where each of ten recognised tag
 * patterns first occurs and takes the quoted value that follows. FindPatterns locates all ten in
 * one walk over the block's "w:" pairs, using SSE2 where available. ApplyRunPropsBlock then
 * overwrites the run's texts, size and flags from those positions. The texts are views into the
 * block and last as long as its bytes.
 */
#include "document/RunPropsBlock.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docxml {

// The value is the text between the first quote after pos and the next quote. For `<w:sz
// w:val="24"/>` with pos at '<', that is "24". With no quote after pos, it is whatever comes
// before the text's first quote; with no closing quote, it is empty. Either way it is capped at
// kMaxValueBytes.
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

// Parses an optionally signed decimal after leading whitespace, stopping at the first non-digit.
// It clamps to the 32-bit range and then halves toward zero: "24" gives 12, "-5" gives -2, ""
// gives 0, and "99999999999" clamps to INT32_MAX and gives 1073741823.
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
    // Negating is exact in 64 bits. "2147483648" reaches exactly kMin without overflow, and its
    // positive result is then clamped to INT32_MAX.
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
constexpr std::size_t kNone = std::string_view::npos;

// Where each pattern of the block table first occurs in a block (kNone: absent).
struct Found {
    std::size_t font = kNone, size = kNone, color = kNone, themeColor = kNone, themeShade = kNone,
                highlight = kNone, underline = kNone, lang = kNone, bold = kNone, italic = kNone;
};

// Every pattern holds "w:" at a fixed offset, followed by a letter that tells the
// patterns apart; one walk over the "w:" pairs of the block finds the first
// occurrence of each.
Found FindPatterns(std::string_view block) {
    Found f;
    const char* d = block.data();
    const std::size_t n = block.size();
    // Records pos only the first time the pattern matches, and only when the block has room for
    // the whole pattern from pos.
    auto test = [&](std::size_t pos, std::string_view pattern, std::size_t& slot) {
        if (slot == kNone && n - pos >= pattern.size() &&
            std::memcmp(d + pos, pattern.data(), pattern.size()) == 0)
            slot = pos;
    };
    // Patterns whose "w:" sits one or two bytes in are tested from h-1 or h-2, and the guards keep
    // that start inside the block. The second "w:" of the font pattern falls to the default case.
    auto visit = [&](std::size_t h) { // block[h] == 'w' and block[h + 1] == ':'
        if (h + 2 >= n)
            return;
        switch (d[h + 2]) {
        case 'r':
            test(h, "w:rFonts w:ascii=", f.font);
            break;
        case 't':
            test(h, "w:themeColor=", f.themeColor);
            test(h, "w:themeShade=", f.themeShade);
            break;
        case 's':
            if (h >= 1)
                test(h - 1, "<w:sz w:val=", f.size);
            break;
        case 'c':
            if (h >= 1)
                test(h - 1, "<w:color w:val=", f.color);
            break;
        case 'h':
            if (h >= 1)
                test(h - 1, "<w:highlight w:val=", f.highlight);
            break;
        case 'u':
            if (h >= 1)
                test(h - 1, "<w:u w:val=", f.underline);
            break;
        case 'b':
            if (h >= 1)
                test(h - 1, "<w:b/>", f.bold);
            break;
        case 'i':
            if (h >= 1)
                test(h - 1, "<w:i/>", f.italic);
            break;
        case 'l':
            if (h >= 2)
                test(h - 2, " <w:lang w:val=", f.lang);
            break;
        default:
            break;
        }
    };
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i w = _mm_set1_epi8('w');
    const __m128i colon = _mm_set1_epi8(':');
    // Each step compares bytes j..j+15 with 'w' and bytes j+1..j+16 with ':'. Requiring j + 17 <=
    // n keeps the second load inside the block. Bit k of the mask marks a pair at j + k.
    for (; j + 17 <= n; j += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j + 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, w), _mm_cmpeq_epi8(next, colon))));
        // Taking the lowest set bit first visits positions in increasing order, so each slot gets
        // the first occurrence, just as in the scalar loop.
        while (mask) {
            visit(j + static_cast<std::size_t>(__builtin_ctz(mask)));
            mask &= mask - 1;
        }
    }
#endif
    // Covers the bytes the vector loop left over, or the whole block without SSE2.
    for (; j + 1 < n; ++j)
        if (d[j] == 'w' && d[j + 1] == ':')
            visit(j);
    return f;
}

} // namespace

// Every field except m_bNumbered and m_strAlign is overwritten, so the block replaces whatever the
// run held before.
void ApplyRunPropsBlock(RunProps& props, std::string_view block) {
    const Found f = FindPatterns(block);
    auto value = [&](std::size_t pos, std::string_view absent) {
        return pos == kNone ? absent : ValueAfter(block, pos);
    };
    props.m_strFont = value(f.font, kDefault);
    props.m_nSize = f.size == kNone ? 0 : HalfPoints(ValueAfter(block, f.size));
    props.m_strColor = value(f.color, kNull);
    props.m_strThemeColor = value(f.themeColor, kNull);
    props.m_strThemeShade = value(f.themeShade, kNull);
    props.m_strHighlight = value(f.highlight, kNull);
    // Underline counts as on whenever `<w:u w:val=` appears, whatever its value. Bold and italic
    // match only the exact forms `<w:b/>` and `<w:i/>`.
    props.m_bUnderline = f.underline != kNone;
    props.m_strUnderline = value(f.underline, kNull);
    props.m_strLang = value(f.lang, kDefault);
    props.m_bBold = f.bold != kNone;
    props.m_bItalic = f.italic != kNone;
}

} // namespace docxml
