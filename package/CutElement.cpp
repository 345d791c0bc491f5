#include "package/CutElement.h"

#include "package/XmlCheck.h"
#include "package/XmlTags.h"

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
// elements open at `to`, outermost first, with the complete children of the two
// outermost. The walk ends early at bytes that do not follow the tag forms or at an
// end tag that closes no open element.
std::vector<Frame> OpenAt(std::string_view doc, std::size_t from, std::size_t to) {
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
            if (!open.empty() && open.size() <= 2)
                open.back().children.push_back({closed.begin, tag->end, closed.name});
            continue;
        }
        if (!open.empty() && open.size() <= 2)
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

// The children of a run that stand on their own when the run is cut after them:
// its properties and its whole pieces of text. Anything else (a drawing, a field
// character) is left out with the rest of the run.
bool KeptInACutRun(std::string_view name) {
    return name == "w:rPr" || name == "w:t" || name == "w:tab" || name == "w:br" || name == "w:cr";
}

} // namespace

std::optional<DocumentCut> FindDocumentCut(std::string_view doc) {
    // A document that ends with the end of its body was not cut (its end follows
    // any damage): its close is looked for first, near the end, before the bytes are
    // parsed.
    constexpr std::size_t kTail = 64 * 1024;
    const std::size_t tail = doc.size() > kTail ? doc.size() - kTail : 0;
    if (doc.find(kBodyEnd, tail) != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::size_t> damage = FirstSyntaxError(doc);
    if (!damage || doc.find(kBodyEnd, *damage) != std::string_view::npos)
        return std::nullopt;
    DocumentCut cut;
    cut.damage = *damage;
    cut.element = *damage;
    for (const Frame& frame : OpenAt(doc, 0, *damage))
        if (frame.name == "w:p" || frame.name == "w:tbl") {
            cut.element = frame.begin;
            cut.name = frame.name;
            break;
        }
    return cut;
}

std::optional<std::string> CutElementPart(std::string_view doc, const DocumentCut& cut,
                                          std::size_t& keptEnd) {
    keptEnd = cut.element;
    if (cut.name.empty())
        return std::nullopt;
    const std::vector<Frame> open = OpenAt(doc, cut.element, cut.damage);
    if (open.empty() || open.front().name != cut.name)
        return std::nullopt;
    const Frame& element = open.front();
    std::string out;
    Append(out, doc, element.begin, element.contentBegin);
    keptEnd = element.contentBegin;
    for (const Child& child : element.children) {
        Append(out, doc, child.begin, child.end);
        keptEnd = child.end;
    }
    if (cut.name == "w:p") {
        bool content = false;
        for (const Child& child : element.children)
            content = content || child.name != "w:pPr";
        // The run that the damage runs through keeps the whole text elements
        // before the damage (the Standard page shows them too), closed as a run.
        if (open.size() > 1 && open[1].name == "w:r") {
            const Frame& run = open[1];
            std::string kept;
            bool text = false;
            for (const Child& child : run.children) {
                if (!KeptInACutRun(child.name))
                    break;
                Append(kept, doc, child.begin, child.end);
                text = text || child.name != "w:rPr";
            }
            if (text) {
                Append(out, doc, run.begin, run.contentBegin);
                out += kept;
                out += "</w:r>";
                content = true;
            }
        }
        if (!content)
            return std::nullopt;
        out += " </w:p>";
        return out;
    }
    std::size_t rows = 0;
    for (const Child& child : element.children)
        rows += Holds(doc, child, "w:tr", "<w:tr") ? 1 : 0;
    if (open.size() > 1 && open[1].name == "w:tr") {
        const Frame& row = open[1];
        std::size_t cells = 0;
        for (const Child& child : row.children)
            cells += Holds(doc, child, "w:tc", "<w:tc") ? 1 : 0;
        if (cells > 0) {
            Append(out, doc, row.begin, row.contentBegin);
            for (const Child& child : row.children)
                Append(out, doc, child.begin, child.end);
            out += "</w:tr>";
            ++rows;
        }
    }
    if (rows == 0)
        return std::nullopt;
    out += "</w:tbl>";
    return out;
}

} // namespace docxml
