#pragma once
// Turns an archive entry name into a path that stays below the output folder.

#include <string>
#include <string_view>
#include <vector>

namespace salvage {

// Splits `name` at "/" and "\" into the components of a relative path: the
// folders, then the file name last. Components that would lead anywhere but
// below the output folder are dropped: empty ones (so a leading separator, an
// absolute name, doubled separators), "." and "..", a drive letter ("C:") as a
// component of its own, and a drive prefix at the start of the name ("C:x").
// Returns an empty list when nothing is left for the file name (a name ending
// with a separator, "..", "C:"): such an entry is passed over.
std::vector<std::string> safeEntryPath(std::string_view name);

// The entry name's bytes as UTF-8: a name that is valid UTF-8 is kept as it is;
// in any other name every byte stands for the character of the same code
// (0x80 ... 0xFF become U+0080 ... U+00FF), written as UTF-8. So every salvaged
// part has a name that can be stored in an archive again.
std::string entryNameToUtf8(std::string_view name);

} // namespace salvage
