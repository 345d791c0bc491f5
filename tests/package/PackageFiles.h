#pragma once
// Test helpers for the package rebuild: unpacking an archive with minizip's reader
// (independent of the program's own salvage and writer) and checking XML with
// xmllint.

#include <filesystem>
#include <string>
#include <vector>

namespace rebuildtest {

// Unpacks every entry of the archive below folder. False when the archive cannot
// be read, an entry fails its CRC or a name would leave the folder.
bool unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder);

// Writes the embedded skeleton package to a file beside folder and unpacks it into
// folder.
bool unpackSkeleton(const std::filesystem::path& folder);

// True when xmllint is installed.
bool haveXmllint();

// True when xmllint finds the file well-formed.
bool wellFormed(const std::filesystem::path& file);

// What keeps an unpacked package from opening, one line per problem; empty when it
// holds together: every XML part well-formed (when xmllint is there), every internal
// relationship target and every content-type override naming a file of the package
// as the file is named, every file with a content type, no two files whose names
// differ only in letter case, the parts a package needs there ([Content_Types].xml,
// _rels/.rels, word/document.xml, word/_rels/document.xml.rels), every relationships
// part beside its source part, _rels/.rels naming word/document.xml as the main
// document, and every relationship id that word/document.xml uses defined in
// word/_rels/document.xml.rels.
std::vector<std::string> packageProblems(const std::filesystem::path& folder);

} // namespace rebuildtest
