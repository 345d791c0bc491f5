#include "package/BodyChecker.h"

#include "document/TagScan.h"
#include "package/XmlCheck.h"
#include "package/XmlTags.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace docxml {
namespace {

constexpr std::string_view kBodyStart = "<w:body>";
constexpr std::string_view kBodyEnd = "</w:body></w:document>";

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

} // namespace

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
    return IsSoundBodyXml(document);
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
        if (IsSoundBodyXml(document)) {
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

} // namespace docxml
