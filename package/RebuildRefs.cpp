/*
 * Strips from copied body bytes the references to relationships the rebuilt package does not
 * define, and the field characters that the pieces leave unbalanced. FindReferencePrefixes reads
 * the root start tag of the head to learn which prefixes mark reference attributes.
 * MayHoldReferences and MayHoldFields are plain byte searches that let callers skip the tag walks.
 * RemoveUndefinedReferences and BalanceFields each walk tags, collect byte ranges to drop, sort
 * them, and splice the kept bytes together. BalanceFields carries its stack of open fields across
 * pieces, so a field that opens in one piece and closes in a later one is kept.
 */
#include "package/RebuildRefs.h"

#include "document/TagScan.h"
#include "package/ByteSearch.h"
#include "package/XmlTags.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace docxml {
namespace {

// Compared with the values of xmlns attributes: a prefix bound to either relationships namespace
// marks every attribute under it as a reference, and a prefix bound to the VML Office namespace
// marks only its relid attribute.
constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelationships =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view kVmlOffice = "urn:schemas-microsoft-com:office:office";

// Elements that go whole when something inside them names an undefined relationship.
constexpr std::string_view kWholeElements[] = {"w:drawing", "w:pict", "w:object"};

// Elements that keep their content and lose only the reference.
bool KeepsContent(std::string_view name) {
    // The local name is compared, so any prefix matches: both a:hlinkClick and w:hyperlink keep
    // their content.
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

// Only the five named elements are checked; any other name gives false, whatever types are
// defined.
bool RefersToMissingPart(std::string_view name, const std::set<std::string>& types) {
    for (const auto& [element, type] : kNumberedReferences)
        if (name == element)
            return !types.count(std::string(type));
    return false;
}

// A data binding whose path a word processor can evaluate: steps "/" name, each with
// an optional "[n]" predicate, every prefix of a step declared in the binding's
// prefix mappings ("xmlns:p='uri'" separated by blanks). A damaged binding makes
// some word processors refuse the whole document; a content control without its
// binding keeps its content.
bool UsableBinding(const StartTag& tag) {
    // If an attribute repeats, the last one seen wins.
    std::string_view xpath, mappings;
    for (const Attribute& a : tag.attributes) {
        if (LocalNameOf(a.name) == "xpath")
            xpath = a.value;
        else if (LocalNameOf(a.name) == "prefixMappings")
            mappings = a.value;
    }
    std::set<std::string_view> declared;
    // Each "xmlns:" declares the text up to the next '=': "xmlns:ns0='u'" declares "ns0". An
    // "xmlns:" with no '=' after it makes the binding unusable.
    for (std::size_t at = mappings.find("xmlns:"); at != std::string_view::npos;
         at = mappings.find("xmlns:", at + 1)) {
        const std::size_t equals = mappings.find('=', at);
        if (equals == std::string_view::npos)
            return false;
        declared.insert(mappings.substr(at + 6, equals - at - 6));
    }
    if (xpath.empty() || xpath[0] != '/')
        return false;
    std::size_t i = 0;
    // Each pass reads one step: '/', a name or prefix:local, then an optional "[digits]". Trace
    // "/ns0:root[1]/item": the prefix "ns0" must be declared, then "root" and "[1]" are read, then
    // "/item" ends the path, giving true. A trailing "/" or "//" leaves an empty name and gives
    // false, and so does "[]".
    while (i < xpath.size()) {
        if (xpath[i] != '/')
            return false;
        const std::size_t nameStart = ++i;
        while (i < xpath.size() && IsNameChar(xpath[i]) && xpath[i] != ':')
            ++i;
        std::string_view prefix;
        if (i < xpath.size() && xpath[i] == ':') {
            prefix = xpath.substr(nameStart, i - nameStart);
            const std::size_t localStart = ++i;
            while (i < xpath.size() && IsNameChar(xpath[i]) && xpath[i] != ':')
                ++i;
            if (i == localStart || !declared.count(prefix))
                return false;
        }
        // With a prefix, i is already past the colon, so this catches only an empty unprefixed
        // name.
        if (i == nameStart)
            return false;
        if (i < xpath.size() && xpath[i] == '[') {
            const std::size_t digits = ++i;
            while (i < xpath.size() && xpath[i] >= '0' && xpath[i] <= '9')
                ++i;
            if (i == digits || i >= xpath.size() || xpath[i] != ']')
                return false;
            ++i;
        }
    }
    return true;
}

// std::less<> lets a string_view be looked up without building a std::string.
bool Contains(const std::set<std::string, std::less<>>& set, std::string_view item) {
    return set.find(item) != set.end();
}

// A byte range [begin, end) of the copy to leave out.
struct Cut {
    std::size_t begin;
    std::size_t end;
};

} // namespace

// Only the root start tag is read. An input whose first tag is an end tag, or whose root cannot be
// read, binds no prefixes.
ReferencePrefixes FindReferencePrefixes(std::string_view part) {
    ReferencePrefixes prefixes;
    std::size_t pos = 0;
    const std::optional<Tag> root = NextTag(part, pos);
    if (!root || root->kind == Tag::Kind::End)
        return prefixes;
    const std::optional<StartTag> tag = ReadStartTag(part, root->begin);
    if (!tag)
        return prefixes;
    for (const Attribute& a : tag->attributes) {
        if (PrefixOf(a.name) != "xmlns")
            continue;
        const std::string prefix(LocalNameOf(a.name));
        if (a.value == kRelationships || a.value == kStrictRelationships)
            prefixes.relationships.insert(prefix);
        else if (a.value == kVmlOffice)
            prefixes.office.insert(prefix);
    }
    return prefixes;
}

namespace {

bool Holds(std::string_view bytes, std::string_view needle) {
    return HoldsBytes(bytes, needle);
}

} // namespace

// False only when none of the searched names occur, so a true answer is only a "maybe". With more
// than four prefixes, the answer is true without searching.
bool MayHoldReferences(std::string_view bytes, const DefinedRelationships& defined,
                       const ReferencePrefixes& prefixes) {
    // Many prefixes would cost a search each: the walk looks at every tag once.
    if (prefixes.relationships.size() + prefixes.office.size() > 4)
        return true;
    for (const std::string& prefix : prefixes.relationships)
        if (Holds(bytes, prefix + ":"))
            return true;
    for (const std::string& prefix : prefixes.office)
        if (Holds(bytes, prefix + ":relid"))
            return true;
    if (Holds(bytes, "w:dataBinding"))
        return true;
    if (defined.numbered) {
        // One search per kind of part: "noteReference" finds the footnote and endnote
        // references, "w:comment" the comment references and ranges.
        const bool notes = !defined.types.count("footnotes") || !defined.types.count("endnotes");
        // If footnotes are defined but endnotes are not, any "noteReference", footnotes included,
        // still sends the bytes to the walk.
        if (notes && Holds(bytes, "noteReference"))
            return true;
        if (!defined.types.count("comments") && Holds(bytes, "w:comment"))
            return true;
    }
    return false;
}

bool MayHoldFields(std::string_view bytes) {
    // "nstrText" matches both w:instrText and w:delInstrText.
    return Holds(bytes, "w:fldChar") || Holds(bytes, "nstrText");
}

std::string RemoveUndefinedReferences(std::string_view copy, const DefinedRelationships& defined,
                                      const ReferencePrefixes& prefixes) {
    if (!MayHoldReferences(copy, defined, prefixes))
        return std::string(copy);
    // Unprefixed attributes are never references.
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
    // open is the stack of enclosing start tags. removing is the depth in open of the element that
    // goes whole; while it is set, inner tags are only pushed and popped so that its end tag can
    // be found.
    std::vector<Open> open;
    std::vector<Cut> cuts;
    std::optional<std::size_t> removing; // the open element (by depth) that goes whole
    std::size_t pos = 0;
    while (const std::optional<Tag> tag = NextTag(copy, pos)) {
        // An end tag with nothing open stops the walk. Trace: with open = [w:r, w:drawing] and
        // removing = 1, the "</w:drawing>" cuts from the drawing's start tag through this end tag.
        if (tag->kind == Tag::Kind::End) {
            if (open.empty())
                break;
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
        bool undefined = defined.numbered && RefersToMissingPart(tag->name, defined.types);
        if (const std::optional<StartTag> start = ReadStartTag(copy, tag->begin)) {
            if (tag->name == "w:dataBinding" && !UsableBinding(*start))
                undefined = true;
            for (const Attribute& a : start->attributes) {
                // An attribute is skipped when it is not a reference, is empty, or its XML-decoded
                // value is a defined id.
                if (!isReference(a.name) || a.value.empty() ||
                    defined.ids.count(DecodeXmlValue(a.value)))
                    continue;
                // Only the attribute and the blanks before it go, so `<w:hyperlink r:id="rId9"
                // w:history="1">` becomes `<w:hyperlink w:history="1">` and stays well-formed.
                if (KeepsContent(tag->name)) {
                    std::size_t from = a.begin;
                    while (from > tag->begin && IsXmlSpace(copy[from - 1]))
                        --from;
                    cuts.push_back({from, a.end});
                } else {
                    undefined = true;
                }
            }
        }
        // The innermost enclosing drawing, picture or object goes whole. Otherwise an empty tag is
        // cut alone and not pushed. Otherwise open.size() is the depth this start tag takes when
        // it is pushed below, so its own element goes.
        if (undefined) {
            std::optional<std::size_t> whole;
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
        if (tag->kind == Tag::Kind::Start)
            open.push_back({tag->name, tag->begin});
    }
    if (cuts.empty())
        return std::string(copy);

    // A cut that begins before `at`, such as an attribute cut inside an element removed whole,
    // lies inside an earlier cut and is skipped.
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

// A field is identified only by nesting order: begin pushes a field, and end pops the innermost
// one, keeping all its marks.
void BalanceFields(std::vector<std::string>& pieces) {
    struct Mark {
        std::size_t piece;
        Cut cut;
    };
    // An open field: its field characters and the elements of its code so far, and
    // whether its result has begun (its separator was seen).
    struct Field {
        std::vector<Mark> marks;
        bool result = false;
    };
    std::vector<Field> open;
    std::vector<Mark> cuts;
    // A piece without field names is skipped, but the open stack carries across it.
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::string_view piece = pieces[p];
        if (!MayHoldFields(piece))
            continue;
        std::size_t pos = 0;
        while (const std::optional<Tag> tag = NextTag(piece, pos)) {
            if (tag->kind == Tag::Kind::End)
                continue;
            const bool code = tag->name == "w:instrText" || tag->name == "w:delInstrText";
            if (!code && tag->name != "w:fldChar")
                continue;
            // The whole code element is one mark, and pos jumps past it. An element whose end is
            // not found is left in place.
            const std::size_t end =
                tag->kind == Tag::Kind::Empty ? tag->end : ElementEnd(piece, tag->begin);
            if (end == std::string_view::npos)
                continue;
            const Mark mark{p, {tag->begin, end}};
            pos = end;
            if (code) {
                // The code of a field: text only to the field, never to the reader. It
                // belongs to the innermost field whose code is open (a field nested in
                // another's code is part of that code, its result too).
                auto owner = std::find_if(open.rbegin(), open.rend(),
                                          [](const Field& field) { return !field.result; });
                // The innermost field without a result owns the code. In begin A, begin B,
                // instrText, B owns it; in begin A, separate A, instrText, A's result has begun,
                // so the code goes to any older open field whose code is still open, or, failing
                // that, to the cuts.
                if (owner == open.rend())
                    cuts.push_back(mark); // outside any field's code: of no field
                else
                    owner->marks.push_back(mark);
                continue;
            }
            std::string_view type;
            if (const std::optional<StartTag> start = ReadStartTag(piece, tag->begin))
                for (const Attribute& a : start->attributes)
                    if (LocalNameOf(a.name) == "fldCharType")
                        type = a.value;
            // A separate or end with no field open is cut. A separate marks the innermost field's
            // result as begun. Any other type, or an end, leaves the marks in place.
            if (type == "begin") {
                open.push_back({{mark}, false});
            } else if (open.empty()) {
                cuts.push_back(mark); // a separator or end of no field
            } else if (type == "separate") {
                open.back().marks.push_back(mark);
                open.back().result = true;
            } else if (type == "end") {
                open.pop_back();
            }
        }
    }
    // Fields never ended lose their begin, code and separator, while their result text stays.
    for (const Field& field : open)
        cuts.insert(cuts.end(), field.marks.begin(), field.marks.end());
    if (cuts.empty())
        return;
    // Sorted by piece, then by position, so each piece is rebuilt once in one left-to-right pass.
    std::sort(cuts.begin(), cuts.end(), [](const Mark& a, const Mark& b) {
        return a.piece != b.piece ? a.piece < b.piece : a.cut.begin < b.cut.begin;
    });
    for (std::size_t i = 0; i < cuts.size();) {
        const std::size_t p = cuts[i].piece;
        const std::string_view piece = pieces[p];
        std::string out;
        std::size_t at = 0;
        for (; i < cuts.size() && cuts[i].piece == p; ++i) {
            if (cuts[i].cut.begin < at)
                continue;
            out.append(piece.substr(at, cuts[i].cut.begin - at));
            at = cuts[i].cut.end;
        }
        out.append(piece.substr(at));
        pieces[p] = std::move(out);
    }
}

} // namespace docxml
