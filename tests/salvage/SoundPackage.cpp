/*
 * Reads every file entry of an archive with minizip, keeping its name, full content, data offset,
 * compressed size and whether it is stored. `expectKeptUpToCut` then checks salvaged files of that
 * archive cut at a byte offset against those entries.
 */
#include "tests/salvage/SoundPackage.h"

#include "tests/salvage/ZipBuilder.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <memory>

namespace ziptest {

std::vector<SoundEntry> unzipAll(const std::filesystem::path& archive) {
    std::vector<SoundEntry> entries;
    // unzClose as deleter closes the archive on every return.
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(archive.c_str()), unzClose);
    if (!zip)
        return entries;
    for (int more = unzGoToFirstFile(zip.get()); more == UNZ_OK;
         more = unzGoToNextFile(zip.get())) {
        char name[1024];
        unz_file_info64 info{};
        // An entry whose info or open fails is passed over and the walk moves on.
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip.get()) != UNZ_OK)
            continue;
        // The data start is the stream position after the local header.
        SoundEntry entry{name, std::string(info.uncompressed_size, '\0'),
                         unzGetCurrentFileZStreamPos64(zip.get()), info.compressed_size,
                         info.compression_method == 0};
        const int got = unzReadCurrentFile(zip.get(), entry.content.data(),
                                           static_cast<unsigned>(entry.content.size()));
        unzCloseCurrentFile(zip.get());
        // Short reads, empty names and names ending in '/' are dropped.
        if (got == static_cast<int>(entry.content.size()) && !entry.name.empty() &&
            entry.name.back() != '/')
            entries.push_back(std::move(entry));
    }
    return entries;
}

void expectKeptUpToCut(const std::map<std::string, std::string>& files, const std::string& archive,
                       std::uint64_t cut, const std::vector<SoundEntry>& entries) {
    for (const SoundEntry& entry : entries) {
        // Entries starting at or past the cut need no file.
        if (entry.dataStart >= cut)
            continue;
        SCOPED_TRACE(entry.name);
        const auto file = files.find(entry.name);
        ASSERT_NE(file, files.end());
        const std::string& got = file->second;
        if (entry.dataStart + entry.dataSize <= cut) {
            EXPECT_TRUE(got == entry.content)
                << "not whole: " << got.size() << " of " << entry.content.size() << " bytes";
            continue;
        }
        const std::string there = archive.substr(entry.dataStart, cut - entry.dataStart);
        // A cut entry's file must be a prefix of its content, at least as long as the stored bytes
        // or what inflateRaw yields from them.
        const std::size_t least = entry.stored ? there.size() : inflateRaw(there).size();
        EXPECT_TRUE(entry.content.compare(0, got.size(), got) == 0 &&
                    got.size() <= entry.content.size())
            << "not a prefix";
        EXPECT_GE(got.size(), least);
    }
}

} // namespace ziptest
