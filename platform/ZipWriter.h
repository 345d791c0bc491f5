#pragma once
// Writes a ZIP archive entry by entry (over minizip). Each entry's CRC and sizes go
// into its local header once the data is written, so no data descriptors follow the
// data. Names ending in an archive or compressed-file suffix (".Z", ".zip", ".zoo",
// ".arc", ".lzh", ".arj", ".gz", ".tgz", letter case aside) are stored, every other
// entry is deflated at level 8.
//
//   ZipArchiveHandle zip = CreateZipArchive(path);    // null when it cannot be created
//   AddFileToZipArchive("word\\document.xml", file, zip.get());
//   CloseZipArchive(std::move(zip));                  // central directory, end record
//
// A handle that goes out of scope unclosed is closed the same way.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

struct ZipArchive;
struct ZipArchiveDeleter {
    void operator()(ZipArchive* archive) const noexcept;
};
using ZipArchiveHandle = std::unique_ptr<ZipArchive, ZipArchiveDeleter>;

// Results of AddFileToZipArchive and CloseZipArchive.
inline constexpr int kZipOk = 0;
inline constexpr int kZipNoArchive = 1;      // null handle
inline constexpr int kZipBadName = 2;        // empty, too long, not UTF-8 or holding a zero byte
inline constexpr int kZipUnreadableFile = 3; // the source file cannot be opened or read
inline constexpr int kZipWriteFailed = 4;    // the archive could not be written

// Longest stored name in bytes.
inline constexpr std::size_t kZipMaxNameBytes = 517;

// Creates the archive file, replacing an existing file (a symbolic link at the path is
// not followed). Null when the file cannot be created.
ZipArchiveHandle CreateZipArchive(const std::filesystem::path& archivePath);

// Appends one entry holding the bytes of `sourceFile` under `storedName` (UTF-8; each
// backslash becomes "/"; a name that is not ASCII carries the UTF-8 name flag,
// general purpose bit 11). Nothing is written when the name is refused, the handle is
// null or the source cannot be opened, nor once a write to the archive has failed
// (kZipWriteFailed).
int AddFileToZipArchive(std::string_view storedName, const std::filesystem::path& sourceFile,
                        ZipArchive* archive);

// Writes the central directory and the end record (with the ZIP64 end records as
// well from 65,535 entries on), closes the file and releases the handle. kZipOk when
// the archive was written whole, kZipWriteFailed when not, kZipNoArchive for a null
// handle.
int CloseZipArchive(ZipArchiveHandle archive);

} // namespace platform
