#pragma once
// Deflating a large file on several threads (raw deflate, as a ZIP entry holds it):
// the bytes are cut into pieces of kDeflatePieceBytes, each piece is deflated on its
// own thread with the 32 KB before it as its dictionary and ends with a sync flush,
// the last one with the end of the stream, so that the pieces joined in order are one
// deflate stream that any inflater reads. It compresses within a few bytes a piece
// of what one stream does, and as fast as the threads allow.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::size_t kDeflatePieceBytes = 1u << 20;

// One piece of input and what it deflates to.
struct DeflatePiece {
    std::string_view dictionary; // the 32 KB (or fewer) of input before the piece
    std::string_view input;
    bool last = false;     // ends the stream
    std::string output;    // the deflated bytes
    std::uint32_t crc = 0; // CRC-32 of the input
    bool ok = false;
};

// Deflates every piece at `level`, side by side on up to `threads` threads. False when
// one could not be deflated (no memory).
bool DeflatePieces(std::vector<DeflatePiece>& pieces, int level, std::size_t threads);

} // namespace platform
