#pragma once
// Folder operations of the Qt-free layer: one-level creation, existence test and
// sorted listings, so that every walk of a folder tree is deterministic.

#include <filesystem>
#include <vector>

namespace platform {

// Creates one folder level. An existing folder is no error. True when the
// folder exists afterwards.
bool createFolder(const std::filesystem::path& path) noexcept;

// True for an existing file or folder; never throws.
bool exists(const std::filesystem::path& path) noexcept;

struct FolderEntry {
    std::filesystem::path path;
    bool isFolder = false;  // a real folder, not a link to one
    bool isSymlink = false; // a symbolic link, whatever it points to
};

// The entries of one folder (not "." and ".."), sorted by name in byte order.
// Empty when the folder cannot be read.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder);

} // namespace platform
