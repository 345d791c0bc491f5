/*
 * Stores run formats without duplicates. Add appends a candidate to the list, then inserts its
 * position into a hash set whose hash and comparison read the entry back through the table. If an
 * equal entry already exists, the candidate is removed again and the existing position is
 * returned. Clear empties both the list and the set together.
 */
#include "document/FormatTable.h"

#include <functional>
#include <string_view>

namespace {

RunProps ParaEndFormat() {
    constexpr std::string_view kParaEnd = "###";
    RunProps f;
    f.m_strFont = f.m_strColor = f.m_strThemeColor = f.m_strThemeShade = kParaEnd;
    f.m_strHighlight = f.m_strUnderline = f.m_strLang = f.m_strAlign = kParaEnd;
    f.m_nSize = 9999;
    return f;
}

} // namespace

// Built once at static initialisation: every text field is "###" and the size is 9999.
const RunProps FormatTable::s_paraEnd = ParaEndFormat();

FormatTable::FormatTable() : m_index(0, Hash{this}, Equal{this}) {}

std::size_t FormatTable::Hash::operator()(std::uint32_t index) const {
    const RunProps& f = (*table)[index];
    const std::hash<std::string_view> text;
    std::size_t h = static_cast<std::size_t>(f.m_nSize) * 0x9E3779B97F4A7C15ull;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    for (const std::string_view* v :
         {&f.m_strFont, &f.m_strColor, &f.m_strThemeColor, &f.m_strThemeShade, &f.m_strHighlight,
          &f.m_strUnderline, &f.m_strLang, &f.m_strAlign})
        mix(text(*v));
    mix(std::size_t(f.m_bItalic) | std::size_t(f.m_bBold) << 1 | std::size_t(f.m_bUnderline) << 2);
    return h;
}

std::uint32_t FormatTable::Add(const RunProps& props) {
    // The candidate goes at the end of the list so that the index can look it up
    // by its position; it stays only when no equal entry is found.
    m_list.push_back(props);
    // Cleared before the lookup, so stored entries never carry a paragraph's numbering flag.
    m_list.back().m_bNumbered = false;
    const auto candidate = static_cast<std::uint32_t>(m_list.size());
    try {
        const auto [at, added] = m_index.insert(candidate);
        if (added)
            return candidate;
        m_list.pop_back();
        return *at;
    } catch (...) {
        // If insert throws, the candidate is removed so the list holds no entry that the index
        // lacks, and the error is passed on.
        m_list.pop_back();
        throw;
    }
}

void FormatTable::Clear() {
    m_index.clear();
    m_list.clear();
}
