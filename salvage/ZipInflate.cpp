// Inflation of one entry: raw deflate data fed in 16 KB blocks (an entry under
// 16 KB whole) and drained through a 16 KB output block. After a data error what
// the failed call decoded is written, the decoder starts again one byte after
// the start of the block that failed, and nothing more is written until it has
// produced more than was written before. A back-reference to before the
// entry's first byte (a flipped bit early in the data makes one) reads zeros,
// and the decoding goes on.

#include "salvage/Zip.h"

#include "salvage/ZipBounds.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kInflateBlock = 16384;

// Deflate's largest window: no back-reference reaches further.
constexpr uInt kWindow = 32768;
const Bytef kZeroWindow[kWindow] = {};

// A raw-deflate decoder (no zlib header or trailer, 32 KB window) that can be
// ended and started again on the input its previous run left. Started with a
// zero window, it decodes a back-reference to before its first byte as zeros;
// a sound stream never makes one, so its output stays the same.
class RawDecoder {
public:
    explicit RawDecoder(bool zeroWindow = false) : m_zeroWindow(zeroWindow) {}
    ~RawDecoder() { end(); }
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    bool start() {
        end();
        m_stream.zalloc = Z_NULL;
        m_stream.zfree = Z_NULL;
        m_stream.opaque = Z_NULL;
        m_live = inflateInit2(&m_stream, -15) == Z_OK;
        if (m_live && m_zeroWindow && inflateSetDictionary(&m_stream, kZeroWindow, kWindow) != Z_OK)
            end();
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
    bool m_zeroWindow;
};

// True when the decoder's data error is a back-reference to before its first byte.
bool ReachedBeforeStart(const z_stream& stream) {
    return stream.msg != nullptr && std::strcmp(stream.msg, "invalid distance too far back") == 0;
}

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
        const std::size_t skipped =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, m_skip));
        m_skip -= skipped;
        data += skipped;
        count -= skipped;
        if (m_bytes.size() + count > kCapacity && !flush())
            return false;
        m_bytes.insert(m_bytes.end(), data, data + count);
        m_crc = static_cast<std::uint32_t>(::crc32_z(m_crc, data, count));
        m_count += count;
        return true;
    }
    // The next `count` bytes are dropped: the file has them already.
    void skip(std::uint64_t count) { m_skip = count; }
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
    std::uint64_t m_skip = 0;
};

// The most that deflate can make of one byte of input: a 258-byte match in as
// little as two bits, bounded by the format at 1,032 to 1.
constexpr std::uint64_t kMostPerInputByte = 1032;

std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// Where one entry's data lies and how far its inflation may go.
struct InflatePlan {
    std::uint64_t dataStart;
    std::uint64_t inputEnd;   // no input is read at or past it
    std::uint64_t restartEnd; // no decoder is started again at or past it
    std::size_t blockSize;    // input block; also the output space of a call
    bool wholeBlocks;         // 16 KB blocks, not one block of the whole entry
    std::uint64_t takenLimit; // the entry ends once this much is taken
    std::uint64_t sizeToEnd;  // ... or this much is produced (UINT64_MAX: no such end)
    std::uint64_t limit;      // the most bytes the file receives
};

// What one decoding of the entry gave.
struct InflatePass {
    std::uint64_t proof = 0; // the end of the data its stream used, when it ended
    bool clean = true;       // no data error, no cut at the limit, no failed write
    bool streamEnded = false;
    // Decoders without a zero window only: a back-reference to before a
    // decoder's first byte ended the pass at once, before that call's output.
    bool reachedBeforeStart = false;
};

// Decodes the entry from its first byte into `sink`, every decoder started
// with a zero window when `zeroWindow` is set.
//
// Counters: `taken` is what was read from the archive for the entry (a whole
// block per block even when the read returns fewer, plus 1 per restart),
// `produced` the output counted for the end test, `written` the decoder's total
// output at the last write (kept across restarts).
InflatePass DecodeEntry(platform::File& archive, const InflatePlan& plan, bool zeroWindow,
                        OutputBuffer& sink) {
    InflatePass pass;
    const uInt outputSpace = static_cast<uInt>(plan.blockSize);
    std::vector<unsigned char> input(plan.blockSize);
    std::vector<unsigned char> output(plan.blockSize);
    RawDecoder decoder(zeroWindow);
    if (!archive.seek(plan.dataStart) || !decoder.start()) {
        pass.clean = false;
        return pass;
    }
    z_stream& zs = decoder.stream();

    std::uint64_t taken = 0;
    std::uint64_t produced = 0;
    std::uint64_t written = 0;
    std::uint64_t toFile = 0; // bytes handed to the file
    bool ended = false;
    // Write rule: whatever the decoder's total output has gained over
    // `written` goes out from the start of the output block.
    auto writeGain = [&] {
        if (zs.total_out <= written)
            return;
        // The gain never exceeds what this call put into the block.
        std::uint64_t count = std::min<uLong>(zs.total_out - written, outputSpace - zs.avail_out);
        if (count > plan.limit - toFile) {
            count = plan.limit - toFile;
            pass.clean = false;
        }
        if (!sink.write(output.data(), static_cast<std::size_t>(count))) {
            pass.clean = false;
            ended = true;
        }
        toFile += count;
        produced += outputSpace - zs.avail_out;
        written = zs.total_out;
        if (toFile >= plan.limit)
            ended = true;
    };
    while (!ended) {
        const std::uint64_t blockStart = archive.position(); // P0
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(
            plan.blockSize, plan.inputEnd - std::min(plan.inputEnd, blockStart)));
        const std::size_t got = wanted > 0 ? archive.read(input.data(), wanted) : 0;
        if (got == 0)
            break; // nothing of the entry is left in the archive
        taken += plan.blockSize;
        zs.next_in = input.data();
        zs.avail_in = static_cast<uInt>(got);

        bool filled = true;
        while (filled && !ended && decoder.live()) {
            zs.next_out = output.data();
            zs.avail_out = outputSpace;
            const int result = inflate(&zs, Z_NO_FLUSH);
            filled = zs.avail_out == 0;
            if (result == Z_DATA_ERROR) {
                pass.clean = false;
                if (!zeroWindow && ReachedBeforeStart(zs)) {
                    pass.reachedBeforeStart = true;
                    return pass;
                }
                // What this call decoded before the error goes to the file.
                // Then start again one byte after the start of this block; a
                // fresh decoder goes on with this block's remaining input while
                // the failed call had filled its output. Not on another entry's
                // header or a central directory.
                writeGain();
                if (ended || blockStart + 1 >= plan.restartEnd || !archive.seek(blockStart + 1)) {
                    ended = true;
                    break;
                }
                ++taken;
                if (!decoder.restart())
                    ended = true;
            } else if (result == Z_MEM_ERROR) {
                pass.clean = false;
                decoder.end();
                ended = true; // no further output can come
            } else if (result >= 0) {
                writeGain();
                if (result == Z_STREAM_END) {
                    pass.proof = blockStart + static_cast<std::uint64_t>(zs.next_in - input.data());
                    ended = true;
                    pass.streamEnded = true;
                }
            }
        }
        if (!plan.wholeBlocks || produced >= plan.sizeToEnd || taken >= plan.takenLimit)
            ended = true;
    }
    return pass;
}

} // namespace

// Inflates the entry whose data starts at `dataStart` into `out` and returns
// the end of the data its deflate stream used, when the stream ended (0
// otherwise).
//
// The entry ends at the stream end, when the output counted for the end test
// reaches the uncompressed size (a known one) or the bytes taken the
// compressed size (or the bytes there are, when fewer), when no byte is left
// to read, when the decoder cannot be started or runs out of memory, or when a
// write fails.
//
// The entry is decoded without a window first; when a decoder meets a
// back-reference to before its first byte, the entry is decoded again from its
// first byte with every decoder started on a window of zeros. The two give the
// same bytes up to that reference, so the file keeps what it has and takes
// the rest. Such an entry is never clean, whatever its size or CRC-32 say.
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
    if ((wholeBlocks == 0 && rest == 0) || dataStart >= inputEnd)
        return 0;
    InflatePlan plan{};
    plan.dataStart = dataStart;
    plan.inputEnd = inputEnd;
    plan.restartEnd = bounds.unprovenEnd();
    // An entry under 16 KB is fed whole, with output space of its compressed size.
    plan.blockSize = wholeBlocks > 0 ? kInflateBlock : static_cast<std::size_t>(rest);
    plan.wholeBlocks = wholeBlocks > 0;
    // Reading ends at the compressed size, or at the bytes that are there when
    // fewer are: a size that claims more than the archive holds would
    // otherwise keep a damaged entry's decoder starting again byte by byte.
    plan.takenLimit = std::min(compressedSize, inputEnd - dataStart);
    plan.sizeToEnd = sizeKnown ? uncompressedSize : UINT64_MAX;
    plan.limit = sizeKnown && uncompressedSize > 0
                     ? uncompressedSize
                     : saturatingProduct(inputEnd - dataStart, kMostPerInputByte);

    OutputBuffer sink(out);
    InflatePass pass = DecodeEntry(m_archive, plan, false, sink);
    if (pass.reachedBeforeStart) {
        sink.skip(sink.count());
        pass = DecodeEntry(m_archive, plan, true, sink);
        pass.clean = false;
    }
    const bool flushed = sink.flush();
    m_inflated = {pass.streamEnded, pass.clean && flushed, sink.count(), sink.crc()};
    return pass.proof;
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
