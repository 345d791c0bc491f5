#pragma once
// Whether bytes are a well-formed XML document (internal to package/), checked
// with libxml2: nesting, names, attributes, character references and encoding,
// and namespace well-formedness (every prefix declared). The bytes are parsed
// from memory without building a tree, without network access, without loading
// or reading a document type definition and without expanding entities: a part
// that holds a document type declaration counts as not well-formed (a package's
// parts never carry one), so a hostile part can neither reach outside nor grow.
// libxml2's own messages stay inside the check: nothing goes to standard error.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docxml {

// True when bytes form one well-formed XML document. Empty bytes and documents of
// 2^31 bytes or more give false.
bool IsWellFormedXml(std::string_view bytes);

// The same, and where the elements nested `depth` deep (1: the root) ended before
// the first error, namespace errors included: the byte offsets one past their end
// tags, in order. An element that ends so left the bytes before it well-formed, as far
// as they go.
bool IsWellFormedXml(std::string_view bytes, int depth, std::vector<std::size_t>& ends);

// The same two for a document of WordprocessingML body content: also false where a
// text element (w:t, w:delText, w:instrText, w:delInstrText) holds an element, which
// then counts as the first error. A text element holds characters only (comments,
// processing instructions and CDATA sections aside): an element in it is damage,
// also where the tags balance (a damaged stretch of compressed data that decoded
// into copies of earlier markup).
bool IsSoundBodyXml(std::string_view bytes);
bool IsSoundBodyXml(std::string_view bytes, int depth, std::vector<std::size_t>& ends);

// Where bytes stop being well-formed XML, namespaces aside (a prefix that they do
// not declare may be declared where they are copied to): the byte offset that the
// parse had reached at its first error, at or a little after the first byte that
// is wrong and never before it (the size of the bytes when they end too early).
// Nothing when they are well-formed but for namespaces. Empty bytes and documents of
// 2^31 bytes or more give 0.
std::optional<std::size_t> FirstSyntaxError(std::string_view bytes);

// True for the package parts that are XML by their names: names ending in ".xml" or
// ".rels" (letter case aside), the relationships part "_rels/.rels" among them.
bool IsXmlPartName(const std::filesystem::path& name);

// True for relationships parts by their names: names ending in ".rels" (letter case
// aside).
bool IsRelationshipsPartName(const std::filesystem::path& name);

// A part that may go into a rebuilt package: a regular file that is not empty and,
// when it is an XML part by its name, is well-formed. False when it cannot be read.
bool IsSoundPart(const std::filesystem::path& file);

// The same, leaving the bytes of an XML part that was read in `bytes` (empty for
// other parts), so that a caller that reads it further does not read it again.
bool IsSoundPart(const std::filesystem::path& file, std::string& bytes);

} // namespace docxml
