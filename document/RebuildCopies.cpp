#include "document/RebuildCopies.h"

#include "document/RebuildScan.h"
#include "document/TagScan.h"
#include "document/XmlCheck.h"
#include "document/XmlTags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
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

// The elements directly inside bytes[from, to): start tags paired with their end
// tags by name as far as the tags nest, empty-element tags on their own. Bytes
// that do not follow the tag forms are passed over; an end tag closes the latest
// open element of its name and those opened after it, and an end tag of a name
// that is not open closes the latest open element (damage that cuts a name short,
// "<w>" for "<w:r>", leaves such pairs: `endName` then says what the end tag
// called it). A start tag is looked for only up to the next ">", so the walk
// stays linear whatever the bytes.
struct Child {
    std::size_t begin;
    std::size_t end;
    std::string_view name;
    std::string_view endName;
};

constexpr std::size_t kMaxOpen = 256;

std::vector<Child> ChildElements(std::string_view bytes, std::size_t from, std::size_t to) {
    const std::string_view view = bytes.substr(0, to);
    std::vector<Child> children;
    std::vector<std::pair<std::string_view, std::size_t>> open; // name, "<"
    std::size_t nextGt = 0;
    std::size_t pos = from;
    while (pos < to) {
        const void* lt = std::memchr(view.data() + pos, '<', to - pos);
        if (!lt)
            break;
        const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(lt) - view.data());
        std::string_view skipEnd;
        if (At(view, i, "<!--"))
            skipEnd = "-->";
        else if (At(view, i, "<![CDATA["))
            skipEnd = "]]>";
        else if (At(view, i, "<?"))
            skipEnd = "?>";
        if (!skipEnd.empty()) {
            const std::size_t end = view.find(skipEnd, i);
            if (end == std::string_view::npos)
                break;
            pos = end + skipEnd.size();
            continue;
        }
        if (nextGt <= i) {
            const void* gt = std::memchr(view.data() + i, '>', to - i);
            nextGt = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - view.data()) : to;
        }
        if (nextGt >= to)
            break;
        const std::string_view tagBytes = view.substr(0, nextGt + 1);
        if (At(view, i, "</")) {
            const auto endTag = ReadEndTag(view, i, nextGt + 1);
            if (endTag) {
                const std::string_view name = endTag->first;
                std::size_t k = open.size();
                while (k > 0 && open[k - 1].first != name)
                    --k;
                if (k == 0)
                    k = open.size(); // closes the latest open element, whatever its name
                if (k == 1)
                    children.push_back({open[0].second, nextGt + 1, open[0].first, name});
                if (k > 0)
                    open.resize(k - 1);
                pos = nextGt + 1;
                continue;
            }
            pos = i + 1;
            continue;
        }
        const std::optional<StartTag> tag = ReadStartTag(tagBytes, i);
        if (!tag) {
            pos = i + 1;
            continue;
        }
        if (tag->empty) {
            if (open.empty())
                children.push_back({i, nextGt + 1, tag->name, tag->name});
        } else if (open.size() < kMaxOpen) {
            open.emplace_back(tag->name, i);
        }
        pos = nextGt + 1;
    }
    return children;
}

// Elements that Prune takes apart when they may not stand whole.
bool IsContainer(std::string_view name) {
    static constexpr std::string_view kContainers[] = {
        "w:tbl",        "w:tr",        "w:tc",       "w:p",         "w:r",   "w:sdt",
        "w:sdtContent", "w:hyperlink", "w:smartTag", "w:customXml", "w:ins", "w:fldSimple"};
    return std::find(std::begin(kContainers), std::end(kContainers), name) != std::end(kContainers);
}

// Properties of an element: kept with it, but no content of their own.
bool IsProperties(std::string_view name) {
    static constexpr std::string_view kProperties[] = {"w:pPr",     "w:rPr",   "w:tblPr",
                                                       "w:tblGrid", "w:trPr",  "w:tcPr",
                                                       "w:tblPrEx", "w:sdtPr", "w:sdtEndPr"};
    return std::find(std::begin(kProperties), std::end(kProperties), name) != std::end(kProperties);
}

constexpr int kMaxPruneDepth = 32;
constexpr int kMaxReselectDepth = 8;

} // namespace

CopySelector::CopySelector(std::string_view doc, const std::vector<DocMarker>& markers)
    : m_doc(doc), m_markers(markers), m_paragraphEnds(ParagraphEnds(doc)) {}

std::vector<Copy> CopySelector::Select(std::size_t first, std::size_t last, bool ownEnds,
                                       bool ownEndOfFirst) const {
    const std::string_view doc = m_doc;
    const std::vector<DocMarker>& markers = m_markers;
    const std::vector<std::pair<std::size_t, std::size_t>>& paragraphEnds = m_paragraphEnds;
    std::vector<Copy> copies;
    // The first marker after `i` whose tag begins at or after `end`.
    const auto after = [&](std::size_t i, std::size_t end) {
        std::size_t j = i + 1;
        while (j < markers.size() && TagOf(markers[j]) < end)
            ++j;
        return j;
    };
    for (std::size_t i = first; i < last && i + 1 < markers.size(); ++i) {
        const DocMarker& marker = markers[i];
        const DocMarker& next = markers[i + 1];
        if (marker.m_strName == "ParaStart") {
            const std::size_t from = static_cast<std::size_t>(marker.m_nPos);
            const auto own = ownEnds && (i != first || ownEndOfFirst)
                                 ? std::lower_bound(paragraphEnds.begin(), paragraphEnds.end(),
                                                    std::make_pair(from, std::size_t{0}))
                                 : paragraphEnds.end();
            if (own != paragraphEnds.end() && own->first == from) {
                const std::size_t nextMarker = after(i, own->second + 6);
                copies.push_back({from, own->second, kParagraphEnd, i, nextMarker, true});
                i = nextMarker - 1;
            } else if (next.m_strName == "ParaEnd" && IsWholeParagraph(doc, from, TagOf(next))) {
                copies.push_back({from, TagOf(next), kParagraphEnd, i, i + 1, false});
            }
        } else if (marker.m_strName == "TableStart" && next.m_strName == "TableEnd") {
            const std::size_t from = TagOf(marker);
            const std::size_t to = MatchingTableEnd(doc, from);
            if (to == std::string_view::npos)
                break; // a cut table: nothing after it is copied
            const std::size_t nextMarker = after(i, to + kTableEnd.size());
            copies.push_back({from, to, kTableEnd, i, nextMarker, false});
            i = nextMarker - 1;
        }
    }
    return copies;
}

BodyChecker::BodyChecker(std::string_view head, std::size_t budget)
    : m_head(head), m_budget(budget) {}

bool BodyChecker::CheckOne(std::string_view piece) {
    const std::size_t cost = m_head.size() + piece.size() + kBodyStart.size() + kBodyEnd.size();
    if (cost > m_budget) {
        m_budget = 0;
        return false;
    }
    m_budget -= cost;
    std::string document;
    document.reserve(cost);
    document.append(m_head);
    document.append(kBodyStart);
    document.append(piece);
    document.append(kBodyEnd);
    return IsWellFormedXml(document);
}

std::vector<bool> BodyChecker::Check(const std::vector<std::string>& pieces) {
    std::vector<bool> ok(pieces.size(), false);
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t last = first;
        std::size_t size = 0;
        while (last < pieces.size() && (last == first || size + pieces[last].size() <= kBatchBytes))
            size += pieces[last++].size();
        std::string document;
        document.reserve(m_head.size() + size + kBodyStart.size() + kBodyEnd.size());
        document.append(m_head);
        document.append(kBodyStart);
        for (std::size_t i = first; i < last; ++i)
            document.append(pieces[i]);
        document.append(kBodyEnd);
        if (IsWellFormedXml(document)) {
            std::fill(ok.begin() + static_cast<std::ptrdiff_t>(first),
                      ok.begin() + static_cast<std::ptrdiff_t>(last), true);
        } else if (last - first > 1) {
            for (std::size_t i = first; i < last; ++i)
                ok[i] = CheckOne(pieces[i]);
        }
        first = last;
    }
    return ok;
}

std::optional<std::string> BodyChecker::Prune(std::string_view piece) {
    std::optional<Pruned> pruned = PruneElement(piece, 0);
    if (!pruned || !pruned->content)
        return std::nullopt;
    return std::move(pruned->bytes);
}

std::optional<BodyChecker::Pruned> BodyChecker::PruneElement(std::string_view element, int depth) {
    const std::optional<StartTag> start = ReadStartTag(element, 0);
    if (CheckOne(element))
        return Pruned{std::string(element), !start || !IsProperties(start->name)};
    if (depth >= kMaxPruneDepth || m_budget == 0 || !start || start->empty ||
        !IsContainer(start->name))
        return std::nullopt;
    const std::string_view name = start->name;
    const std::size_t contentBegin = start->close + 1;
    const std::string closing = "</" + std::string(name);
    std::size_t contentEnd = element.rfind(closing);
    if (contentEnd == std::string_view::npos || contentEnd < contentBegin)
        contentEnd = element.size();

    // The start tag as it is when it may stand, bare otherwise.
    Pruned out{std::string(element.substr(0, start->close)) + "/>", false};
    if (CheckOne(out.bytes))
        out.bytes = element.substr(0, contentBegin);
    else
        out.bytes = "<" + std::string(name) + ">";
    std::string_view last;
    for (const Child& child : ChildElements(element, contentBegin, contentEnd)) {
        const std::string_view bytes = element.substr(child.begin, child.end - child.begin);
        std::optional<Pruned> part;
        if (child.name == child.endName) {
            part = PruneElement(bytes, depth + 1);
        } else {
            // Named as its end tag names it.
            const std::string renamed =
                "<" + std::string(child.endName) + std::string(bytes.substr(1 + child.name.size()));
            part = PruneElement(renamed, depth + 1);
        }
        if (!part)
            continue;
        out.bytes += part->bytes;
        out.content = out.content || part->content;
        last = child.name;
    }
    if (name == "w:tc" && last != "w:p")
        out.bytes += "<w:p/>"; // a cell ends with a paragraph, also when it lost its content
    else if (!out.content)
        return std::nullopt;
    out.bytes += closing;
    out.bytes += '>';
    if (!CheckOne(out.bytes))
        return std::nullopt;
    return out;
}

namespace {

void AddPieces(BodyChecker& checker, const CopySelector& selector, std::string_view doc,
               const std::vector<Copy>& copies, int depth, std::vector<std::string>& out) {
    std::vector<std::string> pieces;
    pieces.reserve(copies.size());
    for (const Copy& copy : copies) {
        std::string piece;
        try {
            piece.reserve(copy.to - copy.from + copy.endTag.size());
            piece.append(doc.substr(copy.from, copy.to - copy.from));
            piece.append(copy.endTag);
        } catch (const std::bad_alloc&) {
            piece.clear(); // no memory for it: left out
        }
        pieces.push_back(std::move(piece));
    }
    const std::vector<bool> ok = checker.Check(pieces);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Copy& copy = copies[i];
        if (pieces[i].empty())
            continue;
        if (ok[i]) {
            out.push_back(std::move(pieces[i]));
        } else if (copy.ownEnd && copy.nextMarker > copy.firstMarker + 2 &&
                   depth < kMaxReselectDepth) {
            // What lies inside stands on its own: the paragraphs of a text box, or
            // the paragraphs that a damaged end tag made part of this one.
            AddPieces(checker, selector, doc,
                      selector.Select(copy.firstMarker, copy.nextMarker,
                                      depth + 1 < kMaxReselectDepth, false),
                      depth + 1, out);
        } else if (std::optional<std::string> part = checker.Prune(pieces[i])) {
            out.push_back(std::move(*part));
        }
        pieces[i].clear();
        pieces[i].shrink_to_fit();
    }
}

} // namespace

std::vector<std::string> BodyPieces(std::string_view head, std::string_view doc,
                                    const std::vector<DocMarker>& markers) {
    // Checking one piece at a time costs the head each time: the budget allows for
    // every byte of the document to be looked at several times.
    BodyChecker checker(head, 16 * doc.size() + (64u << 20));
    std::vector<std::string> out;
    const CopySelector selector(doc, markers);
    AddPieces(checker, selector, doc, selector.Select(), 0, out);
    return out;
}

} // namespace docxml
