#include "document/DamageScan.h"

#include "document/HexDigit.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace docxml {

namespace {

// The longest reference that is kept, between its "&" and its ";".
constexpr std::size_t kMaxReference = 32;

unsigned ByteAt(std::string_view doc, std::size_t k) {
    return k < doc.size() ? static_cast<unsigned char>(doc[k]) : 0u;
}

// The length of the well-formed UTF-8 character at doc[i] (its first byte 0x80
// or above), or 0 when it is not one.
std::size_t Utf8Length(std::string_view doc, std::size_t i) {
    const unsigned c = ByteAt(doc, i);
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
    const unsigned second = ByteAt(doc, i + 1);
    if (second < low || second > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((ByteAt(doc, i + k) & 0xC0u) != 0x80u)
            return 0;
    return length;
}

constexpr bool IsAsciiNameStart(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
constexpr bool IsAsciiNameChar(unsigned c) {
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// What a byte is to the tag reader, looked up at once.
enum ByteKind : unsigned char { kOther, kNameStart, kNameMore, kSpace };
constexpr std::array<unsigned char, 256> kKinds = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned c = 0; c < 128; ++c)
        t[c] = IsAsciiNameStart(c)                                 ? kNameStart
               : IsAsciiNameChar(c)                                ? kNameMore
               : (c == ' ' || c == '\t' || c == '\r' || c == '\n') ? kSpace
                                                                   : kOther;
    return t;
}();

// True when the 16 bytes at p are printable ASCII.
inline bool PrintableBlock(const char* p) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_movemask_epi8(_mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F))) == 0xFFFF;
#else
    for (int k = 0; k < 16; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        if (c < 0x20 || c >= 0x80)
            return false;
    }
    return true;
#endif
}

// True when the 16 bytes at p are printable ASCII other than '<' and '&'.
inline bool PlainBlock(const char* p) {
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes 0x80 and above are negative, so "greater than 0x1F" holds exactly
    // for 0x20..0x7F.
    const __m128i plain = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')),
                                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('&'))),
                                           _mm_cmpgt_epi8(block, _mm_set1_epi8(0x1F)));
    return _mm_movemask_epi8(plain) == 0xFFFF;
#else
    for (int k = 0; k < 16; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        if (c < 0x20 || c >= 0x80 || c == '<' || c == '&')
            return false;
    }
    return true;
#endif
}

bool IsSpace(unsigned c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of the character at doc[i] as content (text or an attribute
// value): 0 for a control byte or bytes that are not UTF-8. Not for '<' or '&'.
std::size_t CharLength(std::string_view doc, std::size_t i) {
    const unsigned c = ByteAt(doc, i);
    if (c >= 0x80)
        return Utf8Length(doc, i);
    if (c < 0x20 && !IsSpace(c))
        return 0;
    return i < doc.size() ? 1 : 0;
}

// The end of the name at doc[k] (k itself when there is none).
std::size_t NameEnd(std::string_view doc, std::size_t k) {
    const std::size_t start = k;
    for (;;) {
        const unsigned c = ByteAt(doc, k); // 0 past the end: no name byte
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(doc, k);
            if (length == 0)
                return k;
            k += length;
        } else if (kKinds[c] == kNameStart || (k != start && kKinds[c] == kNameMore)) {
            ++k;
        } else {
            return k;
        }
    }
}

std::size_t SkipSpace(std::string_view doc, std::size_t k) {
    while (IsSpace(ByteAt(doc, k)))
        ++k;
    return k;
}

// The length of the tag at doc[i] (a '<'); 0 when it is no whole tag. "<!" and
// "<?" count as their first byte alone.
std::size_t TagLength(std::string_view doc, std::size_t i) {
    std::size_t k = i + 1;
    const unsigned next = ByteAt(doc, k);
    if (next == '!' || next == '?')
        return 1;
    const bool endTag = next == '/';
    if (endTag)
        ++k;
    std::size_t e = NameEnd(doc, k);
    if (e == k)
        return 0;
    k = e;
    if (endTag) {
        k = SkipSpace(doc, k);
        return ByteAt(doc, k) == '>' ? k + 1 - i : 0;
    }
    for (;;) {
        const std::size_t spaced = SkipSpace(doc, k);
        const unsigned c = ByteAt(doc, spaced);
        if (c == '>')
            return spaced + 1 - i;
        if (c == '/')
            return ByteAt(doc, spaced + 1) == '>' ? spaced + 2 - i : 0;
        if (spaced == k) // an attribute needs white space before it
            return 0;
        k = spaced;
        e = NameEnd(doc, k);
        if (e == k)
            return 0;
        k = SkipSpace(doc, e);
        if (ByteAt(doc, k) != '=')
            return 0;
        k = SkipSpace(doc, k + 1);
        const unsigned quote = ByteAt(doc, k);
        if (quote != '"' && quote != '\'')
            return 0;
        ++k;
        // Plain stretches of the value at once, up to its closing quote.
        if (const void* close =
                k < doc.size()
                    ? std::memchr(doc.data() + k, static_cast<int>(quote), doc.size() - k)
                    : nullptr) {
            const auto q = static_cast<std::size_t>(static_cast<const char*>(close) - doc.data());
            while (k + 16 <= q && PlainBlock(doc.data() + k))
                k += 16;
        }
        while (ByteAt(doc, k) != quote) {
            const unsigned v = ByteAt(doc, k);
            std::size_t length;
            if (v == '<')
                return 0;
            if (v == '&')
                length = ReferenceLength(doc, k);
            else
                length = CharLength(doc, k);
            if (length == 0 || k >= doc.size())
                return 0;
            k += length;
        }
        ++k;
    }
}

} // namespace

std::size_t ReferenceLength(std::string_view text, std::size_t i) {
    std::size_t k = i + 1;
    // Its ";" lies before end.
    const std::size_t end = std::min(text.size(), i + 1 + kMaxReference + 1);
    if (k < end && text[k] == '#') {
        ++k;
        const bool hex = k < end && text[k] == 'x';
        if (hex)
            ++k;
        const std::size_t first = k;
        while (k < end && (hex ? HexDigit(text[k]) >= 0 : (text[k] >= '0' && text[k] <= '9')))
            ++k;
        if (k == first)
            return 0;
    } else {
        if (k >= end || !IsAsciiNameStart(static_cast<unsigned char>(text[k])))
            return 0;
        while (k < end && IsAsciiNameChar(static_cast<unsigned char>(text[k])))
            ++k;
    }
    return k < end && text[k] == ';' ? k + 1 - i : 0;
}

std::size_t FirstNonXmlByte(std::string_view doc, std::size_t from, std::size_t to, bool markup) {
    const char* d = doc.data();
    std::size_t i = from;
    while (i < to) {
        // Blocks of printable ASCII (without '<' and '&' when markup counts)
        // pass at once.
        while (i + 16 <= to && (markup ? PlainBlock(d + i) : PrintableBlock(d + i)))
            i += 16;
        if (i >= to)
            break;
        const auto c = static_cast<unsigned char>(d[i]);
        std::size_t length;
        if (c == '<' && markup)
            length = TagLength(doc, i);
        else if (c == '&' && markup)
            length = ReferenceLength(doc, i);
        else
            length = CharLength(doc, i);
        if (length == 0)
            return i;
        i += length;
    }
    return to;
}

} // namespace docxml
