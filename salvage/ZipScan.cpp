// The scan: searches the archive in 1 MB blocks for local-header signatures and
// records the offset of every header it accepts, up to the first central-directory
// header. The search works on the block in memory (memchr), yet records the same
// offsets and sends the same progress messages, in the same order, as a walk that
// tests every position in turn: a position A is reported after each local-header
// signature, and after any other step whenever A is a multiple of 10,000.

#include "salvage/Zip.h"

#include "salvage/ZipFormat.h"

#include <new>

using namespace salvage;

// The scan of one call: the full blocks, then the last block (the archive length
// modulo 1 MB) when the full blocks left it to search. Running out of memory for
// the offset list ends the scan as if the archive ended there.
void Zip::ScanArchive(std::uint64_t length, unsigned char* block) {
    const std::uint64_t fullBlocks = length / kBlockSize;
    const std::uint64_t lastSize = length % kBlockSize;
    try {
        std::uint64_t blockCount = 0;
        while (blockCount < fullBlocks) {
            if (!IsRunning() || m_bCentralDirFound)
                return;
            if (!ScanFullBlock(length, block, blockCount))
                return;
        }
        if (lastSize > 0 && !m_bCentralDirFound && IsRunning())
            ScanLastBlock(length, lastSize, block);
    } catch (const std::bad_alloc&) {
    }
}

// Steps one position at a time from `from` towards `limit` over positions that
// hold no signature, reporting start + p whenever it lands on a multiple of
// 10,000, and returns the position of the first signature, or `limit`. The
// running flag is read after every report (the only place this thread can have
// let it change since the last test); `stopped` tells the caller it was clear.
std::size_t Zip::WalkToSignature(const unsigned char* block, std::size_t from, std::size_t limit,
                                 std::uint64_t start, std::uint64_t length, bool& stopped) {
    std::size_t p = from;
    while (p < limit) {
        if (!IsRunning()) {
            stopped = true;
            return p;
        }
        // The next report falls on the first multiple of 10,000 after start + p.
        const std::uint64_t toReport = kReportStep - (start + p) % kReportStep;
        const std::size_t end =
            toReport < limit - p ? p + static_cast<std::size_t>(toReport) : limit;
        const std::size_t hit = findSignature(block, p, end);
        if (hit < end)
            return hit;
        p = end;
        if ((start + p) % kReportStep == 0)
            SendPosition(start + p, length);
    }
    return p;
}

// Searches one full block read from the current file position S. Signatures are
// tested below 1 MB - 30, so that a whole header lies in the block. A valid local
// header is recorded and the search goes on 30 bytes past the header plus the
// entry's compressed size (the name and extra field are not added); when that
// lies beyond the block, the block counter moves on by the megabytes jumped over.
// The next block starts 30 bytes before the position A where this one stopped.
// Returns false when the block could not be read whole: the scan ends there.
bool Zip::ScanFullBlock(std::uint64_t length, unsigned char* block, std::uint64_t& blockCount) {
    const std::uint64_t start = m_archive.position();
    if (m_archive.read(block, kBlockSize) != kBlockSize)
        return false;

    std::size_t p = 0;
    std::uint64_t position = start; // A
    bool jumped = false;
    bool stopped = false;
    while (p < kFullBlockLimit) {
        if (m_bCentralDirFound || jumped || !IsRunning())
            break;
        const std::size_t q = WalkToSignature(block, p, kFullBlockLimit, start, length, stopped);
        p = q;
        position = start + q;
        if (stopped || q >= kFullBlockLimit)
            break;

        if (signatureAt(block + q) == Signature::CentralHeader) {
            m_offsets.push_back(start + q);
            m_bCentralDirFound = true;
            if (position % kReportStep == 0)
                SendPosition(position, length);
            continue;
        }

        const unsigned char* header = block + q;
        const bool valid = readS16(header + 4) >= 0 && readS16(header + 6) >= 0 &&
                           readS16(header + 28) >= 0 && readS16(header + 26) <= 1024;
        if (valid) {
            m_offsets.push_back(start + q);
            const std::uint64_t end = q + std::uint64_t{readU32(header + 18)} + kLocalHeaderSize;
            if (end >= kBlockSize) {
                const std::uint64_t megabytes = end / kBlockSize;
                blockCount += megabytes - 1;
                jumped = true;
                position = start + megabytes * kBlockSize;
            } else {
                p = static_cast<std::size_t>(end);
                position = start + end;
            }
        } else {
            p += kLocalHeaderSize;
            position = start + p;
        }
        SendPosition(position, length);
    }

    if (position >= kLocalHeaderSize)
        m_archive.seek(position - kLocalHeaderSize);
    ++blockCount;
    return true;
}

// Searches the last block, which holds the archive length modulo 1 MB and is
// read from where the full blocks left the file (the start of the archive when
// there are none). Here every local-header signature is recorded without any
// test of its fields and the search moves 4 bytes on, through the entry's data.
// Only the bytes that the read returned are searched.
void Zip::ScanLastBlock(std::uint64_t length, std::uint64_t lastSize, unsigned char* block) {
    const std::uint64_t start = m_archive.position();
    const std::size_t count = m_archive.read(block, static_cast<std::size_t>(lastSize));
    if (count < 4)
        return;
    const std::size_t limit = count - 3; // positions up to count - 4 are tested

    std::size_t p = 0;
    bool stopped = false;
    while (p < limit) {
        if (m_bCentralDirFound || !IsRunning())
            return;
        p = WalkToSignature(block, p, limit, start, length, stopped);
        if (stopped || p >= limit)
            return;
        m_offsets.push_back(start + p);
        if (signatureAt(block + p) == Signature::CentralHeader) {
            m_bCentralDirFound = true;
            if ((start + p) % kReportStep == 0)
                SendPosition(start + p, length);
            return;
        }
        p += 4;
        SendPosition(start + p, length);
    }
}
