#pragma once
// The relationships and content types of an unpacked package, read from their
// parts by byte patterns (internal to package/). The parts are well-formed (the
// rebuild takes no other), so their tags can be walked without a parser.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docxml {

inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";

// One element of a relationships part (Relationship) or of the content types
// (Default, Override), with its attribute values read and where it lies.
struct PartElement {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string>> values; // name, decoded value
    std::size_t begin = 0;                                        // its "<"
    std::size_t end = 0;                                          // one past its end

    // The value of an attribute; empty when it is not there.
    std::string Value(std::string_view attribute) const;
};

// The children of the root element of a relationships part or of the content types.
// Nothing unless the root element is `root`, unprefixed.
struct PartElements {
    std::vector<PartElement> children;
    std::size_t rootClose = 0; // where the root's end tag begins, or its "/>" for an empty root
    bool emptyRoot = false;
};
std::optional<PartElements> ReadPartElements(std::string_view part, std::string_view root);

// A part with the given elements taken out and `added` put in before the root's end.
std::string EditPart(std::string_view part, const PartElements& elements,
                     const std::vector<std::size_t>& removed, std::string_view added,
                     std::string_view root);

// The package path (relative to its root, "/" between levels, no leading "/") that an
// internal relationship target names from a part in `sourceFolder` ("" for the
// package root, "word" for word/document.xml's relationships). Fragments and queries
// are dropped and "." and ".." resolved; nothing for a target that leaves the package.
std::optional<std::string> ResolveTarget(std::string_view sourceFolder, std::string_view target);

// A part name or target with its %XX escapes read.
std::string PercentDecoded(std::string_view name);

// A name with its ASCII letters in lower case: part names that differ only in ASCII
// letter case name one part.
std::string FoldedCase(std::string_view name);

} // namespace docxml
