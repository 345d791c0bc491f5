// Data descriptors that prove themselves. A stored entry written as a stream
// (sizes 0 in its header, a descriptor after its data) takes its sizes from the
// 16 bytes before the next recorded offset; when it holds a stored package of
// its own, that offset is the inner package's first header and those bytes are
// no descriptor. Its own descriptor is then the one that follows its data: a
// descriptor signature whose two sizes both equal its distance from the data
// start, and whose CRC-32 is that of the bytes before it.

#include "salvage/Zip.h"

#include "salvage/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace salvage;

namespace {

constexpr std::size_t kDescriptorSize = 16; // signature, CRC-32, two 32-bit sizes
// Descriptors kept in the index at most: 16 bytes each, so the index stays
// small whatever the archive holds.
constexpr std::size_t kMostDescriptors = 131072;

} // namespace

// Indexes every descriptor of the archive whose two sizes are equal by the
// data start they imply (its position minus its size), once per call.
void Zip::IndexDescriptors(unsigned char* block) {
    if (m_bDescriptorsIndexed)
        return;
    m_bDescriptorsIndexed = true;
    const std::uint64_t length = m_archive.length();
    std::uint64_t from = 0;
    while (from < length && m_descriptors.size() < kMostDescriptors && m_archive.seek(from)) {
        const std::size_t count = m_archive.read(block, kBlockSize);
        if (count < kDescriptorSize)
            break;
        const std::size_t limit = count - kDescriptorSize + 1; // whole descriptors only
        for (std::size_t p = 0; p < limit && m_descriptors.size() < kMostDescriptors; ++p) {
            const void* hit = std::memchr(block + p, 'P', limit - p);
            if (!hit)
                break;
            p = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - block);
            if (std::memcmp(block + p, "PK\x07\x08", 4) != 0)
                continue;
            const std::uint64_t size = readU32(block + p + 8);
            const std::uint64_t at = from + p;
            if (size == readU32(block + p + 12) && size <= at)
                m_descriptors.emplace_back(at - size, at);
        }
        if (count < kBlockSize)
            break;
        from += limit;
    }
    std::sort(m_descriptors.begin(), m_descriptors.end());
}

// Finds the descriptor that proves the stored data starting at `dataStart`:
// true with its CRC-32 and size when one follows the data.
bool Zip::FindProvingDescriptor(std::uint64_t dataStart, unsigned char* block, std::uint32_t& crc,
                                std::uint64_t& size) {
    IndexDescriptors(block);
    auto it = std::lower_bound(m_descriptors.begin(), m_descriptors.end(),
                               std::pair<std::uint64_t, std::uint64_t>{dataStart, 0});
    for (; it != m_descriptors.end() && it->first == dataStart; ++it) {
        unsigned char descriptor[kDescriptorSize];
        if (!m_archive.seek(it->second) ||
            m_archive.read(descriptor, sizeof descriptor) != sizeof descriptor)
            continue;
        std::uint32_t sum = 0;
        if (CopyRange(nullptr, dataStart, it->second, block, &sum) &&
            sum == readU32(descriptor + 4)) {
            crc = sum;
            size = it->second - dataStart;
            return true;
        }
    }
    return false;
}
