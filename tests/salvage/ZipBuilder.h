#pragma once
// Builds ZIP archives in memory for the salvage's tests, benchmark and fuzz
// seeds: raw deflate through zlib, local headers written field by field, and
// whole packages with a central directory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

void putU16(std::string& out, std::uint16_t value);
void putU32(std::string& out, std::uint32_t value);
void putU64(std::string& out, std::uint64_t value);
// Overwrites four bytes at `at` with a little-endian value.
void setU32(std::string& bytes, std::size_t at, std::uint32_t value);

std::uint32_t crc32Of(std::string_view data);
// Raw deflate data (no zlib header or trailer), as ZIP entries hold it. When
// `final` is false the stream is only flushed, so it has no end.
std::string deflateRaw(std::string_view data, int level = 6, bool final = true);
// Everything zlib's raw inflate makes of `data`, however much output it needs.
std::string inflateRaw(std::string_view data);

// The fields of one local file header; the sizes and CRC are written as given.
struct LocalHeader {
    std::uint16_t version = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 8;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::string name;
    std::string extra;
};
// The 30-byte header followed by its name and extra field.
std::string localHeader(const LocalHeader& header);
// A ZIP64 extended-information record (id 1) with both 64-bit sizes.
std::string zip64Extra(std::uint64_t uncompressedSize, std::uint64_t compressedSize);

enum class Storage { Deflated, Stored };

struct Entry {
    std::string name;
    std::string content;
    Storage storage = Storage::Deflated;
    bool descriptor = false; // sizes and CRC 0 in the header, in a descriptor after the data
    bool zip64 = false;      // version 45, sizes 0xFFFFFFFF, both sizes in a ZIP64 record
};

struct Package {
    std::string bytes;
    std::vector<std::uint64_t> headerOffsets; // one per entry
    std::vector<std::uint64_t> dataOffsets;   // where each entry's data begins
    std::vector<std::uint64_t> dataSizes;     // and how long it is
    std::uint64_t centralOffset = 0;          // the first central-directory header
};

// A well-formed package: each entry's local header and data in order, then the
// central directory and its end record.
Package buildPackage(const std::vector<Entry>& entries);

} // namespace ziptest
