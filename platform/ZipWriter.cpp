#include "platform/ZipWriter.h"

#include "platform/File.h"

#include <minizip/zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace platform {

struct ZipArchive {
    File file;            // the archive file, written through minizip's I/O callbacks
    bool ioError = false; // a short write or a failed seek
    zipFile zip = nullptr;
    std::vector<char> buffer;
};

namespace {

// minizip reaches the archive file through these callbacks; the opaque value is the
// ZipArchive, so the file is opened the way File opens files (never through a link).
voidpf ioOpen(voidpf opaque, const void* filename, int /*mode*/) {
    auto* archive = static_cast<ZipArchive*>(opaque);
    if (!archive->file.open(static_cast<const char*>(filename), File::Mode::CreateReadWrite))
        return nullptr;
    return &archive->file;
}

uLong ioRead(voidpf /*opaque*/, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(static_cast<File*>(stream)->read(buffer, size));
}

uLong ioWrite(voidpf opaque, voidpf stream, const void* buffer, uLong size) {
    const std::size_t count = static_cast<File*>(stream)->write(buffer, size);
    if (count != size)
        static_cast<ZipArchive*>(opaque)->ioError = true;
    return static_cast<uLong>(count);
}

ZPOS64_T ioTell(voidpf /*opaque*/, voidpf stream) {
    return static_cast<File*>(stream)->position();
}

long ioSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<File*>(stream);
    std::uint64_t target = offset;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += file->position();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += file->length();
    if (file->seek(target))
        return 0;
    static_cast<ZipArchive*>(opaque)->ioError = true;
    return -1;
}

int ioClose(voidpf /*opaque*/, voidpf stream) {
    static_cast<File*>(stream)->close();
    return 0;
}

int ioError(voidpf opaque, voidpf /*stream*/) {
    return static_cast<ZipArchive*>(opaque)->ioError ? 1 : 0;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The entry's time stamp: the source file's modification time in local time, no
// earlier and no later than the format can hold (1980 to 2107).
tm_zip entryTime(const std::filesystem::path& source) {
    tm_zip stamp{0, 0, 0, 1, 0, 1980};
    const tm_zip last{58, 59, 23, 31, 11, 2107};
    struct stat status {};
    if (::stat(source.c_str(), &status) != 0)
        return stamp;
    const std::time_t seconds = status.st_mtime;
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year + 1900 < 1980)
        return stamp;
    if (local.tm_year + 1900 > 2107)
        return last;
    stamp.tm_sec = static_cast<uInt>(local.tm_sec);
    stamp.tm_min = static_cast<uInt>(local.tm_min);
    stamp.tm_hour = static_cast<uInt>(local.tm_hour);
    stamp.tm_mday = static_cast<uInt>(local.tm_mday);
    stamp.tm_mon = static_cast<uInt>(local.tm_mon);
    stamp.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return stamp;
}

// Entries whose name ends in an archive or compressed-file suffix are stored: their
// data would hardly shrink.
bool IsStoredZipEntryName(std::string_view storedName) {
    static constexpr std::array<std::string_view, 8> kStoredSuffixes = {
        ".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    const std::size_t dot = storedName.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view suffix = storedName.substr(dot);
    return std::any_of(kStoredSuffixes.begin(), kStoredSuffixes.end(),
                       [&](std::string_view stored) { return equalsIgnoringCase(suffix, stored); });
}

constexpr std::size_t kReadChunk = 256 * 1024;
constexpr int kDeflateLevel = 8;

} // namespace

void ZipArchiveDeleter::operator()(ZipArchive* archive) const noexcept {
    std::unique_ptr<ZipArchive> owned(archive);
    if (owned && owned->zip)
        zipClose(owned->zip, nullptr);
}

ZipArchiveHandle CreateZipArchive(const std::filesystem::path& archivePath) {
    ZipArchiveHandle archive(std::make_unique<ZipArchive>().release());
    zlib_filefunc64_def io{};
    io.zopen64_file = ioOpen;
    io.zread_file = ioRead;
    io.zwrite_file = ioWrite;
    io.ztell64_file = ioTell;
    io.zseek64_file = ioSeek;
    io.zclose_file = ioClose;
    io.zerror_file = ioError;
    io.opaque = archive.get();
    archive->zip = zipOpen2_64(archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
    if (archive->zip == nullptr)
        return nullptr;
    return archive;
}

int AddFileToZipArchive(std::string_view storedName, const std::filesystem::path& sourceFile,
                        ZipArchive* archive) {
    if (archive == nullptr || archive->zip == nullptr)
        return kZipNoArchive;
    if (storedName.empty() || storedName.size() > kZipMaxNameBytes ||
        storedName.find('\0') != std::string_view::npos || !isValidUtf8(storedName))
        return kZipBadName;
    std::string name(storedName);
    std::replace(name.begin(), name.end(), '\\', '/');

    // Only regular files: a folder has no bytes and a pipe or device could block forever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(sourceFile, error))
        return kZipUnreadableFile;
    File source;
    if (!source.open(sourceFile, File::Mode::Read))
        return kZipUnreadableFile;
    const std::uint64_t expected = source.length();

    zip_fileinfo info{};
    info.tmz_date = entryTime(sourceFile);
    const bool stored = IsStoredZipEntryName(name);
    const int zip64 = expected >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip3_64(archive->zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                stored ? 0 : Z_DEFLATED, stored ? 0 : kDeflateLevel, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64) != ZIP_OK)
        return kZipWriteFailed;

    // The entry holds the bytes the file had when it was opened: a file that grows
    // meanwhile is not followed (nor could its size outgrow the entry's format).
    archive->buffer.resize(kReadChunk);
    std::uint64_t total = 0;
    int result = kZipOk;
    while (total < expected) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, expected - total));
        const std::size_t count = source.read(archive->buffer.data(), want);
        if (count == 0)
            break;
        total += count;
        if (zipWriteInFileInZip(archive->zip, archive->buffer.data(),
                                static_cast<unsigned>(count)) != ZIP_OK) {
            result = kZipWriteFailed;
            break;
        }
    }
    if (zipCloseFileInZip(archive->zip) != ZIP_OK || archive->ioError)
        result = kZipWriteFailed;
    if (result == kZipOk && total != expected)
        result = kZipUnreadableFile;
    return result;
}

int CloseZipArchive(ZipArchiveHandle archive) {
    if (!archive || archive->zip == nullptr)
        return kZipNoArchive;
    const int closed = zipClose(archive->zip, nullptr);
    archive->zip = nullptr;
    return closed == ZIP_OK && !archive->ioError ? kZipOk : kZipWriteFailed;
}

} // namespace platform
