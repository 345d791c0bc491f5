/*
 * Wraps POSIX calls for folder work that must not follow symbolic links: making one folder level,
 * telling a real folder from a link, clearing a link or a data file before a file is made, and a
 * sorted listing. lastComponentItself strips trailing slashes so that lstat and unlink act on the
 * last component itself. removeLink and makeWayForFile share unlinkWhen, and makeOwnFolder is
 * removeLink followed by createFolder.
 */
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool createFolder(const std::filesystem::path& path) noexcept {
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    // mkdir also reports EEXIST for a file or a link, even one to a folder; isRealFolder turns
    // those into false.
    return errno == EEXIST && isRealFolder(path);
}

bool exists(const std::filesystem::path& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

namespace {

// The path without trailing "/": a trailing "/" would make lstat and unlink
// follow a link in the last component.
std::string lastComponentItself(const std::filesystem::path& path) {
    std::string text = path.native();
    // Keeps a lone "/"; for example "a/b//" becomes "a/b".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Unlinks what stands at `path` itself when its type passes `test`. True when
// nothing that passes is there afterwards.
bool unlinkWhen(const std::filesystem::path& path, bool (*test)(const struct stat&)) noexcept {
    try {
        const std::string itself = lastComponentItself(path);
        struct stat st {};
        // Nothing there, or something the test rejects, leaves nothing to remove.
        if (::lstat(itself.c_str(), &st) != 0 || !test(st))
            return true;
        // ENOENT means it vanished meanwhile, which counts the same.
        return ::unlink(itself.c_str()) == 0 || errno == ENOENT;
    } catch (...) {
        return false;
    }
}

} // namespace

bool isRealFolder(const std::filesystem::path& path) noexcept {
    try {
        struct stat st {};
        return ::lstat(lastComponentItself(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (...) {
        return false;
    }
}

bool removeLink(const std::filesystem::path& path) noexcept {
    return unlinkWhen(path, [](const struct stat& st) { return S_ISLNK(st.st_mode); });
}

bool makeWayForFile(const std::filesystem::path& path) noexcept {
    return unlinkWhen(path, [](const struct stat& st) {
        return S_ISLNK(st.st_mode) || (!S_ISDIR(st.st_mode) && st.st_size > 0);
    });
}

bool makeOwnFolder(const std::filesystem::path& path) noexcept {
    // The link goes first, or mkdir would meet EEXIST and createFolder would refuse the link.
    return removeLink(path) && createFolder(path);
}

std::vector<FolderEntry> listFolder(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return entries;
    // increment(ec) rather than ++, so a read error ends the walk instead of throwing.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        FolderEntry entry;
        entry.path = it->path();
        const auto status = it->symlink_status(ec);
        // An entry whose type cannot be read is skipped, not fatal.
        if (ec) {
            ec.clear();
            continue;
        }
        entry.isSymlink = std::filesystem::is_symlink(status);
        entry.isFolder = std::filesystem::is_directory(status);
        entries.push_back(std::move(entry));
    }
    // directory_iterator gives no set order; sorting by name fixes one.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.path.filename().native() < b.path.filename().native();
    });
    return entries;
}

} // namespace platform
