#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace platform {

bool createFolder(const std::filesystem::path& path) noexcept {
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::filesystem::path& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return entries;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        FolderEntry entry;
        entry.path = it->path();
        const auto status = it->symlink_status(ec);
        if (ec) {
            ec.clear();
            continue;
        }
        entry.isSymlink = std::filesystem::is_symlink(status);
        entry.isFolder = std::filesystem::is_directory(status);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.path.filename().native() < b.path.filename().native();
    });
    return entries;
}

} // namespace platform
