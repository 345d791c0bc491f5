#pragma once
// Makes the relationships and content types of a rebuilt package folder agree with
// the parts that are really in it (internal to package/). A package whose
// relationships lead to missing parts, or whose content types name missing parts
// or leave parts without a type, is refused by word processors.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace docxml {

// The files of an unpacked package, by their paths relative to its root ("/"
// between levels). Part names compare without regard to ASCII letter case, as
// the package format has it, and a name with %XX escapes also matches its file.
class PackageIndex {
public:
    explicit PackageIndex(const std::filesystem::path& folder);
    // The file's path as it is in the folder; empty when there is none of that name.
    std::string Find(std::string_view name) const;
    const std::set<std::string>& Files() const { return m_files; }

private:
    std::set<std::string> m_files;
    std::map<std::string, std::string> m_folded; // lower-case name -> path
};

struct PackageLinks {
    // The relationship ids that word/_rels/document.xml.rels defines.
    std::set<std::string> documentIds;
    // The types of those relationships, by the last level of their names
    // ("footnotes", "comments"...).
    std::set<std::string> documentTypes;
    // The relationship type that names each part (by its path in the folder).
    std::map<std::string, std::string> typeOfPart;
    // The relationship ids that each part's relationships part defines (by the
    // path of the part they belong to).
    std::map<std::string, std::set<std::string>> idsOfPart;
};

// Takes out of every relationships part of the package the internal relationships
// whose targets are not in it and the repeats of an id, deletes the relationships
// parts whose source parts are not in it, names every target as its file is named
// (a name in other letter case is written again), and makes _rels/.rels name
// word/document.xml as the main document (retargeting or adding that relationship).
// The parts that a package has one of (styles, numbering, footnotes, comments, the
// document properties...) are named again under their usual names where the
// relationships part of their source no longer names them. Parts are rewritten
// only when something changes.
PackageLinks HoldRelationshipsTogether(const std::filesystem::path& folder);

// Takes out of every XML part of the package but the main document the references
// to relationship ids that its relationships part does not define (see
// RemoveUndefinedReferences): a header or a comment that shows a lost picture, say.
void HoldPartReferencesTogether(const std::filesystem::path& folder, const PackageLinks& links);

// Takes out of [Content_Types].xml the overrides of parts that are not in the
// package, names every overridden part as its file is named, and gives every part
// a content type: word/document.xml the template's main type, an XML part its
// relationship's type where that is known, any other part a default for its
// extension. Written only when something changes; made anew when it is missing.
void HoldContentTypesTogether(const std::filesystem::path& folder, const PackageLinks& links);

// Makes [Content_Types].xml declare word/document.xml, once, as the main part of a
// document (`document`: wordprocessingml.document.main+xml) or of a template
// (wordprocessingml.template.main+xml); a word processor refuses a package whose
// main part's type does not fit its file name. Written only when something changes.
// False when the content types cannot be read or written whole.
bool DeclareMainDocumentType(const std::filesystem::path& folder, bool document);

} // namespace docxml
