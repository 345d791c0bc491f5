// The entry extraction: re-reads the local header at every recorded offset,
// works out the entry's sizes (header, data descriptor or ZIP64 extra field),
// creates its folders and file below the output folder, and fills the file: a
// copy when the compressed and uncompressed sizes are equal, else inflation.
// Nothing is checked against the CRC-32, and the compression method is not read.

#include "salvage/Zip.h"

#include "platform/Folders.h"
#include "salvage/EntryName.h"
#include "salvage/ZipFormat.h"

#include <algorithm>
#include <string_view>
#include <system_error>

using namespace salvage;

namespace {

// True when `path` is a folder itself, not a symbolic link to one.
bool isRealFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() ==
           std::filesystem::file_type::directory;
}

} // namespace

// Walks the recorded offsets in order, reporting (i / n) x 1000 before offset i.
// The running flag is read between entries only: an entry is always finished.
void Zip::ExtractEntries(const std::filesystem::path& outputFolder, std::uint64_t length,
                         unsigned char* buffer) {
    SendMessage(WM_PROGRESS_SETPOS, 0, 0);
    const std::size_t count = m_offsets.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsRunning())
            return;
        SendPosition(i, count);
        ExtractEntry(i, outputFolder, length, buffer);
    }
}

// Extracts the entry whose local header was recorded as offset number `index`.
// An offset is passed over when its header cannot be read whole, lacks the
// local-header signature (the central-directory offset at the end of the list)
// or has a name length outside 1 ... 1023; an entry whose sizes and CRC-32 are
// all 0 (a folder entry) and one whose name leaves nothing below the output
// folder are passed over too. A read that comes back short ends the entry as if
// the archive ended there.
void Zip::ExtractEntry(std::size_t index, const std::filesystem::path& outputFolder,
                       std::uint64_t length, unsigned char* buffer) {
    const std::uint64_t offset = m_offsets[index];
    unsigned char header[kLocalHeaderSize];
    if (!m_archive.seek(offset) || m_archive.read(header, sizeof header) != sizeof header)
        return;
    if (readU32(header) != kLocalHeaderSignature)
        return;
    const std::uint16_t nameLength = readU16(header + 26);
    if (nameLength < 1 || nameLength > 1023)
        return;

    const bool zip64 = readS16(header + 4) >= 45;
    std::uint32_t crc = readU32(header + 14);
    std::uint64_t compressedSize = readU32(header + 18);
    std::uint64_t uncompressedSize = readU32(header + 22);
    const std::uint64_t afterHeader = offset + kLocalHeaderSize;

    // Data-descriptor rule: any flag value of 8 or more (signed), a next offset
    // and at least 13 bytes after the header; the descriptor's values are used
    // only for a header whose sizes are both 0, and only when its compressed
    // size does not exceed its uncompressed size.
    if (readS16(header + 6) >= 8 && index + 1 < m_offsets.size() && length >= afterHeader &&
        length - afterHeader >= 13 && compressedSize == 0 && uncompressedSize == 0) {
        std::uint32_t dCrc = 0;
        std::uint64_t dCompressed = 0;
        std::uint64_t dUncompressed = 0;
        if (ReadDescriptor(m_offsets[index + 1], zip64, dCrc, dCompressed, dUncompressed) &&
            dCompressed <= dUncompressed) {
            crc = dCrc;
            compressedSize = dCompressed;
            uncompressedSize = dUncompressed;
        }
    }
    if (!m_archive.seek(afterHeader))
        return;
    if (compressedSize == 0 && uncompressedSize == 0 && crc == 0)
        return;

    // The name is the bytes up to the first zero byte, kept as they are.
    char nameBytes[1023];
    if (m_archive.read(nameBytes, nameLength) != nameLength)
        return;
    const std::string name(nameBytes, std::find(nameBytes, nameBytes + nameLength, '\0'));
    std::filesystem::path outputPath;
    if (!MakeOutputPath(outputFolder, name, outputPath))
        return;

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

    platform::File out;
    if (!out.open(outputPath, platform::File::Mode::CreateReadWrite))
        return;
    // The data is taken only when it ends before the end of the archive.
    const std::uint64_t dataStart = m_archive.position();
    if (dataStart >= length || compressedSize >= length - dataStart)
        return;
    if (compressedSize == uncompressedSize)
        CopyData(out, compressedSize, buffer);
    else
        InflateData(out, compressedSize, uncompressedSize);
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

// Forms the entry's output path below the output folder and creates its
// folders one level at a time (an existing folder is no error). False when the
// name leaves nothing below the output folder, or when a folder level is not a
// real folder afterwards (a file or a symbolic link of that name): nothing is
// ever created through a link.
bool Zip::MakeOutputPath(const std::filesystem::path& outputFolder, const std::string& name,
                         std::filesystem::path& outputPath) {
    m_pathParts = safeEntryPath(name);
    if (m_pathParts.empty())
        return false;
    outputPath = outputFolder;
    for (std::size_t i = 0; i + 1 < m_pathParts.size(); ++i) {
        outputPath /= m_pathParts[i];
        platform::createFolder(outputPath);
        if (!isRealFolder(outputPath))
            return false;
    }
    outputPath /= m_pathParts.back();
    return true;
}

// Copies a stored entry's bytes from the current position in 1 MB chunks. A
// short read or a failed write ends the copy.
void Zip::CopyData(platform::File& out, std::uint64_t size, unsigned char* buffer) {
    while (size > 0) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize));
        const std::size_t got = m_archive.read(buffer, chunk);
        if (got == 0 || out.write(buffer, got) != got || got != chunk)
            return;
        size -= chunk;
    }
}
