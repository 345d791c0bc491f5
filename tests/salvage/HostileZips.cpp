/*
 * Builds the hostile archives declared in HostileZips.h from ZipBuilder's local headers, raw
 * deflate output and hand-written data descriptors. streamedStored and putDescriptor are shared by
 * the builders, and kFalseCrc marks every checksum meant not to match. Each builder only appends
 * local headers, data and descriptors, so none of the archives it returns has a central directory.
 */
#include "tests/salvage/HostileZips.h"

#include "tests/salvage/ZipBuilder.h"

#include <cstdint>
#include <random>
#include <vector>

namespace ziptest {

namespace {

// Given to the descriptors and headers whose claimed sizes must be turned down by their checksum.
constexpr std::uint32_t kFalseCrc = 0x5A5A5A5A;

LocalHeader streamedStored(const std::string& name) {
    LocalHeader header;
    // Bit 3 moves the CRC-32 and the sizes into a descriptor after the data, and method 0 stores
    // the data as it is.
    header.flags = 8;
    header.method = 0;
    header.name = name;
    return header;
}

// Appends a 16-byte descriptor: its signature, the CRC-32 and two equal sizes, as a stored entry
// has.
void putDescriptor(std::string& out, std::uint32_t crc, std::uint32_t size) {
    out += "PK\x07\x08";
    putU32(out, crc);
    putU32(out, size);
    putU32(out, size);
}

} // namespace

// Each descriptor claims exactly the bytes before it. With count 2 they sit at data offsets 0 and
// 16 and claim 0 and 16 bytes. The proving one then sits at 32 and claims 32 bytes, with the
// CRC-32 of those 32 bytes.
std::string manyDescriptors(std::size_t count, bool lastProves) {
    std::string bytes = localHeader(streamedStored("word/document.xml"));
    const std::size_t dataStart = bytes.size();
    bytes.reserve(dataStart + (count + 1) * 16);
    for (std::size_t i = 0; i < count; ++i)
        putDescriptor(bytes, kFalseCrc, static_cast<std::uint32_t>(bytes.size() - dataStart));
    if (lastProves) {
        const std::uint32_t crc = crc32Of(std::string_view(bytes).substr(dataStart));
        putDescriptor(bytes, crc, static_cast<std::uint32_t>(bytes.size() - dataStart));
    }
    return bytes;
}

std::string descriptorsFarFromEntries(std::size_t count) {
    std::string bytes;
    std::vector<std::size_t> dataStarts;
    for (std::size_t i = 0; i < count; ++i) {
        bytes += localHeader(streamedStored("a"));
        dataStarts.push_back(bytes.size());
    }
    for (const std::size_t start : dataStarts)
        putDescriptor(bytes, kFalseCrc, static_cast<std::uint32_t>(bytes.size() - start));
    return bytes;
}

// total is fixed before the loop, so with count 3 and header size h the three entries claim 2h, h
// and 0 bytes, each reaching the archive's end.
std::string overlappingStored(std::size_t count) {
    const std::size_t headerSize = localHeader(streamedStored("a")).size();
    const std::size_t total = count * headerSize;
    std::string bytes;
    bytes.reserve(total);
    for (std::size_t i = 0; i < count; ++i) {
        LocalHeader header;
        header.method = 0;
        header.name = "a";
        header.crc = kFalseCrc;
        const std::size_t dataStart = bytes.size() + headerSize;
        header.compressedSize = header.uncompressedSize =
            static_cast<std::uint32_t>(total - dataStart);
        bytes += localHeader(header);
    }
    return bytes;
}

std::string manyStreamedHeaders(std::size_t count) {
    LocalHeader header = streamedStored("a");
    header.method = 8;
    const std::string data = deflateRaw("some text that the stream holds", 6, false);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += localHeader(header) + data;
    return bytes;
}

std::string undecodableEntry(std::size_t size) {
    LocalHeader header;
    header.name = "word/document.xml";
    header.crc = kFalseCrc;
    header.compressedSize = static_cast<std::uint32_t>(size);
    header.uncompressedSize = 0xFFFFFFFFu;
    std::string bytes = localHeader(header);
    // A fixed seed gives the same bytes on every run.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(rng()));
    return bytes;
}

} // namespace ziptest
