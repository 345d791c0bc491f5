#pragma once
// A file on disk, owned: opened by open(), closed by close() or the destructor.
// 64-bit offsets, no exceptions: read() and write() return the byte counts that
// really moved, so a short count means the end of the file or an error.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace platform {

class File {
public:
    enum class Mode {
        Read,            // existing file, read only
        ReadNoFollow,    // existing file, read only; a symbolic link in its place is refused
        CreateReadWrite, // created or truncated; never through a symbolic link
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // Opens the file; closes a file this object had open first. False on
    // failure, and for anything but a regular file (a folder, a FIFO, a
    // device), which is never waited for: the open does not block.
    bool open(const std::filesystem::path& path, Mode mode);
    void close() noexcept;
    bool isOpen() const noexcept { return m_fd >= 0; }

    // Length in bytes; 0 when closed or on error.
    std::uint64_t length() const noexcept;
    // Current position; 0 when closed.
    std::uint64_t position() const noexcept;
    // Moves to an absolute position; false on error (position unchanged then).
    bool seek(std::uint64_t offset) noexcept;
    // Reads up to `count` bytes; returns the number read (fewer at the end or on error).
    std::size_t read(void* buffer, std::size_t count) noexcept;
    // Writes `count` bytes; returns the number written (fewer only on error,
    // or where the size limit cuts the write short).
    std::size_t write(const void* buffer, std::size_t count) noexcept;

    // Caps the file's size for this object's writes: a write that would take
    // the file past `most` bytes writes the bytes up to there and comes back
    // short. No limit after open().
    void setSizeLimit(std::uint64_t most) noexcept { m_sizeLimit = most; }
    // True once an open() or write() of this object failed because the file
    // system (or the user's quota) had no room left; reset by open().
    bool full() const noexcept { return m_bFull; }

private:
    int m_fd = -1;
    std::uint64_t m_sizeLimit = UINT64_MAX;
    bool m_bFull = false;
};

// Whether `path` opens for reading as a regular file: the test of an input
// the user names. Opened without blocking and closed again, so a FIFO or a
// device there is refused at once; false too when it cannot be opened.
bool isRegularFile(const std::filesystem::path& path) noexcept;

} // namespace platform
