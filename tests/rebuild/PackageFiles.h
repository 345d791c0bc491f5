#pragma once
// Test helpers for the package rebuild: unpacking an archive with minizip's reader
// (independent of the program's own salvage and writer) and checking XML with
// xmllint.

#include <filesystem>
#include <string>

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

} // namespace rebuildtest
