// Copies of stored data: an entry whose two sizes are equal, and a stored
// entry written as a stream without sizes. A stored entry proves its declared
// size by the CRC-32 of those bytes; without that proof its copy ends where the
// next entry's header or a central directory begins.

#include "salvage/Zip.h"

#include "salvage/ZipBounds.h"
#include "salvage/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace salvage;

namespace {

constexpr std::size_t kDescriptorSize = 16; // signature, CRC-32, two 32-bit sizes

} // namespace

// Copies the archive's bytes [from, to) to `out` (null: reads only), in chunks
// of the block buffer, adding them to `crc` when it is given. True when every
// byte was read and written; a short read or a failed write ends the copy.
bool Zip::CopyRange(platform::File* out, std::uint64_t from, std::uint64_t to,
                    unsigned char* buffer, std::uint32_t* crc) {
    if (from >= to)
        return true;
    if (!m_archive.seek(from))
        return false;
    while (from < to) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - from, kBlockSize));
        const std::size_t got = m_archive.read(buffer, chunk);
        if (crc)
            *crc = static_cast<std::uint32_t>(::crc32_z(*crc, buffer, got));
        if (got == 0 || (out && out->write(buffer, got) != got) || got != chunk)
            return false;
        from += chunk;
    }
    return true;
}

// Copies `size` bytes from `dataStart` and returns the end of the data when
// their CRC-32 equals `crc` (0 otherwise). When the declared bytes would run
// into another entry's header, a central directory or past the end of the
// archive, they are copied only when their CRC-32 matches (an embedded package
// stored whole, say); otherwise the bytes up to that point are.
std::uint64_t Zip::CopyStored(platform::File& out, std::uint64_t dataStart, std::uint64_t size,
                              std::uint32_t crc, const Bounds& bounds, unsigned char* buffer) {
    const std::uint64_t unproven = bounds.unprovenEnd();
    const bool fits = size <= bounds.length - dataStart;
    const std::uint64_t declaredEnd = fits ? dataStart + size : bounds.length;
    if (fits && declaredEnd <= unproven) {
        std::uint32_t sum = 0;
        const bool whole = CopyRange(&out, dataStart, declaredEnd, buffer, &sum);
        return whole && sum == crc ? declaredEnd : 0;
    }
    if (fits) {
        // Proved before anything is copied, at a cost that does not grow with
        // the size claimed: entries that each claim the rest of the archive
        // would otherwise cost time quadratic in its length.
        std::uint32_t sum = 0;
        if (RangeCrc(dataStart, declaredEnd, buffer, sum) && sum == crc) {
            CopyRange(&out, dataStart, declaredEnd, buffer, nullptr);
            return declaredEnd;
        }
    }
    CopyRange(&out, dataStart, std::max(dataStart, std::min(declaredEnd, unproven)), buffer,
              nullptr);
    return 0;
}

// A stored entry written as a stream without sizes: its bytes run up to the
// next entry's header, a central directory or the end of the archive; a data
// descriptor that ends them is left out. Proves nothing.
std::uint64_t Zip::CopyStreamedStored(platform::File& out, std::uint64_t dataStart,
                                      const Bounds& bounds, unsigned char* buffer) {
    std::uint64_t end = bounds.unprovenEnd();
    if (end <= dataStart)
        return 0;
    // The descriptor's signature within its last 16 bytes marks where the
    // data ended; at the end of the archive, so does the start of one.
    const bool atArchiveEnd = end == bounds.length;
    const std::uint64_t tailStart =
        std::max(dataStart, end - std::min<std::uint64_t>(end, kDescriptorSize));
    unsigned char tail[kDescriptorSize];
    const std::size_t tailSize = static_cast<std::size_t>(end - tailStart);
    if (m_archive.seek(tailStart) && m_archive.read(tail, tailSize) == tailSize) {
        for (std::size_t i = 0; i < tailSize; ++i) {
            const std::size_t compared = std::min<std::size_t>(4, tailSize - i);
            if ((compared == 4 || atArchiveEnd) &&
                std::memcmp(tail + i, "PK\x07\x08", compared) == 0) {
                end = tailStart + i;
                break;
            }
        }
    }
    CopyRange(&out, dataStart, end, buffer, nullptr);
    return 0;
}
