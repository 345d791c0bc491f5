// The marker scan and the removal of table interiors.
//
// The scan is defined as a walk over every position i of the document that looks
// at four windows lying end to end: 12 bytes at i ("<w:p ..." gives "ParaStart"),
// 6 at i+12 ("</w:p>", "ParaEnd"), 7 at i+18 ("<w:tbl>", "TableStart") and 8 at
// i+25 ("</w:tbl>", "TableEnd"); a marker records i whichever window matched. It
// sends the progress position i whenever i % 100 == 1 and polls the running flag
// before each i.
//
// Here the document is cut into chunks of positions. For each chunk the tags are
// found from their '<' bytes and their markers placed at tag position less the
// window offset; then the chunk's progress messages are sent in order, and a stop
// seen at one of them drops the markers that the walk would not have reached.
// Between two messages nothing outside the engine runs, so the flag is polled
// where a message could have changed it and once per chunk for a stop from
// another thread.

#include "document/DocXml.h"
#include "document/TagScan.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Window offsets of the four markers.
constexpr std::size_t kParaEndOffset = 12;
constexpr std::size_t kTableStartOffset = 18;
constexpr std::size_t kTableEndOffset = 25;

// Order of the markers that share a position.
int Rank(const DocMarker& m) {
    return m.m_strName.code();
}

bool Before(const DocMarker& a, const DocMarker& b) {
    return a.m_nPos != b.m_nPos ? a.m_nPos < b.m_nPos : Rank(a) < Rank(b);
}

// Removes the markers from list[first..] whose position is not below limit.
void DropFrom(std::vector<DocMarker>& list, std::size_t first, std::size_t limit) {
    auto it = std::find_if(list.begin() + static_cast<std::ptrdiff_t>(first), list.end(),
                           [&](const DocMarker& m) { return std::size_t(m.m_nPos) >= limit; });
    list.erase(it, list.end());
}

} // namespace

int DocXml::ScanMarkers() {
    Send(WM_PROGRESS_SETRANGE, 0, static_cast<std::intptr_t>(Bytes().size()));
    Send(WM_PROGRESS_SETPOS, 0, 0);
    try {
        ScanAll();
    } catch (const std::exception&) {
        // Out of memory for the marker list: the step ends here.
        m_bFailed = m_bOutOfMemory = true;
    }
    return 1;
}

void DocXml::ScanAll() {
    const std::string_view doc = Bytes();
    const std::size_t length = doc.size();
    for (std::size_t c0 = 0; c0 < length;) {
        const std::size_t c1 = std::min(length, c0 + kChunk);
        if (!docxml::Running())
            return;
        const std::size_t first = m_markers.size();
        std::size_t alternate = kNone; // the chunk's first "<mc:AlternateContent"
        bool anyParaEnd = false;       // the chunk's tags hold a "</w:p>"
        auto add = [&](MarkerName::Code name, std::size_t pos) {
            if (pos >= c0 && pos < c1)
                docxml::AppendOrdered(m_markers, first, DocMarker{name, static_cast<int>(pos)},
                                      Before);
        };
        // Tags whose markers fall in [c0, c1) begin in [c0, c1 + 25).
        docxml::ForEachLt(
            doc.data(), c0, std::min(length, c1 + kTableEndOffset), [&](std::size_t j) {
                if (j + 1 >= length)
                    return;
                if (doc[j + 1] == 'w') {
                    if (docxml::IsParaStartTag(doc, j)) {
                        add(MarkerName::ParaStart, j);
                        if (j < c1)
                            ++m_nParaStarts; // for ExtractItems, too
                    } else if (j >= kTableStartOffset && docxml::At(doc, j, "<w:tbl>"))
                        add(MarkerName::TableStart, j - kTableStartOffset);
                } else if (doc[j + 1] == '/') {
                    if (j >= kParaEndOffset && docxml::At(doc, j, "</w:p>")) {
                        add(MarkerName::ParaEnd, j - kParaEndOffset);
                        anyParaEnd = true;
                    } else if (j >= kTableEndOffset && docxml::At(doc, j, "</w:tbl>"))
                        add(MarkerName::TableEnd, j - kTableEndOffset);
                    else if (j < c1 && docxml::At(doc, j, "</w:t>"))
                        ++m_nTextEnds; // for ExtractItems to size its list
                } else if (doc[j + 1] == 'm' && alternate == kNone &&
                           docxml::At(doc, j, "<mc:AlternateContent")) {
                    alternate = j;
                }
            });
        if (m_nFirstAlternate == kNone)
            m_nFirstAlternate = alternate; // for ExtractItems
        m_bParaEnds = m_bParaEnds || anyParaEnd;

        // The progress positions of the chunk: p % 100 == 1. The walk polls at p
        // before sending, and at p + 1 after the markers of p are recorded.
        for (std::size_t p = c0 + (101 - c0 % 100) % 100; p < c1; p += 100) {
            if (!docxml::Running()) {
                DropFrom(m_markers, first, p);
                return;
            }
            Send(WM_PROGRESS_SETPOS, p, 0);
            if (!docxml::Running()) {
                DropFrom(m_markers, first, p + 1);
                return;
            }
        }
        c0 = c1;
    }
}

void DocXml::RemoveTableInnerMarkers() {
    Send(WM_PROGRESS_SETRANGE, 0, 100);
    Send(WM_PROGRESS_SETPOS, 0, 0);
    const std::size_t n = m_markers.size();
    if (n == 0)
        return;
    // Walk every marker but the last (which is never removed); at a "TableStart"
    // drop what follows it up to the first "TableEnd" or the last marker. Kept
    // markers move down to `out`.
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < n - 1) {
        if (!docxml::Running())
            break; // the rest stays as it is
        const bool tableStart = m_markers[i].m_strName.code() == MarkerName::TableStart;
        if (out != i)
            m_markers[out] = std::move(m_markers[i]);
        ++out;
        ++i;
        if (!tableStart)
            continue;
        bool nesting = false;
        while (i < n - 1 && m_markers[i].m_strName.code() != MarkerName::TableEnd) {
            nesting = nesting || m_markers[i].m_strName.code() == MarkerName::TableStart;
            ++i;
        }
        if (nesting) {
            try {
                m_nestingTables.push_back(m_markers[out - 1].m_nPos);
            } catch (const std::exception&) {
                m_bNestingUnknown = true; // every table then looks for its own end
            }
        }
    }
    for (; i < n; ++i, ++out)
        if (out != i)
            m_markers[out] = std::move(m_markers[i]);
    m_markers.resize(out);
}
