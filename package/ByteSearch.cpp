// The needle is found by its least common pair of adjacent bytes (upper-case
// letters and digits are rarer in markup than lower-case letters, and those rarer
// than ":", "<", "=" or blanks): sixteen positions at a time are tested for that
// pair, and only where it stands is the whole needle compared.

#include "package/ByteSearch.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docxml {
namespace {

int Commonness(char c) {
    if (c >= 'A' && c <= 'Z')
        return 0;
    if (c >= '0' && c <= '9')
        return 1;
    if (c >= 'a' && c <= 'z')
        return 2;
    return 4;
}

// The position in the needle of the pair that it is looked for by.
std::size_t AnchorOf(std::string_view needle) {
    std::size_t best = 0;
    int bestScore = 1 << 20;
    for (std::size_t i = 0; i + 1 < needle.size(); ++i) {
        const int score = Commonness(needle[i]) + Commonness(needle[i + 1]);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

bool NeedleAt(std::string_view bytes, std::string_view needle, std::size_t pairAt,
              std::size_t anchor) {
    if (pairAt < anchor)
        return false;
    const std::size_t start = pairAt - anchor;
    return start + needle.size() <= bytes.size() &&
           std::memcmp(bytes.data() + start, needle.data(), needle.size()) == 0;
}

} // namespace

bool HoldsBytes(std::string_view bytes, std::string_view needle) {
    if (needle.empty() || needle.size() > bytes.size())
        return false;
    if (needle.size() == 1)
        return std::memchr(bytes.data(), needle[0], bytes.size()) != nullptr;
    const std::size_t anchor = AnchorOf(needle);
    const char a = needle[anchor];
    const char b = needle[anchor + 1];
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    for (; i + 17 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (NeedleAt(bytes, needle, at, anchor))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + 1 < size; ++i)
        if (data[i] == a && data[i + 1] == b && NeedleAt(bytes, needle, i, anchor))
            return true;
    return false;
}

} // namespace docxml
