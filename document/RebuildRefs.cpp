/*
 * Removes from a copied piece of the document the references to relationships and parts that the
 * rebuilt package does not define. FindReferencePrefixes reads the prefixes bound to the
 * relationship namespaces (transitional or strict) and to the VML office namespace, and
 * RemoveUndefinedReferences uses them to recognise reference attributes. One pass over the copy's
 * tags records byte ranges to cut. A dangling attribute is cut alone on a hyperlink-like element;
 * otherwise the whole element goes, or its nearest enclosing drawing, picture or object. The
 * sorted ranges are then skipped while the rest is copied.
 */
#include "document/RebuildRefs.h"

#include "document/TagScan.h"
#include "document/XmlTags.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace docxml {
namespace {

constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelationships =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view kVmlOffice = "urn:schemas-microsoft-com:office:office";

// Elements that go whole when something inside them names an undefined relationship.
constexpr std::string_view kWholeElements[] = {"w:drawing", "w:pict", "w:object"};

// Elements that keep their content and lose only the reference.
bool KeepsContent(std::string_view name) {
    const std::string_view local = LocalNameOf(name);
    return local == "hyperlink" || local == "hlinkClick" || local == "hlinkHover" ||
           local == "hlinkMouseOver";
}

// Elements that refer by number to a part of this relationship type.
constexpr std::pair<std::string_view, std::string_view> kNumberedReferences[] = {
    {"w:footnoteReference", "footnotes"}, {"w:endnoteReference", "endnotes"},
    {"w:commentReference", "comments"},   {"w:commentRangeStart", "comments"},
    {"w:commentRangeEnd", "comments"},
};

// The name is matched in full, "w:" prefix included. The result is true only for the five listed
// elements, and only when the set lacks the part type they point into; any other name gives false.
bool RefersToMissingPart(std::string_view name, const std::set<std::string>& types) {
    for (const auto& [element, type] : kNumberedReferences)
        if (name == element)
            return !types.count(std::string(type));
    return false;
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct Cut {
    std::size_t begin;
    std::size_t end;
};

} // namespace

// Prefixes come only from "xmlns:" declarations on the document's start tag in the head. A head
// without that tag, or with one that cannot be read, gives empty lists.
ReferencePrefixes FindReferencePrefixes(std::string_view head) {
    ReferencePrefixes prefixes;
    const std::size_t at = head.find("<w:document");
    if (at == std::string_view::npos)
        return prefixes;
    const std::optional<StartTag> tag = ReadStartTag(head, at);
    if (!tag)
        return prefixes;
    for (const Attribute& a : tag->attributes) {
        if (PrefixOf(a.name) != "xmlns")
            continue;
        const std::string prefix(LocalNameOf(a.name));
        if (a.value == kRelationships || a.value == kStrictRelationships)
            prefixes.relationships.push_back(prefix);
        else if (a.value == kVmlOffice)
            prefixes.office.push_back(prefix);
    }
    return prefixes;
}

std::string RemoveUndefinedReferences(std::string_view copy, const DefinedRelationships& defined,
                                      const ReferencePrefixes& prefixes) {
    // An attribute is a reference when its prefix is bound to a relationships namespace, or to the
    // VML office namespace with the local name "relid". Unprefixed attributes never count.
    const auto isReference = [&](std::string_view name) {
        const std::string_view prefix = PrefixOf(name);
        return !prefix.empty() &&
               (Contains(prefixes.relationships, prefix) ||
                (Contains(prefixes.office, prefix) && LocalNameOf(name) == "relid"));
    };

    struct Open {
        std::string_view name;
        std::size_t begin;
    };
    std::vector<Open> open;
    std::vector<Cut> cuts;
    // While this is set, later tags only keep the stack in step, and nothing else is checked until
    // the removed element's end tag arrives.
    std::optional<std::size_t> removing; // the open element (by depth) that goes whole
    std::size_t pos = 0;
    while (const std::optional<Tag> tag = NextTag(copy, pos)) {
        if (tag->kind == Tag::Kind::End) {
            // An end tag with nothing open ends the scan, and the bytes after it are copied
            // unchanged.
            if (open.empty())
                break;
            // This end tag closes the element being removed, so the cut runs from that element's
            // start tag through this end tag.
            if (removing && *removing == open.size() - 1) {
                cuts.push_back({open.back().begin, tag->end});
                removing.reset();
            }
            open.pop_back();
            continue;
        }
        if (removing) {
            if (tag->kind == Tag::Kind::Start)
                open.push_back({tag->name, tag->begin});
            continue;
        }
        bool undefined = RefersToMissingPart(tag->name, defined.types);
        if (const std::optional<StartTag> start = ReadStartTag(copy, tag->begin)) {
            for (const Attribute& a : start->attributes) {
                // Skipped: attributes that are not references, empty values, and ids the package
                // defines (compared after XML decoding).
                if (!isReference(a.name) || a.value.empty() ||
                    defined.ids.count(DecodeXmlValue(a.value)))
                    continue;
                if (KeepsContent(tag->name)) {
                    // The whitespace before the attribute goes with it, so `<w:hyperlink
                    // r:id="rId9">` becomes `<w:hyperlink>` and its runs stay.
                    std::size_t from = a.begin;
                    while (from > tag->begin && IsXmlSpace(copy[from - 1]))
                        --from;
                    cuts.push_back({from, a.end});
                } else {
                    undefined = true;
                }
            }
        }
        if (undefined) {
            std::optional<std::size_t> whole;
            // The innermost open drawing, pict or object is removed. With an open stack w:p, w:r,
            // w:drawing, wp:inline and a dangling a:blip, k stops at 2 and the whole drawing is
            // cut.
            for (std::size_t k = open.size(); k-- > 0 && !whole;)
                if (std::find(std::begin(kWholeElements), std::end(kWholeElements), open[k].name) !=
                    std::end(kWholeElements))
                    whole = k;
            if (whole) {
                removing = whole;
            } else if (tag->kind == Tag::Kind::Empty) {
                cuts.push_back({tag->begin, tag->end});
                continue;
            } else {
                removing = open.size();
            }
        }
        // This push also runs after a removal has just begun, which keeps the depth indexes in
        // line with the end tags.
        if (tag->kind == Tag::Kind::Start)
            open.push_back({tag->name, tag->begin});
    }
    if (cuts.empty())
        return std::string(copy);

    // Sorting by start lets one forward pass copy the bytes between the cuts.
    std::sort(cuts.begin(), cuts.end(),
              [](const Cut& a, const Cut& b) { return a.begin < b.begin; });
    std::string out;
    out.reserve(copy.size());
    std::size_t at = 0;
    for (const Cut& cut : cuts) {
        if (cut.begin < at)
            continue; // inside a cut already made
        out.append(copy.substr(at, cut.begin - at));
        at = cut.end;
    }
    out.append(copy.substr(at));
    return out;
}

} // namespace docxml
