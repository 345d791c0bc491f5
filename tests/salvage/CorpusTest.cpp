// Real packages: every entry that an ordinary unzip reads, and that the scan
// reaches, comes out of the salvage byte for byte.
//
// The scan records every local-header signature of an archive under 1 MB and
// ends at the first central-directory signature. A package that stores another
// package (an embedded workbook, say) therefore loses the entries after the
// inner central directory, and the inner entries replace outer ones of the same
// name. Such entries are out of reach by design; they are allowed only in
// packages that hold a stored package. And since the compression method is
// never read, a deflated entry whose two sizes happen to be equal comes out as
// its deflate data, copied unchanged.

#include "tests/salvage/ReferenceWalk.h"
#include "tests/salvage/SalvageFixture.h"

#include <minizip/unzip.h>

#include <memory>

namespace {

struct ZipEntryData {
    std::string name;
    std::string content;
    std::uint64_t dataStart; // where the entry's data begins in the archive
    std::uint64_t compressedSize;
    bool stored;
};

// The entries of a sound archive, read through its central directory.
std::vector<ZipEntryData> unzipAll(const std::filesystem::path& archive) {
    std::vector<ZipEntryData> entries;
    std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(archive.c_str()), unzClose);
    if (!zip)
        return entries;
    for (int more = unzGoToFirstFile(zip.get()); more == UNZ_OK;
         more = unzGoToNextFile(zip.get())) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK ||
            unzOpenCurrentFile(zip.get()) != UNZ_OK)
            continue;
        ZipEntryData entry{name, std::string(info.uncompressed_size, '\0'),
                           unzGetCurrentFileZStreamPos64(zip.get()), info.compressed_size,
                           info.compression_method == 0};
        const int got = unzReadCurrentFile(zip.get(), entry.content.data(),
                                           static_cast<unsigned>(entry.content.size()));
        unzCloseCurrentFile(zip.get());
        if (got == static_cast<int>(entry.content.size()))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::uint16_t u16(const std::string& b, std::uint64_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Name -> data start of the last recorded local header that carries the name:
// the one whose entry the salvage leaves in the output folder.
std::map<std::string, std::uint64_t> lastHeaderByName(const std::string& bytes,
                                                      const std::vector<std::uint64_t>& offsets) {
    std::map<std::string, std::uint64_t> last;
    for (const auto offset : offsets) {
        if (offset + 30 > bytes.size() || bytes.compare(offset, 4, "PK\x03\x04") != 0)
            continue;
        const std::uint16_t nameLength = u16(bytes, offset + 26);
        if (nameLength < 1 || nameLength > 1023 || offset + 30 + nameLength > bytes.size())
            continue;
        const std::string name = bytes.substr(offset + 30, nameLength);
        last[name.substr(0, name.find('\0'))] = offset + 30 + nameLength + u16(bytes, offset + 28);
    }
    return last;
}

} // namespace

TEST_F(SalvageTest, CorpusPackagesUnpackLikeUnzip) {
    const auto corpus = testutil::corpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> packages;
    for (const auto& entry : std::filesystem::directory_iterator(*corpus))
        if (entry.path().extension() == ".docx" || entry.path().extension() == ".dotx")
            packages.push_back(entry.path());
    ASSERT_FALSE(packages.empty());
    std::sort(packages.begin(), packages.end());
    std::size_t whole = 0;
    for (const auto& package : packages) {
        SCOPED_TRACE(package.filename().string());
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        ASSERT_TRUE(zip.Extract(package, outFolder()));

        const std::string bytes = testutil::readFile(package);
        const auto entries = unzipAll(package);
        ASSERT_FALSE(entries.empty());
        const auto reached = lastHeaderByName(bytes, ziptest::referenceWalk(bytes).offsets);
        bool holdsPackage = false;
        for (const auto& entry : entries)
            holdsPackage |= entry.stored && entry.content.compare(0, 4, "PK\x03\x04") == 0;

        std::size_t outOfReach = 0;
        for (const auto& entry : entries) {
            if (entry.name.empty() || entry.name.back() == '/')
                continue;
            SCOPED_TRACE(entry.name);
            const auto it = reached.find(entry.name);
            if (it == reached.end() || it->second != entry.dataStart) {
                ++outOfReach;
                continue;
            }
            const bool copied = entry.compressedSize == entry.content.size();
            const auto path = outPath() / entry.name;
            ASSERT_TRUE(std::filesystem::is_regular_file(path));
            EXPECT_TRUE(
                testutil::readFile(path) ==
                (copied ? bytes.substr(entry.dataStart, entry.compressedSize) : entry.content));
        }
        EXPECT_TRUE(outOfReach == 0 || holdsPackage) << outOfReach << " entries out of reach";
        whole += outOfReach == 0;
    }
    RecordProperty("PackagesUnpackedWhole", static_cast<int>(whole));
    RecordProperty("Packages", static_cast<int>(packages.size()));
}
