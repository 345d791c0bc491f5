/*
 * Turns archive entry names into output paths. safeEntryPath splits a name at either separator,
 * strips a drive prefix from the first non-empty part and drops parts that would climb out of the
 * folder. entryNameToUtf8 keeps valid UTF-8 and otherwise reads each byte as its own code point.
 * Both work on bytes only.
 */
#include "salvage/EntryName.h"

namespace salvage {

namespace {

bool isDrive(std::string_view part) {
    return part.size() >= 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool isDropped(std::string_view part) {
    return part.empty() || part == "." || part == ".." || (part.size() == 2 && isDrive(part));
}

// True when `bytes` is well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        // Second-byte limits: E0 needs A0 or more (no overlong form), ED at most 9F (no
        // surrogate), F0 at least 90, and F4 at most 8F (nothing above U+10FFFF). Leads 80 to C1
        // and F5 to FF fail below.
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // Too few bytes left: "\xE2\x82" at the end leaves 2 for extra 2.
        if (bytes.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace

std::string entryNameToUtf8(std::string_view name) {
    if (isUtf8(name))
        return std::string(name);
    std::string text;
    text.reserve(name.size() * 2);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            // For example, byte 0xE9 becomes C3 A9.
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

std::vector<std::string> safeEntryPath(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Running to i == size pushes the last part. "a//b" gives "a", "", "b", and "" gives one empty
    // part, so parts.back() always exists.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    // A drive prefix is meaningful only at the start of the name.
    for (auto& part : parts) {
        if (part.empty())
            continue;
        if (isDrive(part))
            part.remove_prefix(2);
        break;
    }

    // "a/b/", ".." and "C:" end in a dropped part, so the entry is skipped.
    if (isDropped(parts.back()))
        return {};
    std::vector<std::string> path;
    for (const auto part : parts)
        if (!isDropped(part))
            path.emplace_back(part);
    return path;
}

} // namespace salvage
