#pragma once
// Entry contents for the salvage's tests, the same for the same seed.

#include <cstddef>
#include <random>
#include <string>

namespace ziptest {

// Text that deflate shrinks, a little different on every line.
inline std::string xmlText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text = "<?xml version=\"1.0\"?><w:document><w:body>";
    while (text.size() < size)
        text += "<w:p><w:r><w:t>paragraph " + std::to_string(rng() % 100000) + "</w:t></w:r></w:p>";
    text.resize(size);
    return text;
}

// Bytes that deflate cannot shrink.
inline std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

} // namespace ziptest
