#include "app/InstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::filesystem::path systemTempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && tmp[0] == '/') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

// Opens the lock file read-only, creating it if needed; never through a
// symbolic link. An existing file of another user is opened without O_CREAT,
// which a sticky, world-writable folder would refuse (protected_regular).
int openLockFile(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Readable by every user, whatever the umask, so all of them meet the lock.
            (void)::fchmod(fd, 0644);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // Someone created it between the two opens: open it again.
    }
    return -1;
}

} // namespace

CInstanceGuard::CInstanceGuard() : CInstanceGuard(systemTempFolder()) {}

CInstanceGuard::CInstanceGuard(const std::filesystem::path& lockFolder) {
    const int fd = openLockFile(lockFolder / LockFileName());
    if (fd < 0) {
        m_dwCreateError = errno ? static_cast<unsigned long>(errno) : EIO;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_dwCreateError =
            errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : static_cast<unsigned long>(errno);
        ::close(fd);
        return;
    }
    m_hMutex = fd;
}

CInstanceGuard::~CInstanceGuard() {
    if (m_hMutex >= 0) {
        ::close(m_hMutex); // closing the only descriptor releases the lock
        m_hMutex = -1;
    }
}

std::string CInstanceGuard::LockFileName() {
    std::string name = kInstanceName;
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '{' ||
                          c == '}';
        if (!keep)
            c = '_';
    }
    return name + ".lock";
}
