#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

File::~File() {
    close();
}

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_sizeLimit(other.m_sizeLimit), m_bFull(other.m_bFull) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_sizeLimit = other.m_sizeLimit;
        m_bFull = other.m_bFull;
    }
    return *this;
}

namespace {

bool noRoom(int error) {
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

bool File::open(const std::filesystem::path& path, Mode mode) {
    close();
    m_sizeLimit = UINT64_MAX;
    m_bFull = false;
    // Non-blocking, so that a FIFO or a device in the file's place cannot
    // hold the open (a FIFO waits for a writer); only a regular file passes
    // the test below, and it is then switched back to blocking reads.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadNoFollow:
        flags |= O_RDONLY | O_NOFOLLOW;
        break;
    case Mode::CreateReadWrite:
        flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_bFull = noRoom(errno);
        return false;
    }
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool isRegularFile(const std::filesystem::path& path) noexcept {
    // A name that is no regular file now is not opened at all (opening a
    // device may do something); the open and its fstat then judge what is
    // really there, should it have been swapped meanwhile.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

void File::close() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::uint64_t File::length() const noexcept {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t File::position() const noexcept {
    if (m_fd < 0)
        return 0;
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

bool File::seek(std::uint64_t offset) noexcept {
    if (m_fd < 0 || offset > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::size_t File::read(void* buffer, std::size_t count) noexcept {
    if (m_fd < 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t File::write(const void* buffer, std::size_t count) noexcept {
    if (m_fd < 0)
        return 0;
    if (m_sizeLimit != UINT64_MAX) {
        const std::uint64_t at = position();
        count = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, at < m_sizeLimit ? m_sizeLimit - at : 0));
    }
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && noRoom(errno))
            m_bFull = true;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace platform
