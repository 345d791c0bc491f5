// The scan: searches the archive in 1 MB blocks for local-header signatures and
// records the offset of every header it accepts, up to the first central-directory
// header. The search works on the block in memory (memchr), yet records the same
// offsets and sends the same progress messages, in the same order, as a walk that
// tests every position in turn: a position A is reported after each local-header
// signature, and after any other step whenever A is a multiple of 10,000.

#include "salvage/Zip.h"

#include "salvage/ZipFormat.h"

#include <algorithm>
#include <new>

using namespace salvage;

// The scan of one call: the full blocks, then the rest of the archive from where
// the full blocks left the file to its end, so that the last possible header
// position is always searched. Running out of memory for the offset list ends
// the scan as if the archive ended there.
void Zip::ScanArchive(std::uint64_t length, unsigned char* block) {
    const std::uint64_t fullBlocks = length / kBlockSize;
    try {
        std::uint64_t blockCount = 0;
        while (blockCount < fullBlocks) {
            if (!IsRunning() || m_bCentralDirFound)
                return;
            if (!ScanFullBlock(length, block, blockCount))
                break;
        }
        if (!m_bCentralDirFound && IsRunning())
            ScanRest(length, block);
    } catch (const std::bad_alloc&) {
    }
}

void Zip::Record(std::uint64_t offset, std::uint64_t resume) {
    m_offsets.push_back(offset);
    m_resume.push_back(resume);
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
// Returns false when the block could not be read whole (the archive shrank):
// the file is left at the block's start for the search of the rest.
bool Zip::ScanFullBlock(std::uint64_t length, unsigned char* block, std::uint64_t& blockCount) {
    const std::uint64_t start = m_archive.position();
    if (m_archive.read(block, kBlockSize) != kBlockSize) {
        m_archive.seek(start);
        return false;
    }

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
            Record(start + q, start + q);
            m_bCentralDirFound = true;
            if (position % kReportStep == 0)
                SendPosition(position, length);
            continue;
        }

        const unsigned char* header = block + q;
        const bool valid = readS16(header + 4) >= 0 && readS16(header + 6) >= 0 &&
                           readS16(header + 28) >= 0 && readS16(header + 26) <= 1024;
        if (valid) {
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
            // The next position tested: here, or 30 bytes back when the next
            // block starts from it.
            const bool blockEnds = jumped || p >= kFullBlockLimit;
            Record(start + q, blockEnds ? position - kLocalHeaderSize : position);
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

// Searches the rest of the archive, from where the full blocks left the file (the
// start of the archive when there are none) to its end, in chunks of the block
// buffer that overlap by three bytes, so that the walk is that of one block
// holding all of it. Here every local-header signature is recorded without any
// test of its fields and the search moves 4 bytes on, through the entry's data.
void Zip::ScanRest(std::uint64_t length, unsigned char* block) {
    std::uint64_t start = m_archive.position();
    bool stopped = false;
    while (start < length) {
        if (!m_archive.seek(start))
            return;
        const std::size_t count = m_archive.read(block, kBlockSize);
        if (count < 4)
            return;
        const std::size_t limit = count - 3; // positions whose four bytes are here
        std::size_t p = 0;
        while (p < limit) {
            if (m_bCentralDirFound || !IsRunning())
                return;
            p = WalkToSignature(block, p, limit, start, length, stopped);
            if (stopped || p >= limit)
                break;
            if (signatureAt(block + p) == Signature::CentralHeader) {
                Record(start + p, start + p);
                m_bCentralDirFound = true;
                if ((start + p) % kReportStep == 0)
                    SendPosition(start + p, length);
                return;
            }
            Record(start + p, start + p + 4);
            p += 4;
            SendPosition(start + p, length);
        }
        if (stopped || start + count >= length)
            return;
        start += p;
    }
}

std::vector<std::uint64_t> Zip::FindSignatures(std::uint64_t from, std::uint64_t to,
                                               unsigned char* block) {
    std::vector<std::uint64_t> found;
    while (from < to && m_archive.seek(from)) {
        // The positions [from, to) are tested; the last one's four bytes may
        // lie up to three bytes past `to`.
        const std::uint64_t span = to - from;
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(span + 3, kBlockSize));
        const std::size_t count = m_archive.read(block, wanted);
        if (count < 4)
            break;
        const std::size_t limit =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - 3, span));
        std::size_t p = 0;
        while ((p = findSignature(block, p, limit)) < limit) {
            found.push_back(from + p);
            if (signatureAt(block + p) == Signature::CentralHeader)
                return found;
            p += 4;
        }
        if (count < wanted)
            break;
        from += p;
    }
    return found;
}
