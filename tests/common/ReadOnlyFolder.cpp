/*
 * Makes a folder unwritable for as long as a ReadOnlyFolder lives. As root it sets the inode's
 * immutable flag through ioctl; otherwise it removes the owner write bit. A probe file then
 * decides whether the folder really refuses writes. If the probe can still create a file, the
 * change is undone and active() reports false. The destructor calls undo(), which clears the
 * immutable flag only when it was set and always adds the owner write bit back.
 */
#include "tests/common/ReadOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <system_error>

namespace testutil {
namespace {

// True when a file can be made in the folder (and removes it again).
bool writable(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / ".write-probe";
    // O_EXCL makes the open fail when a file of that name already exists, so a leftover probe file
    // also reads as unwritable.
    const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so only the immutable bit changes and every other
    // attribute flag is kept.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
    // Root is not stopped by permission bits, so only the immutable flag keeps root from writing.
    if (::geteuid() == 0)
        m_immutable = setImmutable(m_folder, true);
    else {
        std::error_code ec;
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove, ec);
    }
    // The probe decides, whichever of the two ways was tried.
    m_active = !writable(m_folder);
    if (!m_active)
        undo();
}

ReadOnlyFolder::~ReadOnlyFolder() {
    undo();
}

void ReadOnlyFolder::undo() {
    if (m_immutable)
        setImmutable(m_folder, false);
    m_immutable = false;
    std::error_code ec;
    // The write bit is added back on both paths, even though the root path never removed it.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
}

} // namespace testutil
