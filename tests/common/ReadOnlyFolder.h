#pragma once
// Makes a folder unwritable for the life of the object, also for a test that
// runs as root (as CI does): the immutable attribute when running as root,
// the write bits otherwise. Nothing can be created in the folder meanwhile.

#include <filesystem>

namespace testutil {

// Sets or clears the immutable attribute of a file or folder; false when the
// file system or the process's rights do not allow it.
bool setImmutable(const std::filesystem::path& path, bool on);

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the file system allows neither way: the test should skip.
    bool active() const { return m_active; }

private:
    void undo();

    std::filesystem::path m_folder;
    bool m_immutable = false;
    bool m_active = false;
};

} // namespace testutil
