/*
 * Reads XML bytes by hand, without a parser: start and end tags with their attributes, the walk
 * from tag to tag, the end of an element, and the decoding and escaping of attribute values.
 * NextTag reads each tag with ReadStartTag or ReadEndTag, passing over comments, CDATA sections,
 * processing instructions and other "<!" constructs, and ElementEnd counts depth over NextTag's
 * tags. Every position is a byte offset into the caller's view, and each name or value handed back
 * is a view into those same bytes.
 */
#include "package/XmlTags.h"

#include "document/TagScan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace docxml {
namespace {

// Appends the UTF-8 form of a character; nothing for a value no character has.
void AppendUtf8(std::string& out, std::uint32_t code) {
    // Zero, values above 0x10FFFF and the UTF-16 surrogate range 0xD800 to 0xDFFF have no
    // character, so the reference is consumed but adds nothing.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // For example, 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9, the two bytes C3
        // A9.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The value of a character reference's digits; nothing when they are not digits.
std::optional<std::uint32_t> ReferenceValue(std::string_view digits, int base) {
    // At most 8 digits keeps the value within 32 bits: 0xFFFFFFFF in hex, or 99,999,999 in
    // decimal. Values above 0x10FFFF still pass here, and AppendUtf8 drops them.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t code = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        code = code * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return code;
}

// Moves i past the first `end` at or after it; false when there is none.
bool SkipPast(std::string_view doc, std::size_t& i, std::string_view end) {
    const std::size_t at = doc.find(end, i);
    if (at == std::string_view::npos)
        return false;
    i = at + end.size();
    return true;
}

} // namespace

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
}

// at is the '<'. On success, close is the index of the '>' or of the '/' in "/>". Values are kept
// raw, with references left as they are. Any byte but the quote is taken into a value, and
// attributes with the same name are all kept. Nothing comes back when the bytes end before the tag
// closes.
std::optional<StartTag> ReadStartTag(std::string_view doc, std::size_t at) {
    std::size_t i = at + 1;
    while (i < doc.size() && IsNameChar(doc[i]))
        ++i;
    StartTag tag;
    tag.name = doc.substr(at + 1, i - at - 1);
    if (tag.name.empty())
        return std::nullopt;
    for (;;) {
        const std::size_t before = i;
        while (i < doc.size() && IsXmlSpace(doc[i]))
            ++i;
        if (i >= doc.size())
            return std::nullopt;
        if (doc[i] == '>' || (doc[i] == '/' && i + 1 < doc.size() && doc[i + 1] == '>')) {
            tag.close = i;
            tag.empty = doc[i] == '/';
            return tag;
        }
        // Each attribute needs white space before it, so a="1"b="2" gives nothing.
        if (i == before) // attributes are separated by white space
            return std::nullopt;
        const std::size_t nameStart = i;
        while (i < doc.size() && IsNameChar(doc[i]))
            ++i;
        if (i == nameStart)
            return std::nullopt;
        Attribute attribute;
        attribute.begin = nameStart;
        attribute.name = doc.substr(nameStart, i - nameStart);
        while (i < doc.size() && IsXmlSpace(doc[i]))
            ++i;
        if (i >= doc.size() || doc[i] != '=')
            return std::nullopt;
        ++i;
        while (i < doc.size() && IsXmlSpace(doc[i]))
            ++i;
        if (i >= doc.size() || (doc[i] != '"' && doc[i] != '\''))
            return std::nullopt;
        attribute.quote = doc[i];
        const std::size_t valueStart = ++i;
        const void* end = std::memchr(doc.data() + i, attribute.quote, doc.size() - i);
        if (!end)
            return std::nullopt;
        i = static_cast<std::size_t>(static_cast<const char*>(end) - doc.data());
        attribute.value = doc.substr(valueStart, i - valueStart);
        ++i;
        attribute.end = i;
        tag.attributes.push_back(attribute);
    }
}

// at is the "</". White space may come between the name and '>', and nothing past limit is looked
// at. The pair holds the name and the index of the '>'.
std::optional<std::pair<std::string_view, std::size_t>>
ReadEndTag(std::string_view doc, std::size_t at, std::size_t limit) {
    limit = std::min(limit, doc.size());
    std::size_t j = at + 2;
    while (j < limit && IsNameChar(doc[j]))
        ++j;
    const std::string_view name = doc.substr(at + 2, j - at - 2);
    while (j < limit && IsXmlSpace(doc[j]))
        ++j;
    if (name.empty() || j >= limit || doc[j] != '>')
        return std::nullopt;
    return std::make_pair(name, j);
}

// On success, pos ends one past the tag. A construct without its terminator, or a '<' that starts
// no readable tag, ends the walk: pos goes to the end of doc and nothing comes back.
std::optional<Tag> NextTag(std::string_view doc, std::size_t& pos) {
    while (pos < doc.size()) {
        const void* lt = std::memchr(doc.data() + pos, '<', doc.size() - pos);
        if (!lt) {
            pos = doc.size();
            return std::nullopt;
        }
        std::size_t i = static_cast<std::size_t>(static_cast<const char*>(lt) - doc.data());
        bool skipped = true;
        if (At(doc, i, "<!--"))
            skipped = SkipPast(doc, i, "-->");
        else if (At(doc, i, "<![CDATA["))
            skipped = SkipPast(doc, i, "]]>");
        else if (At(doc, i, "<?"))
            skipped = SkipPast(doc, i, "?>");
        else if (At(doc, i, "<!"))
            skipped = SkipPast(doc, i, ">");
        else
            skipped = false;
        if (skipped) {
            pos = i;
            continue;
        }
        Tag tag;
        tag.begin = i;
        if (At(doc, i, "</")) {
            const auto end = ReadEndTag(doc, i, doc.size());
            if (!end)
                break;
            tag.name = end->first;
            tag.kind = Tag::Kind::End;
            tag.end = end->second + 1;
        } else {
            const std::optional<StartTag> start = ReadStartTag(doc, i);
            if (!start)
                break;
            tag.name = start->name;
            tag.kind = start->empty ? Tag::Kind::Empty : Tag::Kind::Start;
            // For an empty tag, close is at the '/', so the tag ends two bytes on.
            tag.end = start->close + (start->empty ? 2 : 1);
        }
        pos = tag.end;
        return tag;
    }
    pos = doc.size();
    return std::nullopt;
}

// Names are not matched, only depth is counted. For "<a><b/></a>" at 0, a raises the depth to 1, b
// leaves it there, and "</a>" brings it back to 0, so the result is 11. An empty tag or an end tag
// at at returns its own end, and npos means the bytes ran out first.
std::size_t ElementEnd(std::string_view doc, std::size_t at) {
    std::size_t pos = at;
    std::size_t depth = 0;
    while (const std::optional<Tag> tag = NextTag(doc, pos)) {
        if (tag->kind == Tag::Kind::Start)
            ++depth;
        else if (tag->kind == Tag::Kind::End && depth > 0)
            --depth;
        if (depth == 0)
            return tag->end;
    }
    return std::string_view::npos;
}

// A '&' with no ';' after it, or one that starts an unknown reference, is copied as it stands and
// scanning goes on at the next byte. "&#x41;" gives 'A', but "&#X41;" is copied as is, because
// only a lower-case x marks hex.
std::string DecodeXmlValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t semicolon = value[i] == '&' ? value.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos) {
            out += value[i++];
            continue;
        }
        const std::string_view name = value.substr(i + 1, semicolon - i - 1);
        std::optional<std::uint32_t> code;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#')
            code = name[1] == 'x' ? ReferenceValue(name.substr(2), 16)
                                  : ReferenceValue(name.substr(1), 10);
        if (!code) {
            out += value[i++];
            continue;
        }
        AppendUtf8(out, *code);
        i = semicolon + 1;
    }
    return out;
}

// Apostrophes are left as they are, so the result fits between double quotes only.
std::string EscapeXmlValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// This is the part before the first colon, or empty when the name has no colon.
std::string_view PrefixOf(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

// This is everything after the first colon, or the whole name when it has none.
std::string_view LocalNameOf(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

} // namespace docxml
