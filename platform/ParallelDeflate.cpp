/*
 * Compresses each piece separately as a raw deflate stream primed with its dictionary, in a single
 * deflate call into a buffer sized by deflateBound. Each piece ends with a sync flush, or the last
 * one with the stream's end. DeflatePieces deals the pieces round-robin over helper threads and
 * the calling thread, and succeeds only when every piece is ok.
 */
#include "platform/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace platform {
namespace {

void Deflate(DeflatePiece& piece, int level) noexcept {
    // Cleared first, so every early return leaves the piece failed.
    piece.ok = false;
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    bool ok = true;
    if (!piece.dictionary.empty())
        ok = deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(piece.dictionary.data()),
                                  static_cast<uInt>(piece.dictionary.size())) == Z_OK;
    try {
        // Room for the worst case, the flush's empty block and some to spare.
        piece.output.resize(deflateBound(&stream, static_cast<uLong>(piece.input.size())) + 64);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(piece.input.data()));
        stream.avail_in = static_cast<uInt>(piece.input.size());
        stream.next_out = reinterpret_cast<Bytef*>(piece.output.data());
        stream.avail_out = static_cast<uInt>(piece.output.size());
        const int result = deflate(&stream, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
        // Room left in avail_out shows the flush fitted; with none, output may still be pending.
        ok = stream.avail_in == 0 && stream.avail_out > 0 &&
             (piece.last ? result == Z_STREAM_END : result == Z_OK);
        piece.output.resize(stream.total_out);
    }
    deflateEnd(&stream);
    // Of the input only, not the dictionary, so that the pieces' CRCs can be chained in order.
    piece.crc =
        static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(piece.input.data()),
                                         static_cast<uInt>(piece.input.size())));
    piece.ok = ok;
}

} // namespace

bool DeflatePieces(std::vector<DeflatePiece>& pieces, int level, std::size_t threads) {
    // For example, 4 threads for 3 pieces become 3, and no pieces still give 1.
    threads = std::max<std::size_t>(1, std::min(threads, pieces.size()));
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&pieces, level, t, threads] {
                for (std::size_t i = t; i < pieces.size(); i += threads)
                    Deflate(pieces[i], level);
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: this one does the rest
        }
    }
    // For example, with threads 4 and only helpers 1 and 2 started, started is 3. This thread then
    // takes every i with i%4 of 0 or 3, covering the missing helper's share.
    const std::size_t started = helpers.size() + 1;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (i % threads == 0 || i % threads >= started)
            Deflate(pieces[i], level);
    // Joined before all_of reads ok; the helpers hold pieces by reference.
    for (std::thread& helper : helpers)
        helper.join();
    return std::all_of(pieces.begin(), pieces.end(),
                       [](const DeflatePiece& piece) { return piece.ok; });
}

} // namespace platform
