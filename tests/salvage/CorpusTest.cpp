// Real packages: every entry that an ordinary unzip reads comes out of the
// salvage byte for byte, and nothing else does: a package that stores another
// package (an embedded workbook, say) keeps the inner package whole, and none
// of the inner parts appears beside the outer ones.

#include "tests/salvage/SalvageFixture.h"

#include "tests/salvage/SoundPackage.h"
#include "tests/salvage/ZipBuilder.h"

#include <algorithm>

namespace {

// The corpus packages in name order; empty when there is no corpus.
std::vector<std::filesystem::path> corpusPackages() {
    std::vector<std::filesystem::path> packages;
    const auto corpus = testutil::corpusDir();
    if (!corpus)
        return packages;
    for (const auto& entry : std::filesystem::directory_iterator(*corpus))
        if (entry.path().extension() == ".docx" || entry.path().extension() == ".dotx")
            packages.push_back(entry.path());
    std::sort(packages.begin(), packages.end());
    return packages;
}

const ziptest::SoundEntry* findEntry(const std::vector<ziptest::SoundEntry>& entries,
                                     std::string_view name) {
    for (const auto& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Where to cut a package: at shares of its length, through its main document's
// data, inside the document's header, right after its data, and where the
// central directory begins.
std::vector<std::uint64_t> cutsOf(std::uint64_t length, const ziptest::SoundEntry& document,
                                  std::uint64_t centralDirectory) {
    std::vector<std::uint64_t> cuts = {length * 35 / 100, length * 60 / 100, length * 90 / 100};
    for (int quarter = 1; quarter <= 3; ++quarter)
        cuts.push_back(document.dataStart + document.dataSize * quarter / 4);
    cuts.push_back(document.dataStart - 5);
    cuts.push_back(document.dataStart + document.dataSize);
    cuts.push_back(centralDirectory);
    return cuts;
}

} // namespace

class CorpusDamageTest : public SalvageTest {
protected:
    // Salvages the first `cut` bytes of `bytes` and checks what came out.
    void expectCutKeeps(const std::string& bytes, std::uint64_t cut,
                        const std::vector<ziptest::SoundEntry>& entries) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        ASSERT_TRUE(extract(bytes.substr(0, cut)));
        ziptest::expectKeptUpToCut(outputFiles(), bytes, cut, entries);
        // A file said to be whole holds its entry exactly (the entry the cut
        // runs through only when what the cut took was none of its content).
        for (const auto& entry : entries)
            if (zip.ReadWhole(entry.name) == std::optional<bool>(true)) {
                EXPECT_TRUE(testutil::readFile(outPath() / entry.name) == entry.content)
                    << entry.name;
            }
    }
};

TEST_F(SalvageTest, CorpusPackagesUnpackLikeUnzip) {
    const auto packages = corpusPackages();
    if (packages.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& package : packages) {
        SCOPED_TRACE(package.filename().string());
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        ASSERT_TRUE(zip.Extract(package, outFolder()));
        const auto entries = ziptest::unzipAll(package);
        ASSERT_FALSE(entries.empty());
        for (const auto& entry : entries) {
            SCOPED_TRACE(entry.name);
            const auto path = outPath() / entry.name;
            ASSERT_TRUE(std::filesystem::is_regular_file(path));
            EXPECT_TRUE(testutil::readFile(path) == entry.content);
            EXPECT_EQ(zip.ReadWhole(entry.name), true);
        }
        // Nothing from inside an entry's data (an embedded package's parts).
        EXPECT_EQ(outputFiles().size(), entries.size());
    }
}

// A package cut short (an interrupted download or copy) keeps every entry
// before the cut whole and what is there of the entry the cut runs through.
TEST_F(CorpusDamageTest, CutPackagesKeepWhatIsThere) {
    const auto packages = corpusPackages();
    if (packages.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& package : packages) {
        SCOPED_TRACE(package.filename().string());
        const std::string bytes = testutil::readFile(package);
        const auto entries = ziptest::unzipAll(package);
        const auto* document = findEntry(entries, "word/document.xml");
        if (!document)
            continue;
        std::uint64_t dataEnd = 0;
        for (const auto& entry : entries)
            dataEnd = std::max(dataEnd, entry.dataStart + entry.dataSize);
        const auto central = bytes.find("PK\x01\x02", dataEnd);
        for (const std::uint64_t cut : cutsOf(bytes.size(), *document, central))
            expectCutKeeps(bytes, cut, entries);
    }
}

// The same packages written as a streaming writer writes them (flag bit 3,
// CRC and sizes 0 in every local header, a descriptor after the data, stored
// entries too) unpack whole, and keep what is there when cut.
TEST_F(CorpusDamageTest, StreamedPackagesUnpackWholeAndKeepWhatIsThereWhenCut) {
    const auto packages = corpusPackages();
    if (packages.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& package : packages) {
        SCOPED_TRACE(package.filename().string());
        auto entries = ziptest::unzipAll(package);
        std::vector<ziptest::Entry> streamed;
        for (const auto& entry : entries)
            streamed.push_back(
                {entry.name, entry.content,
                 entry.stored ? ziptest::Storage::Stored : ziptest::Storage::Deflated, true});
        const auto rewritten = ziptest::buildPackage(streamed);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].dataStart = rewritten.dataOffsets[i];
            entries[i].dataSize = rewritten.dataSizes[i];
        }
        expectCutKeeps(rewritten.bytes, rewritten.bytes.size(), entries);
        const auto* document = findEntry(entries, "word/document.xml");
        if (!document)
            continue;
        for (const std::uint64_t cut :
             cutsOf(rewritten.bytes.size(), *document, rewritten.centralOffset))
            expectCutKeeps(rewritten.bytes, cut, entries);
    }
}
