/*
 * Builds ZIP archives as little-endian byte strings, wraps zlib's raw deflate, raw inflate and
 * CRC-32, and assembles whole packages. buildPackage compresses each entry and writes its local
 * header, its data and, when asked, a data descriptor. It writes the central headers from each
 * entry's true sizes and CRC, even when the local header hides them. The offsets it records let
 * tests cut the archive at known points inside headers or data.
 */
#include "tests/salvage/ZipBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace ziptest {

// Low byte first: 0x1234 is written as 0x34, then 0x12.
void putU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void putU32(std::string& out, std::uint32_t value) {
    putU16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    putU16(out, static_cast<std::uint16_t>(value >> 16));
}

void putU64(std::string& out, std::uint64_t value) {
    putU32(out, static_cast<std::uint32_t>(value));
    putU32(out, static_cast<std::uint32_t>(value >> 32));
}

// Replaces exactly four bytes, so the string keeps its length when `at` + 4 is within it.
void setU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::string field;
    putU32(field, value);
    bytes.replace(at, 4, field);
}

std::uint32_t crc32Of(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflateRaw(std::string_view data, int level, bool final) {
    z_stream zs{};
    // Window bits of -15 select raw deflate: a 32 KiB window with no zlib header or Adler-32
    // trailer.
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The buffer is sized up front from deflateBound plus 16 spare bytes, so that one deflate call
    // can write all the output; total_out then trims it.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // A sync flush ends on a byte boundary without a final block, so success there is Z_OK and not
    // Z_STREAM_END.
    const int result = deflate(&zs, final ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (result != (final ? Z_STREAM_END : Z_OK))
        throw std::runtime_error("deflate");
    return out;
}

std::string inflateRaw(std::string_view data) {
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        throw std::runtime_error("inflateInit2");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char chunk[65536];
    // Each pass fills up to one 64 KiB chunk and keeps whatever it produced, including output made
    // before a data error.
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int result = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - zs.avail_out);
        // Stops at stream end or an error, or when inflate left room in the chunk, which means it
        // had no more input to use.
        if (result != Z_OK || zs.avail_out != 0)
            break;
    }
    inflateEnd(&zs);
    return out;
}

std::string localHeader(const LocalHeader& h) {
    std::string out;
    putU32(out, 0x04034B50);
    putU16(out, h.version);
    putU16(out, h.flags);
    putU16(out, h.method);
    // Zero time and date give the same bytes for the same entries.
    putU32(out, 0); // time and date
    putU32(out, h.crc);
    putU32(out, h.compressedSize);
    putU32(out, h.uncompressedSize);
    putU16(out, static_cast<std::uint16_t>(h.name.size()));
    putU16(out, static_cast<std::uint16_t>(h.extra.size()));
    return out + h.name + h.extra;
}

// Header id 1 and a data length of 16 bytes, then the uncompressed size before the compressed
// size.
std::string zip64Extra(std::uint64_t uncompressedSize, std::uint64_t compressedSize) {
    std::string out;
    putU16(out, 1);
    putU16(out, 16);
    putU64(out, uncompressedSize);
    putU64(out, compressedSize);
    return out;
}

namespace {

// Carries no extra field, so sizes and the local offset are always the 32-bit values from `h`.
std::string centralHeader(const LocalHeader& h, std::uint32_t localOffset) {
    std::string out;
    putU32(out, 0x02014B50);
    putU16(out, 20); // made by
    putU16(out, h.version);
    putU16(out, h.flags);
    putU16(out, h.method);
    putU32(out, 0);
    putU32(out, h.crc);
    putU32(out, h.compressedSize);
    putU32(out, h.uncompressedSize);
    putU16(out, static_cast<std::uint16_t>(h.name.size()));
    putU16(out, 0); // extra
    putU16(out, 0); // comment
    putU16(out, 0); // disk
    putU16(out, 0); // internal attributes
    putU32(out, 0); // external attributes
    putU32(out, localOffset);
    return out + h.name;
}

} // namespace

Package buildPackage(const std::vector<Entry>& entries) {
    Package package;
    std::string central;
    for (const Entry& entry : entries) {
        const std::string data =
            entry.storage == Storage::Deflated ? deflateRaw(entry.content) : entry.content;
        LocalHeader h;
        h.name = entry.name;
        h.method = entry.storage == Storage::Deflated ? 8 : 0;
        h.crc = crc32Of(entry.content);
        h.compressedSize = static_cast<std::uint32_t>(data.size());
        h.uncompressedSize = static_cast<std::uint32_t>(entry.content.size());
        // Only this copy takes the ZIP64 and descriptor changes; `h` keeps the real sizes and CRC
        // for the central header and the descriptor.
        LocalHeader local = h;
        if (entry.zip64) {
            local.version = 45;
            local.compressedSize = local.uncompressedSize = 0xFFFFFFFF;
            local.extra = zip64Extra(entry.content.size(), data.size());
        }
        if (entry.descriptor) {
            local.flags |= 8;
            local.crc = local.compressedSize = local.uncompressedSize = 0;
        }
        package.headerOffsets.push_back(package.bytes.size());
        central += centralHeader(h, static_cast<std::uint32_t>(package.bytes.size()));
        package.bytes += localHeader(local);
        package.dataOffsets.push_back(package.bytes.size());
        package.dataSizes.push_back(data.size());
        package.bytes += data;
        // The descriptor holds a signature and 32-bit sizes, even for a ZIP64 entry.
        if (entry.descriptor) {
            putU32(package.bytes, 0x08074B50);
            putU32(package.bytes, h.crc);
            putU32(package.bytes, h.compressedSize);
            putU32(package.bytes, h.uncompressedSize);
        }
    }
    package.centralOffset = package.bytes.size();
    package.bytes += central;
    // End record: disk numbers 0, the entry count twice, the directory's size and offset, and an
    // empty comment.
    putU32(package.bytes, 0x06054B50);
    putU16(package.bytes, 0);
    putU16(package.bytes, 0);
    putU16(package.bytes, static_cast<std::uint16_t>(entries.size()));
    putU16(package.bytes, static_cast<std::uint16_t>(entries.size()));
    putU32(package.bytes, static_cast<std::uint32_t>(central.size()));
    putU32(package.bytes, static_cast<std::uint32_t>(package.centralOffset));
    putU16(package.bytes, 0);
    return package;
}

} // namespace ziptest
