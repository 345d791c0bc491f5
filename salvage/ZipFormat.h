#pragma once
// The few pieces of the ZIP format that the salvage reads: signatures, the
// 30-byte local header, little-endian fields and the block sizes of the scan.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace salvage {

inline constexpr std::size_t kBlockSize = 1048576;  // one scan block, 1 MB
inline constexpr std::size_t kLocalHeaderSize = 30; // fixed part of a local header
inline constexpr std::size_t kFullBlockLimit = kBlockSize - kLocalHeaderSize; // 1,048,546
inline constexpr std::uint64_t kReportStep = 10000;                  // scan positions reported
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;   // "PK\3\4"
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50; // "PK\1\2"

inline std::uint16_t readU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// A 16-bit field read as a signed number, as the header tests do.
inline std::int16_t readS16(const unsigned char* p) {
    return static_cast<std::int16_t>(readU16(p));
}
inline std::uint32_t readU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t readU64(const unsigned char* p) {
    return static_cast<std::uint64_t>(readU32(p)) |
           (static_cast<std::uint64_t>(readU32(p + 4)) << 32);
}

enum class Signature { None, LocalHeader, CentralHeader };

// What the four bytes at p hold.
inline Signature signatureAt(const unsigned char* p) {
    if (p[0] != 'P' || p[1] != 'K')
        return Signature::None;
    if (p[2] == 3 && p[3] == 4)
        return Signature::LocalHeader;
    if (p[2] == 1 && p[3] == 2)
        return Signature::CentralHeader;
    return Signature::None;
}

// The first position q in [from, to) whose four bytes hold a local or
// central-directory header signature, or `to` when there is none. The caller
// guarantees that the buffer holds three bytes beyond to - 1.
inline std::size_t findSignature(const unsigned char* buffer, std::size_t from, std::size_t to) {
    std::size_t q = from;
    while (q < to) {
        const void* hit = std::memchr(buffer + q, 'P', to - q);
        if (!hit)
            return to;
        q = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - buffer);
        if (signatureAt(buffer + q) != Signature::None)
            return q;
        ++q;
    }
    return to;
}

} // namespace salvage
