#pragma once
// A small memory-backed file system mounted at a folder for the life of the
// object, so that a test can fill it. Mounting needs root: where it fails,
// mounted() is false and the test skips.

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace testutil {

class SmallTmpfs {
public:
    // Mounts a tmpfs of `kilobytes` at `folder` (made when missing), mode
    // 0700, with room for `inodes` files and folders (0: the default).
    SmallTmpfs(const std::filesystem::path& folder, unsigned kilobytes, unsigned inodes = 0)
        : m_folder(folder) {
        std::filesystem::create_directories(folder);
        std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
        if (inodes > 0)
            options += ",nr_inodes=" + std::to_string(inodes);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
};

} // namespace testutil
