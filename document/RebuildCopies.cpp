#include "document/RebuildCopies.h"

#include "document/RebuildScan.h"
#include "document/TagScan.h"
#include "document/XmlCheck.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace docxml {
namespace {

// Window offsets of the scan: a marker's tag begins this many bytes after its position.
constexpr std::size_t kParaEndOffset = 12;
constexpr std::size_t kTableStartOffset = 18;
constexpr std::size_t kTableEndOffset = 25;

constexpr std::string_view kParagraphEnd = " </w:p>";
constexpr std::string_view kTableEnd = "</w:tbl>";
constexpr std::string_view kBodyStart = "<w:body>";
constexpr std::string_view kBodyEnd = "</w:body></w:document>";

std::size_t TagOf(const DocMarker& m) {
    const std::size_t pos = static_cast<std::size_t>(m.m_nPos);
    if (m.m_strName == "ParaEnd")
        return pos + kParaEndOffset;
    if (m.m_strName == "TableStart")
        return pos + kTableStartOffset;
    if (m.m_strName == "TableEnd")
        return pos + kTableEndOffset;
    return pos;
}

// Where each paragraph that is not self-closing ends: (position of its start tag,
// position of its own "</w:p>"), in the order of the start tags. Found in one pass
// that pairs every "</w:p>" with the latest paragraph still open; a paragraph whose
// end is not in the bytes has no pair.
std::vector<std::pair<std::size_t, std::size_t>> ParagraphEnds(std::string_view doc) {
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    std::vector<std::size_t> open;
    std::size_t nextGt = 0; // the first ">" at or after the tag looked at
    ForEachLt(doc.data(), 0, doc.size(), [&](std::size_t j) {
        if (At(doc, j, "</w:p>")) {
            if (!open.empty()) {
                ends.emplace_back(open.back(), j);
                open.pop_back();
            }
            return;
        }
        if (!IsParaStartTag(doc, j))
            return;
        if (nextGt <= j) {
            const void* gt = std::memchr(doc.data() + j, '>', doc.size() - j);
            nextGt = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - doc.data())
                        : doc.size();
        }
        if (nextGt < doc.size() && doc[nextGt - 1] != '/')
            open.push_back(j);
    });
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The whole document around pieces, for the check.
std::string Wrapped(std::string_view head, const std::vector<std::string>& pieces,
                    std::size_t first, std::size_t count) {
    std::size_t size = head.size() + kBodyStart.size() + kBodyEnd.size();
    for (std::size_t i = first; i < first + count; ++i)
        size += pieces[i].size();
    std::string document;
    document.reserve(size);
    document.append(head);
    document.append(kBodyStart);
    for (std::size_t i = first; i < first + count; ++i)
        document.append(pieces[i]);
    document.append(kBodyEnd);
    return document;
}

} // namespace

std::vector<Copy> SelectCopies(std::string_view doc, const std::vector<DocMarker>& markers) {
    std::vector<Copy> copies;
    const std::vector<std::pair<std::size_t, std::size_t>> paragraphEnds = ParagraphEnds(doc);
    // Markers whose tags begin before this lie inside an element already copied.
    std::size_t copiedUpTo = 0;
    for (std::size_t i = 0; i + 1 < markers.size(); ++i) {
        const DocMarker& marker = markers[i];
        const DocMarker& next = markers[i + 1];
        if (TagOf(marker) < copiedUpTo)
            continue;
        if (marker.m_strName == "ParaStart") {
            const std::size_t from = static_cast<std::size_t>(marker.m_nPos);
            const auto own = std::lower_bound(paragraphEnds.begin(), paragraphEnds.end(),
                                              std::make_pair(from, std::size_t{0}));
            if (own != paragraphEnds.end() && own->first == from) {
                copies.push_back({from, own->second, kParagraphEnd});
                copiedUpTo = own->second + 6;
            } else if (next.m_strName == "ParaEnd" && IsWholeParagraph(doc, from, TagOf(next))) {
                copies.push_back({from, TagOf(next), kParagraphEnd});
            }
        } else if (marker.m_strName == "TableStart" && next.m_strName == "TableEnd") {
            const std::size_t from = TagOf(marker);
            const std::size_t to = MatchingTableEnd(doc, from);
            if (to == std::string_view::npos) {
                copiedUpTo = std::numeric_limits<std::size_t>::max();
                continue;
            }
            copies.push_back({from, to, kTableEnd});
            copiedUpTo = to + kTableEnd.size();
        }
    }
    return copies;
}

std::vector<std::string> KeepWellFormed(std::string_view head, std::vector<std::string> pieces) {
    if (IsWellFormedXml(Wrapped(head, pieces, 0, pieces.size())))
        return pieces;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (IsWellFormedXml(Wrapped(head, pieces, i, 1)))
            kept.push_back(std::move(pieces[i]));
    return kept;
}

} // namespace docxml
