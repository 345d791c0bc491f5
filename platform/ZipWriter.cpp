#include "platform/ZipWriter.h"

#include "platform/File.h"
#include "platform/ParallelDeflate.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace platform {

struct ZipArchive {
    File file;            // the archive file, written through minizip's I/O callbacks
    bool ioError = false; // a short write or a failed seek
    zipFile zip = nullptr;
    std::uint64_t entries = 0; // entries written whole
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

// The file stays open: the end records may still need their ZIP64 form (see
// FinishArchive). It is closed when the archive is released.
int ioClose(voidpf /*opaque*/, voidpf /*stream*/) {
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

void put16(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put32(unsigned char* at, std::uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}
void put64(unsigned char* at, std::uint64_t value) {
    put32(at, static_cast<std::uint32_t>(value));
    put32(at + 4, static_cast<std::uint32_t>(value >> 32));
}
std::uint32_t get32(const unsigned char* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

constexpr std::uint32_t kEndRecordSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kZip64EndRecordBytes = 56;
constexpr std::size_t kZip64LocatorBytes = 20;

// The writer counts entries in 16 bits in the end record and adds the ZIP64 end
// records only for archives past 4 GB; an archive of 65,535 entries or more needs
// them as well (its end record says 0xFFFF, "see the ZIP64 record"). Puts the ZIP64
// end record and its locator before the end record when they are missing.
bool AddZip64EndRecords(File& file, std::uint64_t entries) {
    const std::uint64_t length = file.length();
    if (length < kEndRecordBytes)
        return false;
    const std::uint64_t endAt = length - kEndRecordBytes;
    unsigned char end[kEndRecordBytes];
    if (!file.seek(endAt) || file.read(end, sizeof end) != sizeof end ||
        get32(end) != kEndRecordSignature)
        return false;
    if (endAt >= kZip64LocatorBytes) {
        unsigned char locator[4];
        if (!file.seek(endAt - kZip64LocatorBytes) || file.read(locator, 4) != 4)
            return false;
        if (get32(locator) == kZip64LocatorSignature)
            return true; // the writer has put them there itself
    }
    const std::uint32_t centralSize = get32(end + 12);
    const std::uint32_t centralOffset = get32(end + 16);

    unsigned char tail[kZip64EndRecordBytes + kZip64LocatorBytes + kEndRecordBytes] = {};
    unsigned char* record = tail;
    put32(record, kZip64EndRecordSignature);
    put64(record + 4, kZip64EndRecordBytes - 12); // the size of what follows this field
    put16(record + 12, 45);                       // version made by: 4.5, ZIP64
    put16(record + 14, 45);                       // version needed to extract
    put64(record + 24, entries);                  // entries on this disk
    put64(record + 32, entries);                  // entries in all
    put64(record + 40, centralSize);
    put64(record + 48, centralOffset);
    unsigned char* locator = tail + kZip64EndRecordBytes;
    put32(locator, kZip64LocatorSignature);
    put64(locator + 8, endAt); // where the ZIP64 end record begins
    put32(locator + 16, 1);    // one disk
    unsigned char* endRecord = locator + kZip64LocatorBytes;
    std::copy(end, end + kEndRecordBytes, endRecord);
    put16(endRecord + 8, 0xFFFF);
    put16(endRecord + 10, 0xFFFF);
    return file.seek(endAt) && file.write(tail, sizeof tail) == sizeof tail;
}

// Writes the central directory and the end records and closes the file.
int FinishArchive(ZipArchive& archive) {
    const int closed = zipClose(archive.zip, nullptr);
    archive.zip = nullptr;
    bool whole = closed == ZIP_OK && !archive.ioError;
    if (whole && archive.entries >= 0xFFFF)
        whole = AddZip64EndRecords(archive.file, archive.entries);
    archive.file.close();
    return whole ? kZipOk : kZipWriteFailed;
}

constexpr std::size_t kReadChunk = 256 * 1024;
constexpr int kDeflateLevel = 8;
// minizip's own "version made by" (MS-DOS), as its shorter calls write it.
constexpr uLong kVersionMadeBy = 0;
// General purpose bit 11 (language encoding): the name is UTF-8.
constexpr uLong kUtf8NameFlag = 1u << 11;
// An entry with a UTF-8 name is "made by" Unix (ZIP 2.0), a regular file readable by
// all: Info-ZIP's tools read the name of an entry made by MS-DOS in the OEM code page
// whatever bit 11 says.
constexpr uLong kUnixVersionMadeBy = (3u << 8) | 20u;
constexpr uLong kUnixRegularFile = 0100644u << 16;

// Entries at least this large are deflated on several threads (ParallelDeflate.h).
constexpr std::uint64_t kParallelBytes = 2 * kDeflatePieceBytes;
constexpr std::size_t kWindowBytes = 32 * 1024;

// Reads up to `want` bytes into `into`; fewer only at the end of the file.
std::size_t ReadUpTo(File& source, char* into, std::size_t want) {
    std::size_t got = 0;
    while (got < want) {
        const std::size_t count = source.read(into + got, want - got);
        if (count == 0)
            break;
        got += count;
    }
    return got;
}

// Writes the deflated bytes of the file (`expected` bytes long) into the open raw
// entry, a few pieces at a time on as many threads; total and crc receive what was
// read. False when a piece could not be deflated or written.
bool WriteDeflatedPieces(ZipArchive& archive, File& source, std::uint64_t expected,
                         std::uint64_t& total, std::uint32_t& crc) {
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::string data; // the last 32 KB of what came before, then the pieces read now
    bool ended = false;
    while (!ended) {
        if (data.size() > kWindowBytes)
            data.erase(0, data.size() - kWindowBytes);
        const std::size_t dictionary = data.size();
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(threads * kDeflatePieceBytes, expected - total));
        try {
            data.resize(dictionary + want);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t got = ReadUpTo(source, data.data() + dictionary, want);
        data.resize(dictionary + got);
        total += got;
        ended = got < want || total == expected;
        const std::string_view bytes(data);
        std::vector<DeflatePiece> pieces;
        for (std::size_t at = dictionary; at < bytes.size() || pieces.empty();) {
            DeflatePiece piece;
            const std::size_t from = at >= kWindowBytes ? at - kWindowBytes : 0;
            piece.dictionary = bytes.substr(from, at - from);
            piece.input = bytes.substr(at, std::min(kDeflatePieceBytes, bytes.size() - at));
            at += piece.input.size();
            piece.last = ended && at >= bytes.size();
            const bool empty = piece.input.empty();
            pieces.push_back(std::move(piece));
            if (empty)
                break;
        }
        if (!DeflatePieces(pieces, kDeflateLevel, threads))
            return false;
        for (const DeflatePiece& piece : pieces) {
            crc = static_cast<std::uint32_t>(
                crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.input.size())));
            if (!piece.output.empty() &&
                zipWriteInFileInZip(archive.zip, piece.output.data(),
                                    static_cast<unsigned>(piece.output.size())) != ZIP_OK)
                return false;
        }
    }
    return true;
}

} // namespace

void ZipArchiveDeleter::operator()(ZipArchive* archive) const noexcept {
    std::unique_ptr<ZipArchive> owned(archive);
    if (owned && owned->zip)
        FinishArchive(*owned);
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
    // An archive that could not be written (a full disk) takes no further entry:
    // minizip would leak the record of every entry whose header it cannot write.
    if (archive->ioError)
        return kZipWriteFailed;
    if (storedName.empty() || storedName.size() > kZipMaxNameBytes ||
        storedName.find('\0') != std::string_view::npos || !isValidUtf8(storedName))
        return kZipBadName;
    std::string name(storedName);
    std::replace(name.begin(), name.end(), '\\', '/');

    // Only regular files: a folder has no bytes and a pipe or device could block forever.
    // A symbolic link is refused, not followed: it could lead anywhere.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(sourceFile, error)))
        return kZipUnreadableFile;
    File source;
    if (!source.open(sourceFile, File::Mode::ReadNoFollow))
        return kZipUnreadableFile;
    const std::uint64_t expected = source.length();

    zip_fileinfo info{};
    info.tmz_date = entryTime(sourceFile);
    const bool stored = IsStoredZipEntryName(name);
    const int zip64 = expected >= 0xFFFFFFFFu ? 1 : 0;
    // General purpose bit 11: the name is UTF-8. Set only where it says something, on
    // names that are not ASCII; ASCII reads the same in every code page.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const uLong flagBase = ascii ? 0 : kUtf8NameFlag;
    if (!ascii)
        info.external_fa = kUnixRegularFile;
    // A large entry is deflated here, on several threads, and handed over raw.
    const bool pieces = !stored && expected >= kParallelBytes;
    if (zipOpenNewFileInZip4_64(archive->zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                stored ? 0 : Z_DEFLATED, stored ? 0 : kDeflateLevel, pieces ? 1 : 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                ascii ? kVersionMadeBy : kUnixVersionMadeBy, flagBase,
                                zip64) != ZIP_OK)
        return kZipWriteFailed;

    // The entry holds the bytes the file had when it was opened: a file that grows
    // meanwhile is not followed (nor could its size outgrow the entry's format).
    std::uint64_t total = 0;
    int result = kZipOk;
    if (pieces) {
        std::uint32_t crc = 0;
        if (!WriteDeflatedPieces(*archive, source, expected, total, crc))
            result = kZipWriteFailed;
        if (zipCloseFileInZipRaw64(archive->zip, total, crc) != ZIP_OK || archive->ioError)
            result = kZipWriteFailed;
        else if (result == kZipOk)
            ++archive->entries;
        if (result == kZipOk && total != expected)
            result = kZipUnreadableFile;
        return result;
    }
    archive->buffer.resize(kReadChunk);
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
    else
        ++archive->entries;
    if (result == kZipOk && total != expected)
        result = kZipUnreadableFile;
    return result;
}

int CloseZipArchive(ZipArchiveHandle archive) {
    if (!archive || archive->zip == nullptr)
        return kZipNoArchive;
    return FinishArchive(*archive);
}

} // namespace platform
