#include "document/DamageScan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docxml {

namespace {

// The length of the well-formed UTF-8 character at doc[i] (its first byte 0x80
// or above), or 0 when it is not one.
std::size_t Utf8Length(std::string_view doc, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return k < doc.size() ? static_cast<unsigned char>(doc[k]) : 0u;
    };
    const unsigned c = byte(i);
    std::size_t length;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else
        return 0;
    const unsigned second = byte(i + 1);
    if (second < low || second > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
    return length;
}

} // namespace

std::size_t FirstNonXmlByte(std::string_view doc, std::size_t from, std::size_t to) {
    const char* d = doc.data();
    std::size_t i = from;
    while (i < to) {
#if defined(__SSE2__)
        // Blocks of printable ASCII pass at once.
        const __m128i space = _mm_set1_epi8(0x1F);
        while (i + 16 <= to) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            // Bytes 0x80 and above are negative, so "greater than 0x1F" holds
            // exactly for 0x20..0x7F.
            if (_mm_movemask_epi8(_mm_cmpgt_epi8(block, space)) != 0xFFFF)
                break;
            i += 16;
        }
        if (i >= to)
            break;
#endif
        const auto c = static_cast<unsigned char>(d[i]);
        if (c >= 0x20 && c < 0x80) {
            ++i;
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r')
                return i;
            ++i;
        } else {
            const std::size_t length = Utf8Length(doc, i);
            if (length == 0)
                return i;
            i += length;
        }
    }
    return to;
}

} // namespace docxml
