#include "app/PrivateTempRoot.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Opens `path` as a folder without following a final symbolic link; -1 when it
// is a link, not a folder, or cannot be opened.
int openFolderNoFollow(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool isPrivateFolder(const std::string& path) {
    const int fd = openFolderNoFollow(path);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok =
        ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
    ::close(fd);
    return ok;
}

std::string withSlash(const std::string& path) {
    return path == "/" ? path : path + "/";
}

} // namespace

std::string PrivateTempRoot() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
        const std::string runtime = withoutTrailingSlashes(xdg);
        if (isPrivateFolder(runtime))
            return withSlash(runtime);
    }

    const char* tmp = std::getenv("TMPDIR");
    const std::string base = withoutTrailingSlashes(tmp && tmp[0] == '/' ? tmp : "/tmp");
    const std::string root = withSlash(base) + "quorvel-dotx-" + std::to_string(::geteuid());
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    const int fd = openFolderNoFollow(root);
    if (fd < 0)
        return {};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    // Our own folder with looser (or, after a strict umask, tighter) bits is set
    // right; a folder of another user is refused.
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? root + "/" : std::string();
}
