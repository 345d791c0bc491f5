// Inflation of one entry: raw deflate data fed in 16 KB blocks (an entry under
// 16 KB whole) and drained through a 16 KB output block. After a data error the
// decoder starts again one byte after the start of the block that failed, and
// nothing is written until it has produced more than was written before.

#include "salvage/Zip.h"

#include "salvage/ZipBounds.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kInflateBlock = 16384;

// A raw-deflate decoder (no zlib header or trailer, 32 KB window) that can be
// ended and started again on the input its previous run left.
class RawDecoder {
public:
    RawDecoder() = default;
    ~RawDecoder() { end(); }
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    bool start() {
        end();
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        m_live = inflateInit2(&m_stream, -15) == Z_OK;
        return m_live;
    }
    // Ends the decoder and starts a fresh one on the input that remains.
    bool restart() {
        Bytef* input = m_stream.next_in;
        const uInt available = m_stream.avail_in;
        if (!start())
            return false;
        m_stream.next_in = input;
        m_stream.avail_in = available;
        return true;
    }
    void end() {
        if (m_live)
            inflateEnd(&m_stream);
        m_live = false;
    }
    bool live() const { return m_live; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_live = false;
};

// Collects the entry's output and hands it to the file in large writes: the
// decoder drains 16 KB at a time, which would cost one system call each.
class OutputBuffer {
public:
    // Grows with the output: an entry of a few bytes costs no 256 KB buffer.
    explicit OutputBuffer(platform::File& file) : m_file(file) {}
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // False once a write to the file has failed.
    bool write(const unsigned char* data, std::size_t count) {
        if (m_bytes.size() + count > kCapacity && !flush())
            return false;
        m_bytes.insert(m_bytes.end(), data, data + count);
        m_crc = static_cast<std::uint32_t>(::crc32_z(m_crc, data, count));
        m_count += count;
        return true;
    }
    // The count and the CRC-32 of the bytes taken so far.
    std::uint64_t count() const { return m_count; }
    std::uint32_t crc() const { return m_crc; }
    bool flush() {
        const bool ok = m_ok && m_file.write(m_bytes.data(), m_bytes.size()) == m_bytes.size();
        m_bytes.clear();
        m_ok = ok;
        return ok;
    }

private:
    static constexpr std::size_t kCapacity = 256 * 1024;
    platform::File& m_file;
    std::vector<unsigned char> m_bytes;
    bool m_ok = true;
    std::uint64_t m_count = 0;
    std::uint32_t m_crc = 0;
};

// The most that deflate can make of one byte of input: a 258-byte match in as
// little as two bits, bounded by the format at 1,032 to 1.
constexpr std::uint64_t kMostPerInputByte = 1032;

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

} // namespace

// Inflates the entry whose data starts at `dataStart` into `out` and returns
// the end of the data its deflate stream used, when the stream ended (0
// otherwise).
//
// Counters: `taken` is what was read from the archive for the entry (a whole
// block per block even when the read returns fewer, plus 1 per restart),
// `produced` the output counted for the end test, `written` the decoder's total
// output at the last write (kept across restarts). The entry ends at the stream
// end, when produced reaches the uncompressed size (a known one) or taken the
// compressed size (or the bytes there are, when fewer), when no byte is left to
// read, when the decoder cannot be started or runs out of memory, or when a
// write fails.
//
// Bounds: input is never read at or past bounds.dataEnd(), and a decoder is
// started again after a data error only before bounds.unprovenEnd(). The file
// never receives more than the uncompressed size when that is known and not 0,
// and never more than deflate's own limit for the bytes the entry can read.
std::uint64_t Zip::InflateData(platform::File& out, std::uint64_t dataStart,
                               std::uint64_t compressedSize, std::uint64_t uncompressedSize,
                               bool sizeKnown, const Bounds& bounds) {
    m_inflated = {};
    const std::uint64_t wholeBlocks = compressedSize / kInflateBlock;
    const std::uint64_t rest = compressedSize % kInflateBlock;
    const std::uint64_t inputEnd = bounds.dataEnd();
    const std::uint64_t restartEnd = bounds.unprovenEnd();
    if ((wholeBlocks == 0 && rest == 0) || dataStart >= inputEnd || !m_archive.seek(dataStart))
        return 0;
    // An entry under 16 KB is fed whole, with output space of its compressed size.
    const std::size_t blockSize = wholeBlocks > 0 ? kInflateBlock : static_cast<std::size_t>(rest);
    const uInt outputSpace = static_cast<uInt>(blockSize);
    // Reading ends at the compressed size, or at the bytes that are there when
    // fewer are: a size that claims more than the archive holds would
    // otherwise keep a damaged entry's decoder starting again byte by byte.
    const std::uint64_t takenLimit = std::min(compressedSize, inputEnd - dataStart);
    const std::uint64_t limit = sizeKnown && uncompressedSize > 0
                                    ? uncompressedSize
                                    : saturatingProduct(inputEnd - dataStart, kMostPerInputByte);

    std::vector<unsigned char> input(kInflateBlock);
    std::vector<unsigned char> output(kInflateBlock);
    OutputBuffer sink(out);
    RawDecoder decoder;
    if (!decoder.start())
        return 0;
    z_stream& zs = decoder.stream();

    std::uint64_t taken = 0;
    std::uint64_t produced = 0;
    std::uint64_t written = 0;
    std::uint64_t toFile = 0; // bytes handed to the file
    std::uint64_t proof = 0;
    bool ended = false;
    bool clean = true; // no data error, no cut at the limit, no failed write
    bool streamEnded = false;
    while (!ended) {
        const std::uint64_t blockStart = m_archive.position(); // P0
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(blockSize, inputEnd - std::min(inputEnd, blockStart)));
        const std::size_t got = wanted > 0 ? m_archive.read(input.data(), wanted) : 0;
        if (got == 0)
            break; // nothing of the entry is left in the archive
        taken += blockSize;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(got);

        bool filled = true;
        while (filled && !ended && decoder.live()) {
            zs.next_out = output.data();
            zs.avail_out = outputSpace;
            const int result = inflate(&zs, Z_NO_FLUSH);
            filled = zs.avail_out == 0;
            if (result == Z_DATA_ERROR) {
                // Start again one byte after the start of this block; a fresh
                // decoder goes on with this block's remaining input while the
                // failed call had filled its output. Not on another entry's
                // header or a central directory.
                clean = false;
                if (blockStart + 1 >= restartEnd || !m_archive.seek(blockStart + 1)) {
                    ended = true;
                    break;
                }
                ++taken;
                if (!decoder.restart())
                    ended = true;
            } else if (result == Z_MEM_ERROR) {
                clean = false;
                decoder.end();
                ended = true; // no further output can come
            } else if (result >= 0) {
                // Write rule: whatever the decoder's total output has gained
                // over `written` goes out from the start of the output block.
                if (zs.total_out > written) {
                    // The gain never exceeds what this call put into the block.
                    std::uint64_t count =
                        std::min<uLong>(zs.total_out - written, outputSpace - zs.avail_out);
                    if (count > limit - toFile) {
                        count = limit - toFile;
                        clean = false;
                    }
                    if (!sink.write(output.data(), static_cast<std::size_t>(count))) {
                        clean = false;
                        ended = true;
                    }
                    toFile += count;
                    produced += outputSpace - zs.avail_out;
                    written = zs.total_out;
                    if (toFile >= limit)
                        ended = true;
                }
                if (result == Z_STREAM_END) {
                    proof = blockStart + static_cast<std::uint64_t>(zs.next_in - input.data());
                    ended = true;
                    streamEnded = true;
                }
            }
        }
        if (wholeBlocks == 0 || (sizeKnown && produced >= uncompressedSize) || taken >= takenLimit)
            ended = true;
    }
    const bool flushed = sink.flush();
    m_inflated = {streamEnded, clean && flushed, sink.count(), sink.crc()};
    return proof;
}

// True when the `size` bytes at `dataStart` are a deflate stream that ends
// and inflates to exactly `size` bytes. The output is counted, not kept.
bool Zip::InflatesExactly(std::uint64_t dataStart, std::uint64_t size, const Bounds& bounds) {
    const std::uint64_t end = std::min(
        bounds.dataEnd(), size <= bounds.length - dataStart ? dataStart + size : bounds.length);
    if (dataStart >= end || !m_archive.seek(dataStart))
        return false;
    std::vector<unsigned char> input(kInflateBlock);
    std::vector<unsigned char> output(kInflateBlock);
    RawDecoder decoder;
    if (!decoder.start())
        return false;
    z_stream& zs = decoder.stream();
    std::uint64_t position = dataStart;
    while (position < end) {
        const std::size_t got = m_archive.read(
            input.data(),
            static_cast<std::size_t>(std::min<std::uint64_t>(kInflateBlock, end - position)));
        if (got == 0)
            return false;
        position += got;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = output.data();
            zs.avail_out = kInflateBlock;
            const int result = inflate(&zs, Z_NO_FLUSH);
            if (zs.total_out > size)
                return false;
            if (result == Z_STREAM_END)
                return zs.total_out == size;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
        } while (zs.avail_out == 0);
    }
    return false;
}
