/*
 * Reads the child elements of a relationships part or of the content types by walking their tags
 * with NextTag, and records each child's byte span and decoded attribute values. EditPart then
 * rebuilds the part with chosen children cut out and new bytes put before the root's end. It
 * relies on the spans and rootClose that ReadPartElements took from the same bytes, so the part
 * must not change between the two calls. Helpers fold ASCII case, read percent escapes and resolve
 * a relationship target into a package path.
 */
#include "package/PackageRels.h"

#include "document/HexDigit.h"
#include "package/XmlTags.h"

#include <algorithm>

namespace docxml {

// A linear search where the first attribute of the name wins.
std::string PartElement::Value(std::string_view attribute) const {
    for (const auto& [name, value] : values)
        if (name == attribute)
            return value;
    return {};
}

// Nothing comes back when the first tag is not the root's start or empty tag, when a child's end
// cannot be found, when an end tag of another name comes first, or when the bytes run out before
// the root's end.
std::optional<PartElements> ReadPartElements(std::string_view part, std::string_view root) {
    std::size_t pos = 0;
    const std::optional<Tag> first = NextTag(part, pos);
    if (!first || first->name != root || first->kind == Tag::Kind::End)
        return std::nullopt;
    PartElements elements;
    if (first->kind == Tag::Kind::Empty) {
        elements.emptyRoot = true;
        // For an empty root, end is one past its ">", so end - 2 is its "/": for "<Types/>" end is
        // 8 and rootClose is 6.
        elements.rootClose = first->end - 2;
        return elements;
    }
    while (const std::optional<Tag> tag = NextTag(part, pos)) {
        if (tag->kind == Tag::Kind::End) {
            if (tag->name != root)
                return std::nullopt;
            elements.rootClose = tag->begin;
            return elements;
        }
        PartElement element;
        element.name = tag->name;
        element.begin = tag->begin;
        element.end = tag->kind == Tag::Kind::Empty ? tag->end : ElementEnd(part, tag->begin);
        if (element.end == std::string_view::npos)
            return std::nullopt;
        if (const std::optional<StartTag> start = ReadStartTag(part, tag->begin))
            for (const Attribute& a : start->attributes)
                element.values.emplace_back(a.name, DecodeXmlValue(a.value));
        elements.children.push_back(std::move(element));
        // Jumping to the child's end keeps tags nested inside it from being taken as children.
        pos = elements.children.back().end;
    }
    return std::nullopt;
}

std::string EditPart(std::string_view part, const PartElements& elements,
                     const std::vector<std::size_t>& removed, std::string_view added,
                     std::string_view root) {
    // Sorted, the removed spans are copied around in one forward pass; an index whose element
    // begins before `at` (a repeated index) is passed over, so no byte is copied twice.
    std::vector<std::size_t> order(removed);
    std::sort(order.begin(), order.end());
    std::string out;
    out.reserve(part.size() + added.size());
    std::size_t at = 0;
    for (std::size_t index : order) {
        const PartElement& element = elements.children[index];
        if (element.begin < at)
            continue;
        out.append(part.substr(at, element.begin - at));
        at = element.end;
    }
    out.append(part.substr(at, elements.rootClose - at));
    // An empty root that gets children is opened: its "/>" becomes ">", then the added bytes and
    // an end tag, and then whatever followed "/>". With nothing added, the "/>" is kept as it was.
    if (elements.emptyRoot && !added.empty()) {
        out += '>';
        out.append(added);
        out += "</";
        out.append(root);
        out += '>';
        out.append(part.substr(elements.rootClose + 2));
    } else {
        out.append(added);
        out.append(part.substr(elements.rootClose));
    }
    return out;
}

std::string FoldedCase(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string PercentDecoded(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only a "%" followed by two hex digits is read, so "a%2Fb" becomes "a/b". A "%00" or a
        // broken escape stays as written.
        if (name[i] == '%' && i + 2 < name.size() && HexDigit(name[i + 1]) >= 0 &&
            HexDigit(name[i + 2]) >= 0) {
            const int value = HexDigit(name[i + 1]) * 16 + HexDigit(name[i + 2]);
            if (value != 0) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::optional<std::string> ResolveTarget(std::string_view sourceFolder, std::string_view target) {
    // Each find gives npos when its sign is missing, so a target with neither sign is kept whole.
    target = target.substr(0, std::min(target.find('#'), target.find('?')));
    std::vector<std::string_view> levels;
    // Empty and "." levels are dropped, so "a//b" is "a/b". A ".." with no level left to undo
    // leaves the package and gives false.
    const auto walk = [&](std::string_view path) {
        while (!path.empty()) {
            const std::size_t slash = path.find_first_of("/\\");
            const std::string_view level = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
            if (level.empty() || level == ".")
                continue;
            if (level == "..") {
                if (levels.empty())
                    return false;
                levels.pop_back();
            } else {
                levels.push_back(level);
            }
        }
        return true;
    };
    // An absolute target is walked from the package root. For example, sourceFolder "word" with
    // "../customXml/item1.xml" gives the levels word, then none, then customXml and item1.xml, so
    // the path is "customXml/item1.xml". A target naming the root itself gives nothing.
    const bool absolute = !target.empty() && (target[0] == '/' || target[0] == '\\');
    if ((!absolute && !walk(sourceFolder)) || !walk(target) || levels.empty())
        return std::nullopt;
    std::string path;
    for (std::string_view level : levels) {
        if (!path.empty())
            path += '/';
        path.append(level);
    }
    return path;
}

} // namespace docxml
