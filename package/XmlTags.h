#pragma once
// Reading tags out of XML bytes by their patterns (internal to package/): one
// start tag's attributes, and a walk over the tags of bytes that are known to be
// well-formed (the package parts and copies that passed the libxml2 check).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docxml {

bool IsNameChar(char c);

struct Attribute {
    std::string_view name;
    std::string_view value; // as written, without its quotes
    char quote = '"';
    std::size_t begin = 0; // first byte of the name
    std::size_t end = 0;   // one past the closing quote
};

struct StartTag {
    std::string_view name;
    std::size_t close = 0; // position of the tag's ">" (or of "/" in "/>")
    bool empty = false;    // ends in "/>"
    std::vector<Attribute> attributes;
};

// Reads the start tag whose "<" is at `at`. Nothing when it is cut off or does not
// follow the name="value" form.
std::optional<StartTag> ReadStartTag(std::string_view doc, std::size_t at);

// Reads the end tag whose "</" is at `at`, looking no further than `limit`: its name
// and the position of its ">". Nothing when it does not follow the form "</name>"
// (white space allowed before the ">") within the limit.
std::optional<std::pair<std::string_view, std::size_t>>
ReadEndTag(std::string_view doc, std::size_t at, std::size_t limit);

// One tag of a walk over well-formed bytes.
struct Tag {
    enum class Kind { Start, End, Empty };
    Kind kind = Kind::Start;
    std::string_view name;
    std::size_t begin = 0; // its "<"
    std::size_t end = 0;   // one past its ">"
};

// The next start, end or empty-element tag at or after pos, passing over comments,
// processing instructions, CDATA sections and declarations; pos moves past it.
// Nothing at the end of the bytes or where they do not follow the tag forms.
std::optional<Tag> NextTag(std::string_view doc, std::size_t& pos);

// The position one past the end of the element whose start tag begins at `at` (its
// own end for an empty-element tag); npos when the bytes end before it.
std::size_t ElementEnd(std::string_view doc, std::size_t at);

// An attribute value with its character and entity references read.
std::string DecodeXmlValue(std::string_view value);

// Text made safe for an attribute value in double quotes.
std::string EscapeXmlValue(std::string_view text);

// The part of a qualified name before its ":" (empty without one), and after it.
std::string_view PrefixOf(std::string_view name);
std::string_view LocalNameOf(std::string_view name);

} // namespace docxml
