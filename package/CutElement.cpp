#include "package/CutElement.h"

#include "document/TagScan.h"
#include "package/RebuildScan.h"
#include "package/XmlCheck.h"
#include "package/XmlTags.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace docxml {
namespace {

constexpr std::string_view kBodyEnd = "</w:body>";

// Deepest nesting followed; the check refuses deeper documents anyway.
constexpr std::size_t kMaxDepth = 4096;

struct Child {
    std::size_t begin;
    std::size_t end;
    std::string_view name;
};

struct Frame {
    std::string_view name;
    std::size_t begin;
    std::size_t contentBegin;
    std::vector<Child> children; // kept for the two outermost frames only
};

// Walks the tags of doc[from, to) (bytes the check got through) and returns the
// elements open at `to`, outermost first, with the complete children of the `keep`
// outermost. The walk ends early at bytes that do not follow the tag forms or at an
// end tag that closes no open element.
std::vector<Frame> OpenAt(std::string_view doc, std::size_t from, std::size_t to,
                          std::size_t keep) {
    const std::string_view bytes = doc.substr(0, to);
    std::vector<Frame> open;
    std::size_t pos = from;
    while (const std::optional<Tag> tag = NextTag(bytes, pos)) {
        if (tag->kind == Tag::Kind::Start) {
            if (open.size() >= kMaxDepth)
                break;
            open.push_back({tag->name, tag->begin, tag->end, {}});
            continue;
        }
        if (tag->kind == Tag::Kind::End) {
            if (open.empty() || open.back().name != tag->name)
                break;
            const Frame closed = std::move(open.back());
            open.pop_back();
            if (!open.empty() && open.size() <= keep)
                open.back().children.push_back({closed.begin, tag->end, closed.name});
            continue;
        }
        if (!open.empty() && open.size() <= keep)
            open.back().children.push_back({tag->begin, tag->end, tag->name});
    }
    return open;
}

// Whether a complete child counts as one of `what` ("<w:tr", "<w:tc"): the element
// itself, or a content control or custom XML element around it.
bool Holds(std::string_view doc, const Child& child, std::string_view name,
           std::string_view start) {
    if (child.name == name)
        return true;
    if (child.name != "w:sdt" && child.name != "w:customXml")
        return false;
    return doc.substr(child.begin, child.end - child.begin).find(start) != std::string_view::npos;
}

void Append(std::string& out, std::string_view doc, std::size_t begin, std::size_t end) {
    out.append(doc.substr(begin, end - begin));
}

// The start tag of an open element and its complete children; `each` sees every
// child.
template <class Each>
std::string StartAndChildren(std::string_view doc, const Frame& frame, Each&& each) {
    std::string out;
    Append(out, doc, frame.begin, frame.contentBegin);
    for (const Child& child : frame.children) {
        Append(out, doc, child.begin, child.end);
        each(child);
    }
    return out;
}

// The children of a run that stand on their own when the run is cut after them:
// its properties and its whole pieces of text. Anything else (a drawing, a field
// character) is left out with the rest of the run.
bool KeptInACutRun(std::string_view name) {
    return name == "w:rPr" || name == "w:t" || name == "w:tab" || name == "w:br" || name == "w:cr";
}

// Whether kept bytes show something: text, a symbol or a picture.
bool ShowsSomething(std::string_view bytes) {
    for (std::string_view shown :
         {"<w:t>", "<w:t ", "<w:sym ", "<w:drawing", "<w:pict", "<w:object"})
        if (bytes.find(shown) != std::string_view::npos)
            return true;
    return false;
}

std::optional<std::string> CutTable(std::string_view doc, const std::vector<Frame>& open,
                                    std::size_t k);

// Properties of an element: kept with it, but no content of their own.
bool IsProperties(std::string_view name) {
    static constexpr std::string_view kProperties[] = {
        "w:pPr", "w:rPr", "w:sdtPr", "w:sdtEndPr", "w:customXmlPr", "w:smartTagPr"};
    return std::find(std::begin(kProperties), std::end(kProperties), name) != std::end(kProperties);
}

// Containers of runs in a paragraph, and of paragraphs and tables in a cell, that a
// cut keeps open around what it keeps inside them.
bool IsRunContainer(std::string_view name) {
    static constexpr std::string_view kContainers[] = {
        "w:hyperlink", "w:smartTag",   "w:ins",       "w:moveTo", "w:customXml",
        "w:sdt",       "w:sdtContent", "w:fldSimple", "w:dir",    "w:bdo"};
    return std::find(std::begin(kContainers), std::end(kContainers), name) != std::end(kContainers);
}
bool IsBlockContainer(std::string_view name) {
    return name == "w:sdt" || name == "w:sdtContent" || name == "w:customXml";
}

// The containers open[from..] that `isContainer` names, each with its start tag and
// complete children, around what `inner` keeps of the first open element that is
// none (given its index), closed after it. Nothing when neither keeps content.
template <class IsContainer, class Inner>
std::optional<std::string> WithinContainers(std::string_view doc, const std::vector<Frame>& open,
                                            std::size_t from, IsContainer&& isContainer,
                                            Inner&& inner) {
    std::size_t j = from;
    while (j < open.size() && isContainer(open[j].name))
        ++j;
    bool content = false;
    std::string out;
    for (std::size_t i = from; i < j; ++i)
        out += StartAndChildren(doc, open[i], [&](const Child& child) {
            content = content || !IsProperties(child.name);
        });
    if (j < open.size())
        if (std::optional<std::string> kept = inner(j)) {
            out += *kept;
            content = true;
        }
    if (!content)
        return std::nullopt;
    for (std::size_t i = j; i-- > from;) {
        out += "</";
        out += open[i].name;
        out += '>';
    }
    return out;
}

// What the run open[k] that the damage runs through keeps: its properties and the
// whole text elements before the damage (the Standard page shows them too),
// closed. Nothing without such text.
std::optional<std::string> CutRun(std::string_view doc, const std::vector<Frame>& open,
                                  std::size_t k) {
    if (open[k].name != "w:r")
        return std::nullopt;
    const Frame& run = open[k];
    std::string out;
    Append(out, doc, run.begin, run.contentBegin);
    bool text = false;
    for (const Child& child : run.children) {
        if (!KeptInACutRun(child.name))
            break;
        Append(out, doc, child.begin, child.end);
        text = text || child.name != "w:rPr";
    }
    if (!text)
        return std::nullopt;
    out += "</w:r>";
    return out;
}

// The paragraph open[k] cut by the damage: its properties and complete children,
// the hyperlinks, content controls and the like that the damage runs through with
// their complete runs, and what the cut run keeps. Nothing when it keeps no more
// than its properties.
std::optional<std::string> CutParagraph(std::string_view doc, const std::vector<Frame>& open,
                                        std::size_t k) {
    bool content = false;
    std::string out = StartAndChildren(
        doc, open[k], [&](const Child& child) { content = content || child.name != "w:pPr"; });
    if (k + 1 < open.size())
        if (const std::optional<std::string> inner =
                WithinContainers(doc, open, k + 1, IsRunContainer,
                                 [&](std::size_t j) { return CutRun(doc, open, j); })) {
            out += *inner;
            content = true;
        }
    if (!content)
        return std::nullopt;
    out += " </w:p>";
    return out;
}

// The cell open[k] cut by the damage: its properties, complete paragraphs and
// tables, and what the paragraph or table that the damage runs through keeps (in
// the content controls around it), ending with a paragraph as a cell must. Nothing
// when it would show nothing.
std::optional<std::string> CutCell(std::string_view doc, const std::vector<Frame>& open,
                                   std::size_t k) {
    const Frame& cell = open[k];
    std::string_view lastBlock; // the last paragraph or table kept
    std::string out = StartAndChildren(doc, cell, [&](const Child& child) {
        if (child.name == "w:p" || child.name == "w:tbl")
            lastBlock = child.name;
        else if (IsBlockContainer(child.name))
            lastBlock = {}; // what it holds is not looked at
    });
    if (k + 1 < open.size())
        if (const std::optional<std::string> inner =
                WithinContainers(doc, open, k + 1, IsBlockContainer,
                                 [&](std::size_t j) -> std::optional<std::string> {
                                     std::optional<std::string> part;
                                     if (open[j].name == "w:p")
                                         part = CutParagraph(doc, open, j);
                                     else if (open[j].name == "w:tbl")
                                         part = CutTable(doc, open, j);
                                     if (part)
                                         lastBlock = open[j].name;
                                     return part;
                                 })) {
            out += *inner;
        }
    if (!ShowsSomething(std::string_view(out).substr(cell.contentBegin - cell.begin)))
        return std::nullopt;
    if (lastBlock != "w:p")
        out += "<w:p/>";
    out += "</w:tc>";
    return out;
}

// The table open[k] cut by the damage: its properties, grid and complete rows, and
// the row that the damage runs through with its complete cells and what the cell
// that the damage runs through keeps. Nothing when no row is left.
std::optional<std::string> CutTable(std::string_view doc, const std::vector<Frame>& open,
                                    std::size_t k) {
    std::size_t rows = 0;
    std::string out = StartAndChildren(doc, open[k], [&](const Child& child) {
        rows += Holds(doc, child, "w:tr", "<w:tr") ? 1 : 0;
    });
    if (k + 1 < open.size() && open[k + 1].name == "w:tr") {
        std::size_t cells = 0;
        std::string kept = StartAndChildren(doc, open[k + 1], [&](const Child& child) {
            cells += Holds(doc, child, "w:tc", "<w:tc") ? 1 : 0;
        });
        if (k + 2 < open.size() && open[k + 2].name == "w:tc")
            if (std::optional<std::string> cell = CutCell(doc, open, k + 2)) {
                kept += *cell;
                ++cells;
            }
        if (cells > 0) {
            out += kept;
            out += "</w:tr>";
            ++rows;
        }
    }
    if (rows == 0)
        return std::nullopt;
    out += "</w:tbl>";
    return out;
}

} // namespace

std::optional<DocumentCut> FindDocumentCut(std::string_view doc, bool anywhere) {
    // A document that ends with the end of its body was not cut (its end follows
    // any damage): its close is looked for first, near the end, before the bytes are
    // parsed.
    constexpr std::size_t kTail = 64 * 1024;
    const std::size_t tail = doc.size() > kTail ? doc.size() - kTail : 0;
    if (!anywhere && doc.find(kBodyEnd, tail) != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::size_t> damage = FirstSyntaxError(doc);
    if (!damage || (!anywhere && doc.find(kBodyEnd, *damage) != std::string_view::npos))
        return std::nullopt;
    DocumentCut cut;
    cut.damage = *damage;
    cut.element = *damage;
    for (const Frame& frame : OpenAt(doc, 0, *damage, 0))
        if (frame.name == "w:p" || frame.name == "w:tbl") {
            cut.element = frame.begin;
            cut.name = frame.name;
            break;
        }
    return cut;
}

namespace {

// The elements that the walk back from the body's end passes over whole (others
// only when empty: bookmarks and the like).
bool IsTrailingBlock(std::string_view name) {
    return name == "w:p" || name == "w:tbl" || name == "w:sdt";
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> TrailingElements(std::string_view doc,
                                                                  std::size_t after) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::size_t pos = doc.rfind(kBodyEnd);
    if (pos == std::string_view::npos || pos < after)
        return found;
    if (const std::optional<std::string_view> sections = FinalSectionProperties(doc))
        pos = static_cast<std::size_t>(sections->data() - doc.data());
    while (pos > after) {
        while (pos > after && IsXmlSpace(doc[pos - 1]))
            --pos;
        if (pos <= after || doc[pos - 1] != '>')
            break;
        const std::size_t lt = doc.rfind('<', pos - 1);
        if (lt == std::string_view::npos || lt < after)
            break;
        std::size_t start = lt;
        std::string_view name;
        if (At(doc, lt, "</")) {
            const auto end = ReadEndTag(doc, lt, pos);
            if (!end || end->second + 1 != pos || !IsTrailingBlock(end->first))
                break;
            name = end->first;
            // The start tag that this end tag closes, counting the elements of the
            // same name nested in it (empty ones aside). Each search goes on from
            // where it stopped, so the walk stays linear.
            const std::string open = "<" + std::string(name);
            const std::string close = "</" + std::string(name) + ">";
            const auto before = [&](const std::string& what, std::size_t at) {
                return at == 0 ? std::string_view::npos : doc.rfind(what, at - 1);
            };
            std::size_t depth = 1;
            std::size_t o = before(open, lt);
            std::size_t c = before(close, lt);
            while (o != std::string_view::npos && o >= after) {
                if (c != std::string_view::npos && c > o) {
                    ++depth;
                    c = before(close, c);
                    continue;
                }
                const char next = o + open.size() < lt ? doc[o + open.size()] : '<';
                if (next == '>' || next == '/' || IsXmlSpace(next)) {
                    const std::optional<StartTag> tag = ReadStartTag(doc.substr(0, lt), o);
                    if (!tag)
                        break;
                    if (!tag->empty && --depth == 0)
                        break;
                }
                o = before(open, o);
            }
            if (depth > 0 || o == std::string_view::npos || o < after)
                break;
            start = o;
        } else {
            const std::optional<StartTag> tag = ReadStartTag(doc.substr(0, pos), lt);
            if (!tag || !tag->empty || tag->close + 2 != pos)
                break;
            name = tag->name;
        }
        if (IsTrailingBlock(name))
            found.emplace_back(start, pos);
        pos = start;
    }
    std::reverse(found.begin(), found.end());
    return found;
}

std::optional<std::string> CutElementPart(std::string_view doc, const DocumentCut& cut,
                                          std::size_t& keptEnd) {
    keptEnd = cut.element;
    if (cut.name.empty())
        return std::nullopt;
    const std::vector<Frame> open = OpenAt(doc, cut.element, cut.damage, kMaxDepth);
    if (open.empty() || open.front().name != cut.name)
        return std::nullopt;
    const Frame& element = open.front();
    keptEnd = element.children.empty() ? element.contentBegin : element.children.back().end;
    return cut.name == "w:p" ? CutParagraph(doc, open, 0) : CutTable(doc, open, 0);
}

} // namespace docxml
