#pragma once
// Whether bytes are a well-formed XML document (internal to document/), checked
// with libxml2: nesting, names, attributes, character references and encoding,
// and namespace well-formedness (every prefix declared). The bytes are parsed
// from memory without building a tree, without network access, without loading
// or reading a document type definition and without expanding entities: a part
// that holds a document type declaration counts as not well-formed (a package's
// parts never carry one), so a hostile part can neither reach outside nor grow.

#include <filesystem>
#include <string_view>

namespace docxml {

// True when bytes form one well-formed XML document. Empty bytes and documents of
// 2^31 bytes or more give false.
bool IsWellFormedXml(std::string_view bytes);

// True for the package parts that are XML by their names: ".xml" and ".rels" (letter
// case aside).
bool IsXmlPartName(const std::filesystem::path& name);

// A part that may go into a rebuilt package: a regular file that is not empty and,
// when it is an XML part by its name, is well-formed. False when it cannot be read.
bool IsSoundPart(const std::filesystem::path& file);

} // namespace docxml
