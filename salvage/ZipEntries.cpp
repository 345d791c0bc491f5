// The extraction of one entry: re-reads its local header, works out its sizes
// (header, data descriptor or ZIP64 extra field), creates its folders and file
// below the output folder, and fills the file by a copy or by inflation.

#include "salvage/Zip.h"

#include "platform/Folders.h"
#include "salvage/EntryName.h"
#include "salvage/ZipBounds.h"
#include "salvage/ZipFormat.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

using namespace salvage;

namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kFlagDescriptor = 0x08; // CRC-32 and sizes follow the data

// The parts of an entry's path below the output folder, joined with "/".
std::string joinedPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty())
            path += '/';
        path += part;
    }
    return path;
}

// Notes, when the entry's file is done with, whether the file system ran out
// of room while it was made or written.
struct NoteNoSpace {
    const platform::File& file;
    bool& noSpace;
    ~NoteNoSpace() {
        if (file.full())
            noSpace = true;
    }
};

} // namespace

// Extracts the entry whose local header starts at `offset` and returns the end
// of the data it proved to be its own (0 when it proved nothing). The header is
// passed over when it cannot be read whole, lacks the local-header signature or
// has a name length outside 1 ... 1023; so is an entry whose sizes and CRC-32 are
// all 0 (a folder entry) and one whose name leaves nothing below the output
// folder. A read that comes back short ends the entry as if the archive ended
// there.
//
// The data is taken as far as it is there: an entry whose data runs to or past
// the end of the archive keeps what lies before the end. Its sizes decide how:
//   - a streamed entry (a data-descriptor flag, sizes 0 in the header, and no
//     descriptor to supply them) is inflated until its stream ends, or copied
//     up to where the next entry or the archive's end comes when it is stored;
//   - equal sizes are copied unchanged, unless the method says deflate and the
//     data inflates to exactly that size with the end of its stream;
//   - any other entry is inflated.
std::uint64_t Zip::ExtractEntry(std::uint64_t offset, std::optional<std::uint64_t> nextOffset,
                                const Bounds& bounds, const std::filesystem::path& outputFolder,
                                unsigned char* buffer) {
    const std::uint64_t length = bounds.length;
    unsigned char header[kLocalHeaderSize];
    if (!m_archive.seek(offset) || m_archive.read(header, sizeof header) != sizeof header)
        return 0;
    if (readU32(header) != kLocalHeaderSignature)
        return 0;
    const std::uint16_t nameLength = readU16(header + 26);
    if (nameLength < 1 || nameLength > 1023)
        return 0;

    const bool zip64 = readS16(header + 4) >= 45;
    const std::uint16_t method = readU16(header + 8);
    std::uint32_t crc = readU32(header + 14);
    std::uint64_t compressedSize = readU32(header + 18);
    std::uint64_t uncompressedSize = readU32(header + 22);
    const std::uint64_t afterHeader = offset + kLocalHeaderSize;
    // Any flag value of 8 or more (signed) says the sizes may follow the data.
    const bool sizesLater =
        readS16(header + 6) >= 8 && compressedSize == 0 && uncompressedSize == 0;

    // Data-descriptor rule: a next offset and at least 13 bytes after the
    // header; the descriptor's values are used only when its compressed size
    // does not exceed its uncompressed size.
    bool described = false;
    if (sizesLater && nextOffset && length >= afterHeader && length - afterHeader >= 13) {
        std::uint32_t dCrc = 0;
        std::uint64_t dCompressed = 0;
        std::uint64_t dUncompressed = 0;
        if (ReadDescriptor(*nextOffset, zip64, dCrc, dCompressed, dUncompressed) &&
            dCompressed <= dUncompressed) {
            crc = dCrc;
            compressedSize = dCompressed;
            uncompressedSize = dUncompressed;
            described = true;
        }
    }
    // Sizes that only the data itself can tell: an entry written as a stream
    // whose descriptor is missing, cannot be read or does not fit.
    const bool streamed = sizesLater && !described;
    if (!m_archive.seek(afterHeader))
        return 0;
    if (!streamed && compressedSize == 0 && uncompressedSize == 0 && crc == 0)
        return 0;

    // The name is the bytes up to the first zero byte, as UTF-8.
    char nameBytes[1023];
    if (m_archive.read(nameBytes, nameLength) != nameLength)
        return 0;
    const std::string_view rawName(
        nameBytes,
        static_cast<std::size_t>(std::find(nameBytes, nameBytes + nameLength, '\0') - nameBytes));
    std::filesystem::path outputPath;
    if (!MakeOutputPath(outputFolder, entryNameToUtf8(rawName), outputPath))
        return 0;

    // Extra field: a negative length counts as none. A ZIP64 entry whose extra
    // field starts with a whole ZIP64 record (id 1, at least 16 bytes of data)
    // takes both sizes from it.
    const std::int16_t extraLength = readS16(header + 28);
    if (extraLength >= 0) {
        const std::size_t extraCount =
            m_archive.read(buffer, static_cast<std::size_t>(extraLength));
        if (zip64 && extraCount >= 4 && readU16(buffer) == 1) {
            const std::size_t dataSize = readU16(buffer + 2);
            if (dataSize >= 16 && 4 + dataSize <= extraCount) {
                uncompressedSize = readU64(buffer + 4);
                compressedSize = readU64(buffer + 12);
            }
        }
    }

    // A link of that name goes first (as itself: never written through), and
    // so does the file of an earlier entry of the same name, which is cheaper
    // than truncating it. No entry is written past what its reader can use.
    platform::File out;
    NoteNoSpace note{out, m_bNoSpace};
    platform::makeWayForFile(outputPath);
    if (!out.open(outputPath, platform::File::Mode::CreateReadWrite))
        return 0;
    const bool document =
        m_pathParts.size() == 2 && m_pathParts[0] == "word" && m_pathParts[1] == "document.xml";
    out.setSizeLimit(document ? std::min(m_documentLimit, kMostEntryBytes) : kMostEntryBytes);
    // The file's record, not whole until the data written proves it.
    m_outcomes.push_back({joinedPath(m_pathParts), false});
    const std::uint64_t dataStart = m_archive.position();
    if (dataStart >= length)
        return 0; // no byte of its data is there: the file stays empty
    // A stored copy is whole when its CRC-32 proved it and the file got it all.
    auto storedCopy = [&](std::uint64_t end, std::uint64_t size) {
        m_outcomes.back().whole = end != 0 && out.length() == size;
        return end;
    };
    // A header that says its CRC-32 follows the data, and no descriptor that
    // gave one: the 0 there is no CRC-32 of the data.
    const bool crcKnown = described || (readU16(header + 6) & kFlagDescriptor) == 0 || crc != 0;
    // A stored entry written as a stream whose descriptor is not the one right
    // after its data (it stores a package, whose first header is the next
    // offset): the descriptor that follows its data and proves it gives the sizes.
    const bool descriptorFits = described && compressedSize == uncompressedSize &&
                                *nextOffset >= dataStart + 16 &&
                                compressedSize == *nextOffset - 16 - dataStart;
    if (sizesLater && method == kStored && !descriptorFits) {
        std::uint32_t provedCrc = 0;
        std::uint64_t provedSize = 0;
        if (FindProvingDescriptor(dataStart, buffer, provedCrc, provedSize))
            return storedCopy(CopyStored(out, dataStart, provedSize, provedCrc, bounds, buffer),
                              provedSize);
    }
    if (streamed) {
        if (method == kStored)
            return CopyStreamedStored(out, dataStart, bounds, buffer); // proves nothing
        if (bounds.dataEnd() <= dataStart)
            return 0;
        const std::uint64_t end =
            InflateData(out, dataStart, bounds.dataEnd() - dataStart, 0, false, bounds);
        m_outcomes.back().whole = m_inflated.clean && m_inflated.ended;
        return end;
    }
    if (compressedSize == uncompressedSize &&
        (method != kDeflated || !InflatesExactly(dataStart, compressedSize, bounds)))
        return storedCopy(CopyStored(out, dataStart, compressedSize, crc, bounds, buffer),
                          compressedSize);
    const std::uint64_t end =
        InflateData(out, dataStart, compressedSize, uncompressedSize, true, bounds);
    // The output's size and CRC-32 prove it whole, also when the entry ended at
    // its size before the decoder reached the stream's end; without a CRC-32
    // the stream's end has to.
    m_outcomes.back().whole = m_inflated.clean && m_inflated.bytes == uncompressedSize &&
                              (crcKnown ? m_inflated.crc == crc : m_inflated.ended);
    return end;
}

// Reads the data descriptor that ends at the next recorded offset: 16 bytes
// (signature, CRC-32, 32-bit sizes) for an ordinary entry; for a ZIP64 entry the
// 20 bytes of CRC-32 and two 64-bit sizes, which end the descriptor whether or
// not it starts with a signature. False when it cannot be read whole.
bool Zip::ReadDescriptor(std::uint64_t nextOffset, bool zip64, std::uint32_t& crc,
                         std::uint64_t& compressedSize, std::uint64_t& uncompressedSize) {
    unsigned char descriptor[20];
    const std::size_t size = zip64 ? 20 : 16;
    if (nextOffset < size || !m_archive.seek(nextOffset - size) ||
        m_archive.read(descriptor, size) != size)
        return false;
    if (zip64) {
        crc = readU32(descriptor);
        compressedSize = readU64(descriptor + 4);
        uncompressedSize = readU64(descriptor + 12);
    } else {
        crc = readU32(descriptor + 4);
        compressedSize = readU32(descriptor + 8);
        uncompressedSize = readU32(descriptor + 12);
    }
    return true;
}

namespace {

// Removes a regular file at path (never a folder or what a link points to). True
// when one was removed.
bool RemoveFile(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

} // namespace

// Forms the entry's output path below the output folder and creates its
// folders one level at a time (an existing folder is no error; a symbolic link
// in a folder's place is removed and a fresh folder made). A file that an
// earlier entry left where a folder level goes gives way when its name has no
// "." (a package names its parts with an extension and its folders without):
// a junk entry named like a folder ("word/media") does not cost the entries
// below that folder, while a junk entry named below a part ("_rels/.rels/a.xml")
// does not cost the part. False when the name leaves nothing below the output
// folder, or when a folder level is not a real folder afterwards (a part of that
// name, a link that could not be removed): nothing is ever created through a
// link.
bool Zip::MakeOutputPath(const std::filesystem::path& outputFolder, const std::string& name,
                         std::filesystem::path& outputPath) {
    m_pathParts = safeEntryPath(name);
    if (m_pathParts.empty())
        return false;
    outputPath = outputFolder;
    for (std::size_t i = 0; i + 1 < m_pathParts.size(); ++i) {
        outputPath /= m_pathParts[i];
        if (platform::makeOwnFolder(outputPath))
            continue;
        if (m_pathParts[i].find('.') == std::string::npos && RemoveFile(outputPath)) {
            m_removedFiles.insert(joinedPath({m_pathParts.begin(), m_pathParts.begin() + i + 1}));
            if (platform::makeOwnFolder(outputPath))
                continue;
        }
        // A file system without room (or inodes) for a folder ends the walk too.
        if (errno == ENOSPC || errno == EDQUOT)
            m_bNoSpace = true;
        return false;
    }
    outputPath /= m_pathParts.back();
    return true;
}
