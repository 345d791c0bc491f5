#pragma once
// The alternatives of markup-compatibility content that the page leaves out
// (internal to document/).
//
// An "mc:AlternateContent" holds the same content more than once: one or more
// "mc:Choice" elements (a text box as a drawing, say) and an "mc:Fallback" (the
// same box in an older form). A reader shows one of them, and so does the page:
// the first Choice that holds text, else the Fallback; the others are left out.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace docxml {

// Byte ranges [first, second) of the document, in ascending order and apart.
using ByteRanges = std::vector<std::pair<std::size_t, std::size_t>>;

// The ranges of the alternatives that are left out: each one from its start tag
// to the end of its end tag (to the end of the bytes when that is missing). An
// alternate content whose Choices hold no text and that has no Fallback leaves
// nothing out. One pass over the bytes from `first` (where the first alternate
// content begins); polls the running flag and ends early (with what it found)
// when it is cleared.
ByteRanges AlternativesLeftOut(std::string_view doc, std::size_t first);

// Whether pos lies in one of the ranges.
bool InRanges(const ByteRanges& ranges, std::size_t pos);

// Walks positions in ascending order and tells which of them lie in the ranges.
class RangeCursor {
public:
    RangeCursor(const ByteRanges& ranges, std::size_t from);
    bool Holds(std::size_t pos) {
        while (m_at != m_ranges.size() && m_ranges[m_at].second <= pos)
            ++m_at;
        return m_at != m_ranges.size() && m_ranges[m_at].first <= pos;
    }

private:
    const ByteRanges& m_ranges;
    std::size_t m_at;
};

} // namespace docxml
