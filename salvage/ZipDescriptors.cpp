// Data descriptors that prove themselves, and CRC-32s of any range of the
// archive at a cost that does not grow with the range.
//
// A stored entry written as a stream (sizes 0 in its header, a descriptor after
// its data) takes its sizes from the 16 bytes before the next recorded offset;
// when it holds a stored package of its own, that offset is the inner
// package's first header and those bytes are no descriptor. Its own descriptor
// is then the one that follows its data: a descriptor signature whose two
// sizes both equal its distance from the data start, and whose CRC-32 is that
// of the bytes before it.
//
// A hostile archive may hold thousands of such candidates for one entry, or
// thousands of entries whose candidates lie far behind their data; computing
// each candidate's CRC-32 from the data start would cost time quadratic in the
// archive's size. So one pass over the archive, made the first time a proof is
// wanted, keeps the CRC-32 of every 4 KB prefix of the archive and of the
// prefix before every candidate. The CRC-32 of the bytes [a, b) follows from
// those of the prefixes before a and b: CRC-32 is linear, so
// crc(prefix b) = crc(prefix a) shifted over b - a zero bytes, xor crc([a, b)),
// and zlib's crc32_combine does the shift in time logarithmic in b - a.

#include "salvage/Zip.h"

#include "salvage/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace salvage;

namespace {

constexpr std::size_t kDescriptorSize = 16; // signature, CRC-32, two 32-bit sizes
// Candidates kept in the index at most: 24 bytes each, so the index stays
// small whatever the archive holds.
constexpr std::size_t kMostDescriptors = 131072;
// The distance between two kept prefix CRC-32s: a range's CRC-32 reads at
// most twice this many bytes.
constexpr std::uint64_t kCrcStep = 4096;

// The CRC-32 of the bytes [a, b) from the CRC-32s of the prefixes before a and b.
std::uint32_t crcBetween(std::uint32_t prefixA, std::uint32_t prefixB, std::uint64_t distance) {
    return prefixB ^
           static_cast<std::uint32_t>(crc32_combine(prefixA, 0, static_cast<z_off_t>(distance)));
}

} // namespace

// Reads the archive once: the CRC-32 of every kCrcStep-long prefix, and every
// descriptor whose two sizes are equal, indexed by the data start they imply
// (its position minus its size) with its CRC-32 field and the CRC-32 of the
// archive before it. Done once per call; a read that fails ends the pass, and
// positions after it have no prefix CRC-32.
void Zip::IndexArchive(unsigned char* block) {
    if (m_bArchiveIndexed)
        return;
    m_bArchiveIndexed = true;
    m_prefixCrcs.assign(1, 0);
    const std::uint64_t length = m_archive.length();
    std::uint32_t running = 0; // the CRC-32 of the archive's bytes [0, done)
    std::uint64_t done = 0;
    // Takes the bytes up to `to` into the running CRC-32; `block` holds the
    // archive from `blockStart`.
    auto advance = [&](std::uint64_t blockStart, std::uint64_t to) {
        while (done < to) {
            const std::uint64_t next = std::min(to, (done / kCrcStep + 1) * kCrcStep);
            running = static_cast<std::uint32_t>(
                ::crc32_z(running, block + (done - blockStart), next - done));
            done = next;
            if (done % kCrcStep == 0)
                m_prefixCrcs.push_back(running);
        }
    };
    std::uint64_t from = 0;
    while (from < length && m_archive.seek(from)) {
        const std::size_t count = m_archive.read(block, kBlockSize);
        if (count == 0)
            break;
        const bool last = count < kBlockSize;
        // Descriptors that lie whole in the block; the next block starts with
        // the bytes of one that does not.
        const std::size_t limit = count >= kDescriptorSize ? count - kDescriptorSize + 1 : 0;
        for (std::size_t p = 0; p < limit && m_descriptors.size() < kMostDescriptors; ++p) {
            const void* hit = std::memchr(block + p, 'P', limit - p);
            if (!hit)
                break;
            p = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - block);
            if (std::memcmp(block + p, "PK\x07\x08", 4) != 0)
                continue;
            const std::uint64_t size = readU32(block + p + 8);
            const std::uint64_t at = from + p;
            if (size != readU32(block + p + 12) || size > at)
                continue;
            advance(from, at);
            m_descriptors.push_back({at - size, at, running, readU32(block + p + 4)});
        }
        advance(from, last ? from + count : from + limit);
        if (last)
            break;
        from += limit;
    }
    m_crcEnd = done;
    std::sort(m_descriptors.begin(), m_descriptors.end(),
              [](const Candidate& a, const Candidate& b) {
                  return a.dataStart != b.dataStart ? a.dataStart < b.dataStart : a.at < b.at;
              });
}

// The CRC-32 of the archive's first `at` bytes: a kept prefix and at most
// kCrcStep - 1 bytes read after it. False when the pass did not reach `at`.
bool Zip::PrefixCrc(std::uint64_t at, std::uint32_t& crc) {
    if (at > m_crcEnd)
        return false;
    const std::uint64_t kept = at / kCrcStep;
    if (kept >= m_prefixCrcs.size())
        return false;
    crc = m_prefixCrcs[kept];
    const std::uint64_t from = kept * kCrcStep;
    if (from == at)
        return true;
    unsigned char bytes[kCrcStep];
    const std::size_t count = static_cast<std::size_t>(at - from);
    if (!m_archive.seek(from) || m_archive.read(bytes, count) != count)
        return false;
    crc = static_cast<std::uint32_t>(::crc32_z(crc, bytes, count));
    return true;
}

bool Zip::RangeCrc(std::uint64_t from, std::uint64_t to, unsigned char* block, std::uint32_t& crc) {
    IndexArchive(block);
    std::uint32_t before = 0;
    std::uint32_t through = 0;
    if (from > to || !PrefixCrc(from, before) || !PrefixCrc(to, through))
        return false;
    crc = crcBetween(before, through, to - from);
    return true;
}

// Finds the descriptor that proves the stored data starting at `dataStart`:
// true with its CRC-32 and size when one follows the data. The nearest one
// that proves it wins. Each candidate costs the same, however far it lies.
bool Zip::FindProvingDescriptor(std::uint64_t dataStart, unsigned char* block, std::uint32_t& crc,
                                std::uint64_t& size) {
    IndexArchive(block);
    auto it = std::lower_bound(m_descriptors.begin(), m_descriptors.end(), dataStart,
                               [](const Candidate& candidate, std::uint64_t start) {
                                   return candidate.dataStart < start;
                               });
    std::uint32_t before = 0;
    if (it == m_descriptors.end() || it->dataStart != dataStart || !PrefixCrc(dataStart, before))
        return false;
    for (; it != m_descriptors.end() && it->dataStart == dataStart; ++it) {
        const std::uint32_t sum = crcBetween(before, it->prefixCrc, it->at - dataStart);
        if (sum == it->crc) {
            crc = sum;
            size = it->at - dataStart;
            return true;
        }
    }
    return false;
}
