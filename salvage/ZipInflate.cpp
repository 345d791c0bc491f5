// Inflation of one entry: raw deflate data fed in 16 KB blocks (an entry under
// 16 KB whole) and drained through a 16 KB output block. After a data error the
// decoder starts again one byte after the start of the block that failed, and
// nothing is written until it has produced more than was written before.

#include "salvage/Zip.h"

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
    explicit OutputBuffer(platform::File& file) : m_file(file) { m_bytes.reserve(kCapacity); }
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // False once a write to the file has failed.
    bool write(const unsigned char* data, std::size_t count) {
        if (m_bytes.size() + count > kCapacity && !flush())
            return false;
        m_bytes.insert(m_bytes.end(), data, data + count);
        return true;
    }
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
};

} // namespace

// Inflates `compressedSize` bytes from the current position into `out`.
// Counters: `taken` is what was read from the archive for the entry (16 KB per
// block even when the read returns fewer, plus 1 per restart), `produced` the
// output counted for the end test, `written` the decoder's total output at the
// last write (kept across restarts). The entry ends at the stream end, when
// produced reaches the uncompressed size or taken the compressed size, when the
// decoder cannot be started or runs out of memory, or when a write fails.
void Zip::InflateData(platform::File& out, std::uint64_t compressedSize,
                      std::uint64_t uncompressedSize) {
    const std::uint64_t wholeBlocks = compressedSize / kInflateBlock;
    const std::uint64_t rest = compressedSize % kInflateBlock;
    if (wholeBlocks == 0 && rest == 0)
        return;
    // An entry under 16 KB is fed whole, with output space of its compressed size.
    const std::size_t blockSize = wholeBlocks > 0 ? kInflateBlock : static_cast<std::size_t>(rest);
    const uInt outputSpace = static_cast<uInt>(blockSize);

    std::vector<unsigned char> input(kInflateBlock);
    std::vector<unsigned char> output(kInflateBlock);
    OutputBuffer sink(out);
    RawDecoder decoder;
    if (!decoder.start())
        return;
    z_stream& zs = decoder.stream();

    std::uint64_t taken = 0;
    std::uint64_t produced = 0;
    std::uint64_t written = 0;
    bool ended = false;
    while (!ended) {
        const std::uint64_t blockStart = m_archive.position(); // P0
        const std::size_t got = m_archive.read(input.data(), blockSize);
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
                // failed call had filled its output.
                m_archive.seek(blockStart + 1);
                ++taken;
                if (!decoder.restart())
                    ended = true;
            } else if (result == Z_MEM_ERROR) {
                decoder.end();
                ended = true; // no further output can come
            } else if (result >= 0) {
                // Write rule: whatever the decoder's total output has gained
                // over `written` goes out from the start of the output block.
                if (zs.total_out > written) {
                    // The gain never exceeds what this call put into the block.
                    const std::size_t count = static_cast<std::size_t>(
                        std::min<uLong>(zs.total_out - written, outputSpace - zs.avail_out));
                    if (!sink.write(output.data(), count))
                        ended = true;
                    produced += outputSpace - zs.avail_out;
                    written = zs.total_out;
                }
                if (result == Z_STREAM_END)
                    ended = true;
            }
        }
        if (wholeBlocks == 0 || produced >= uncompressedSize || taken >= compressedSize)
            ended = true;
    }
}
