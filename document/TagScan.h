#pragma once
// Byte helpers shared by the engine's scans (internal to document/).
//
// Every tag the engine looks for begins with '<', so each scan visits the '<'
// bytes of a range in ascending order and tests its patterns there; the scans
// then place what they find at the positions their windows give.

#include "app/App.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docxml {

// The running flag of the application; a stage ends its loops when it is 0.
inline bool Running() {
    return GetApp().m_bProcessRunning.load(std::memory_order_relaxed) != 0;
}

// The first j in [from, to) with data[j] == '<' and match(j) true, or `to`.
template <class Match>
std::size_t FirstLt(const char* data, std::size_t from, std::size_t to, Match&& match) {
    std::size_t j = from;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    for (; j + 16 <= to; j += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lt)));
        while (mask) {
            const std::size_t at = j + static_cast<std::size_t>(__builtin_ctz(mask));
            if (match(at))
                return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; j < to; ++j)
        if (data[j] == '<' && match(j))
            return j;
    return to;
}

// Calls visit(j) for every j in [from, to) with data[j] == '<', in ascending order.
template <class Visit>
void ForEachLt(const char* data, std::size_t from, std::size_t to, Visit&& visit) {
    FirstLt(data, from, to, [&](std::size_t j) {
        visit(j);
        return false;
    });
}

// The first occurrence of pattern (which begins with '<') in text, or npos.
inline std::size_t FindTag(std::string_view text, std::string_view pattern) {
    const std::size_t at = FirstLt(text.data(), 0, text.size(), [&](std::size_t j) {
        return text.size() - j >= pattern.size() &&
               std::memcmp(text.data() + j, pattern.data(), pattern.size()) == 0;
    });
    return at == text.size() ? std::string_view::npos : at;
}

// Bytes between two polls of the running flag in the long scans.
inline constexpr std::size_t kPollBytes = 64 * 1024;

// ForEachLt over [from, to) that polls the running flag first and then before each
// block of kPollBytes. False when the flag was found cleared (the scan ended there).
template <class Visit>
bool ScanLtPolling(const char* data, std::size_t from, std::size_t to, Visit&& visit) {
    for (std::size_t block = from; block < to; block += kPollBytes) {
        if (!Running())
            return false;
        ForEachLt(data, block, std::min(to, block + kPollBytes), visit);
    }
    return true;
}

// True when the bytes at pos are pattern and lie inside the document.
inline bool At(std::string_view doc, std::size_t pos, std::string_view pattern) {
    return pos <= doc.size() && doc.size() - pos >= pattern.size() &&
           std::memcmp(doc.data() + pos, pattern.data(), pattern.size()) == 0;
}

inline bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A paragraph start tag at pos: "<w:p" followed by white space, ">" or "/" (so not
// <w:pPr>, <w:proofErr> or another longer name). The scans look at 12 bytes there,
// so those must lie inside the document.
inline bool IsParaStartTag(std::string_view doc, std::size_t pos) {
    if (!At(doc, pos, "<w:p") || doc.size() - pos < 12)
        return false;
    const char c = doc[pos + 4];
    return IsXmlSpace(c) || c == '>' || c == '/';
}

// 1 for a table start tag "<w:tbl>" at pos, -1 for a table end tag "</w:tbl>",
// 0 for anything else; the letters after "<w:" tell most tags apart at once.
inline int TableTagAt(std::string_view doc, std::size_t pos) {
    if (pos > doc.size() || doc.size() - pos < 7)
        return 0;
    const char* p = doc.data() + pos;
    if (p[3] == 't' && p[4] == 'b')
        return At(doc, pos, "<w:tbl>") ? 1 : 0;
    if (p[4] == 't' && p[5] == 'b')
        return At(doc, pos, "</w:tbl>") ? -1 : 0;
    return 0;
}

// The first table tag ("<w:tbl>" or "</w:tbl>", whole in doc) that begins in
// [from, to) and for which match(pos, TableTagAt(doc, pos)) is true, or `to`.
// Table tags are few among a document's tags, so they are looked for by their
// last three bytes "bl>", sixteen positions at a time, not tag by tag.
template <class Match>
std::size_t FirstTableTag(std::string_view doc, std::size_t from, std::size_t to, Match&& match) {
    const char* d = doc.data();
    const std::size_t n = doc.size();
    // "bl>" at p ends a tag that begins at p - 4 or p - 5.
    auto at = [&](std::size_t p) -> std::size_t {
        for (const std::size_t back : {std::size_t{5}, std::size_t{4}}) {
            if (p < from + back || p - back >= to)
                continue;
            if (const int kind = TableTagAt(doc, p - back); kind != 0 && match(p - back, kind))
                return p - back;
        }
        return to;
    };
    std::size_t p = from + 4;
    const std::size_t end = std::min(n >= 2 ? n - 2 : 0, to + 5); // "bl>" lies in doc
#if defined(__SSE2__)
    const __m128i b = _mm_set1_epi8('b');
    const __m128i l = _mm_set1_epi8('l');
    const __m128i gt = _mm_set1_epi8('>');
    for (; p + 16 <= end; p += 16) {
        const __m128i hits = _mm_and_si128(
            _mm_and_si128(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p)), b),
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 1)), l)),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 2)), gt));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask) {
            const std::size_t found = at(p + static_cast<std::size_t>(__builtin_ctz(mask)));
            if (found != to)
                return found;
            mask &= mask - 1;
        }
    }
#endif
    for (; p < end; ++p)
        if (d[p] == 'b' && d[p + 1] == 'l' && d[p + 2] == '>') {
            const std::size_t found = at(p);
            if (found != to)
                return found;
        }
    return to;
}

// True when the start tag whose "<" is at pos ends in "/>" (no "<", which no tag
// holds, before its ">"). nextGt caches the first ">" at or after the tag asked
// about before: asked in ascending order, the looks for ">" cover each byte once.
inline bool IsSelfClosingTag(std::string_view doc, std::size_t pos, std::size_t& nextGt) {
    if (nextGt <= pos) {
        const void* gt = std::memchr(doc.data() + pos, '>', doc.size() - pos);
        nextGt =
            gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - doc.data()) : doc.size();
    }
    if (nextGt >= doc.size() || doc[nextGt - 1] != '/')
        return false;
    return !std::memchr(doc.data() + pos + 1, '<', nextGt - pos - 1);
}

// A row start tag at pos: "<w:tr" followed by white space or ">"; the row scan
// looks at 13 bytes there.
inline bool IsRowStartTag(std::string_view doc, std::size_t pos) {
    if (!At(doc, pos, "<w:tr") || doc.size() - pos < 13)
        return false;
    const char c = doc[pos + 5];
    return IsXmlSpace(c) || c == '>';
}

// The text up to its first zero byte, as the engine reads every piece of the document.
inline std::string_view CutAtNul(std::string_view text) {
    const void* nul = std::memchr(text.data(), 0, text.size());
    return nul ? text.substr(0,
                             static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()))
               : text;
}

// Appends mark to list[first..] and moves it back past the marks that belong after
// it, so the list stays in (position, kind) order. Tags are found in the order they
// begin, but a mark's position is its tag's position less a fixed offset that
// differs by kind; a mark only ever moves back over the few marks within that offset.
template <class Mark, class Less>
void AppendOrdered(std::vector<Mark>& list, std::size_t first, Mark mark, Less less) {
    list.push_back(std::move(mark));
    for (std::size_t k = list.size() - 1; k > first && less(list[k], list[k - 1]); --k)
        std::swap(list[k], list[k - 1]);
}

} // namespace docxml
