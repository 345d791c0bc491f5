#pragma once
// Folder operations of the Qt-free layer: one-level creation, existence test and
// sorted listings, so that every walk of a folder tree is deterministic.

#include <filesystem>
#include <vector>

namespace platform {

// Creates one folder level. An existing folder is no error. True when a real
// folder is there afterwards: a symbolic link, even to a folder, is none.
bool createFolder(const std::filesystem::path& path) noexcept;

// True for an existing file or folder; never throws.
bool exists(const std::filesystem::path& path) noexcept;

// True when `path` is a folder itself, not a symbolic link to one (its last
// component is not followed).
bool isRealFolder(const std::filesystem::path& path) noexcept;

// Removes a symbolic link at `path`, never what it points to; anything else
// there stays. True when no link is there afterwards.
bool removeLink(const std::filesystem::path& path) noexcept;

// Makes way for a file to be created at `path`: a symbolic link there is
// removed (never what it points to), and so is a file that holds data, which
// costs less to replace than to truncate (some file systems write a truncated
// file out at once). An empty file and a folder stay. True when no link and
// no file with data is there afterwards.
bool makeWayForFile(const std::filesystem::path& path) noexcept;

// Makes sure `path` is a real folder of the program's own: a symbolic link in
// its place is removed (never its target) and a fresh folder made there. True
// when a real folder is there afterwards; false when the link could not be
// removed or the folder not made (a file of that name stays), errno then
// saying why.
bool makeOwnFolder(const std::filesystem::path& path) noexcept;

struct FolderEntry {
    std::filesystem::path path;
    bool isFolder = false;  // a real folder, not a link to one
    bool isSymlink = false; // a symbolic link, whatever it points to
};

// The entries of one folder (not "." and ".."), sorted by name in byte order.
// Empty when the folder cannot be read.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder);

} // namespace platform
