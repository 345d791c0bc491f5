#pragma once
// Byte helpers of the package rebuild (internal to package/): the head of the
// rebuilt document, the extent of a table in the salvaged bytes, and the test that
// a paragraph's bytes can stand on their own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace docxml {

// The head with namespace declarations added to its w:document start tag: every
// declaration of the salvaged document's own w:document start tag that the head
// lacks, and that tag's Ignorable attribute (markup compatibility) when the head
// has none. When the salvaged start tag cannot be found or read, the prefixes that
// WordprocessingML producers commonly use are declared instead. The head's own
// declarations stay first and in their order; a declaration that would make the
// head refused by the well-formedness check is left out (with an Ignorable
// attribute that names its prefix); a head without a readable w:document start tag
// comes back unchanged.
std::string DeclareSalvagedNamespaces(std::string_view head, std::string_view salvaged);

// The body's final section properties: the bytes of the w:sectPr element that
// stands last in the body, followed only by white space and the last "</w:body>"
// of doc. Nothing when the body does not end so or the element does not nest.
std::optional<std::string_view> FinalSectionProperties(std::string_view doc);

// The position of the "</w:tbl>" that closes the table whose "<w:tbl>" begins at
// start, counting the tables nested in it; npos when the bytes end before it.
std::size_t MatchingTableEnd(std::string_view doc, std::size_t start);

// True when doc[from, to) followed by "</w:p>" is a balanced run of elements: its
// tags nest and close properly, and exactly one "w:p" is left open at to. Comments,
// processing instructions and CDATA sections are passed over whole; anything cut
// off, mismatched or nested deeper than kMaxCopyDepth gives false.
bool IsWholeParagraph(std::string_view doc, std::size_t from, std::size_t to);

// Deepest element nesting that IsWholeParagraph follows.
inline constexpr std::size_t kMaxCopyDepth = 1024;

} // namespace docxml
