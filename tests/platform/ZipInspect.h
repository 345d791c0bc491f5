#pragma once
// Test helpers that look at a written ZIP archive from the outside: a byte-level parse
// of its local headers, central records and end record, and a read-back of every entry
// with minizip's reader (which checks each entry's CRC), independent of the writer.

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ziptest {

struct LocalHeader {
    std::uint32_t offset = 0;
    std::uint16_t versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, packedSize = 0, size = 0;
    std::string name;
    std::string extra;
};

struct CentralRecord {
    std::uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, packedSize = 0, size = 0;
    std::uint16_t extraLength = 0, commentLength = 0;
    std::uint32_t localOffset = 0;
    std::string name;
};

struct Layout {
    std::vector<LocalHeader> locals;
    std::vector<CentralRecord> centrals;
    std::uint16_t entriesOnDisk = 0, entries = 0, commentLength = 0;
    std::uint32_t centralSize = 0, centralOffset = 0;
    bool endsAtEndRecord = false; // nothing follows the end record
};

inline std::uint16_t get16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t get32(std::string_view bytes, std::size_t at) {
    return get16(bytes, at) | static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16;
}

// Walks the local headers from the start (the data lengths come from the local headers,
// so this only works for archives without data descriptors), then the central directory
// and the end record. Nothing when the bytes do not follow that layout.
inline std::optional<Layout> parseLayout(std::string_view bytes) {
    Layout layout;
    std::size_t at = 0;
    while (at + 30 <= bytes.size() && get32(bytes, at) == 0x04034b50) {
        LocalHeader h;
        h.offset = static_cast<std::uint32_t>(at);
        h.versionNeeded = get16(bytes, at + 4);
        h.flags = get16(bytes, at + 6);
        h.method = get16(bytes, at + 8);
        h.time = get16(bytes, at + 10);
        h.date = get16(bytes, at + 12);
        h.crc = get32(bytes, at + 14);
        h.packedSize = get32(bytes, at + 18);
        h.size = get32(bytes, at + 22);
        const std::size_t nameLength = get16(bytes, at + 26);
        const std::size_t extraLength = get16(bytes, at + 28);
        if (at + 30 + nameLength + extraLength + h.packedSize > bytes.size())
            return std::nullopt;
        h.name = bytes.substr(at + 30, nameLength);
        h.extra = bytes.substr(at + 30 + nameLength, extraLength);
        at += 30 + nameLength + extraLength + h.packedSize;
        layout.locals.push_back(std::move(h));
    }
    while (at + 46 <= bytes.size() && get32(bytes, at) == 0x02014b50) {
        CentralRecord r;
        r.versionMadeBy = get16(bytes, at + 4);
        r.versionNeeded = get16(bytes, at + 6);
        r.flags = get16(bytes, at + 8);
        r.method = get16(bytes, at + 10);
        r.time = get16(bytes, at + 12);
        r.date = get16(bytes, at + 14);
        r.crc = get32(bytes, at + 16);
        r.packedSize = get32(bytes, at + 20);
        r.size = get32(bytes, at + 24);
        const std::size_t nameLength = get16(bytes, at + 28);
        r.extraLength = get16(bytes, at + 30);
        r.commentLength = get16(bytes, at + 32);
        r.localOffset = get32(bytes, at + 42);
        if (at + 46 + nameLength + r.extraLength + r.commentLength > bytes.size())
            return std::nullopt;
        r.name = bytes.substr(at + 46, nameLength);
        at += 46 + nameLength + r.extraLength + r.commentLength;
        layout.centrals.push_back(std::move(r));
    }
    if (at + 22 > bytes.size() || get32(bytes, at) != 0x06054b50)
        return std::nullopt;
    layout.entriesOnDisk = get16(bytes, at + 8);
    layout.entries = get16(bytes, at + 10);
    layout.centralSize = get32(bytes, at + 12);
    layout.centralOffset = get32(bytes, at + 16);
    layout.commentLength = get16(bytes, at + 20);
    layout.endsAtEndRecord = at + 22 + layout.commentLength == bytes.size();
    return layout;
}

struct Entry {
    std::string name;
    std::string bytes;
};

// Every entry as minizip's reader sees it, in archive order; nothing when the archive
// cannot be opened or an entry fails to read or its CRC does not match.
inline std::optional<std::vector<Entry>> readEntries(const std::filesystem::path& archive) {
    unzFile zip = unzOpen64(archive.c_str());
    if (zip == nullptr)
        return std::nullopt;
    std::vector<Entry> entries;
    bool ok = true;
    for (int step = unzGoToFirstFile(zip); ok && step == UNZ_OK; step = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        Entry entry{name, {}};
        char buffer[65536];
        int count = 0;
        while ((count = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            entry.bytes.append(buffer, static_cast<std::size_t>(count));
        if (count < 0 || unzCloseCurrentFile(zip) != UNZ_OK ||
            entry.bytes.size() != info.uncompressed_size)
            ok = false;
        entries.push_back(std::move(entry));
    }
    unzClose(zip);
    if (!ok)
        return std::nullopt;
    return entries;
}

// Info-ZIP's own test of the archive: true when `unzip -tqq` finds no error. Nothing
// when the unzip program is not installed.
inline std::optional<bool> infoZipTests(const std::filesystem::path& archive) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command = "unzip -tqq '" + archive.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace ziptest
