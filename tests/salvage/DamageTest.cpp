// Damaged archives made in code: what the salvage keeps when size fields lie,
// when an entry stores a package of its own, when headers overlap, when the
// sizes follow the data, and at the very end of the file.

#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/TestData.h"
#include "tests/salvage/ZipBuilder.h"

using ziptest::Entry;
using ziptest::LocalHeader;
using ziptest::Storage;

namespace {

constexpr std::size_t MB = 1048576;

std::map<std::string, std::string> contentsOf(const std::vector<Entry>& entries) {
    std::map<std::string, std::string> files;
    for (const Entry& e : entries)
        files[e.name] = e.content;
    return files;
}

// Sets the compressed (and for a stored entry the uncompressed) size field of
// entry `index` so that it claims the rest of the archive and more.
void claimTheRest(ziptest::Package& package, std::size_t index, Storage storage) {
    const std::size_t header = package.headerOffsets[index];
    ziptest::setU32(package.bytes, header + 18, 0x7FFFFFF0);
    if (storage == Storage::Stored)
        ziptest::setU32(package.bytes, header + 22, 0x7FFFFFF0);
}

} // namespace

// A size field that claims the rest of the archive must not swallow the real
// entries after it: the deflated entry proves its end by the end of its
// stream, the stored one cannot prove its size and ends at the next header.
// Below 1 MB every signature is recorded; above, the scan jumps over what the
// size claims and the extraction searches it again.
struct SwallowCase {
    const char* name;
    Storage storage;
    std::size_t padding; // a stored entry first, to make the archive that long
};
void PrintTo(const SwallowCase& c, std::ostream* os) {
    *os << c.name;
}

class SwallowTest : public SalvageTest, public ::testing::WithParamInterface<SwallowCase> {};

TEST_P(SwallowTest, ASizeThatClaimsTheRestKeepsTheEntriesAfterIt) {
    const SwallowCase& c = GetParam();
    std::vector<Entry> entries;
    if (c.padding)
        entries.push_back({"pad.bin", ziptest::randomBytes(c.padding, 1), Storage::Stored});
    entries.push_back({"word/claims.xml", ziptest::xmlText(30000, 2), c.storage});
    entries.push_back({"word/document.xml", ziptest::xmlText(50000, 3)});
    entries.push_back({"word/media/image1.png", ziptest::randomBytes(5000, 4), Storage::Stored});
    entries.push_back({"word/styles.xml", ziptest::xmlText(8000, 5)});
    auto package = ziptest::buildPackage(entries);
    claimTheRest(package, c.padding ? 1 : 0, c.storage);
    EXPECT_TRUE(extract(package.bytes));
    auto expected = contentsOf(entries);
    if (c.storage == Storage::Stored) // unproven: its bytes up to the next header
        expected["word/claims.xml"] = entries[c.padding ? 1 : 0].content;
    EXPECT_EQ(outputFiles(), expected);
}

INSTANTIATE_TEST_SUITE_P(Salvage, SwallowTest,
                         ::testing::Values(SwallowCase{"DeflatedSmall", Storage::Deflated, 0},
                                           SwallowCase{"StoredSmall", Storage::Stored, 0},
                                           SwallowCase{"DeflatedLarge", Storage::Deflated, MB},
                                           SwallowCase{"StoredLarge", Storage::Stored, MB}),
                         [](const auto& info) { return std::string(info.param.name); });

// A package that stores another package (an embedded workbook): the outer
// parts come out whole, the inner package whole as one file, and none of the
// inner parts appears, though the inner central directory comes first. Also
// when the outer package is written as a stream, and above 1 MB.
struct EmbeddedCase {
    const char* name;
    bool streamed;
    std::size_t padding;
};
void PrintTo(const EmbeddedCase& c, std::ostream* os) {
    *os << c.name;
}

class EmbeddedTest : public SalvageTest, public ::testing::WithParamInterface<EmbeddedCase> {};

TEST_P(EmbeddedTest, AStoredPackageInsideStaysWholeAndAlone) {
    const EmbeddedCase& c = GetParam();
    const std::string inner =
        ziptest::buildPackage({{"[Content_Types].xml", ziptest::xmlText(700, 6)},
                               {"_rels/.rels", ziptest::xmlText(500, 7)},
                               {"xl/workbook.xml", ziptest::xmlText(2000, 8)}})
            .bytes;
    std::vector<Entry> entries = {
        {"[Content_Types].xml", ziptest::xmlText(900, 9), Storage::Deflated, c.streamed},
        {"word/embeddings/Workbook1.xlsx", inner, Storage::Stored, c.streamed},
        {"word/document.xml", ziptest::xmlText(40000, 10), Storage::Deflated, c.streamed},
        {"_rels/.rels", ziptest::xmlText(600, 11), Storage::Deflated, c.streamed}};
    if (c.padding)
        entries.push_back(
            {"word/media/video.bin", ziptest::randomBytes(c.padding, 12), Storage::Stored});
    const auto package = ziptest::buildPackage(entries);
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(), contentsOf(entries));
}

INSTANTIATE_TEST_SUITE_P(Salvage, EmbeddedTest,
                         ::testing::Values(EmbeddedCase{"Small", false, 0},
                                           EmbeddedCase{"SmallStreamed", true, 0},
                                           EmbeddedCase{"Large", false, 2 * MB},
                                           EmbeddedCase{"LargeStreamed", true, 2 * MB}),
                         [](const auto& info) { return std::string(info.param.name); });

// Headers that overlap, each entry's data holding the next headers and all of
// them ending in one highly compressed stream: the stream is inflated for one
// entry only, so the output stays near the stream's own size.
TEST_F(SalvageTest, OverlappingEntriesDoNotMultiplyTheOutput) {
    const std::string bomb = ziptest::deflateRaw(std::string(4 * MB, 'a'), 9);
    std::string headers;
    const int count = 200;
    for (int i = count - 1; i >= 0; --i) {
        LocalHeader h;
        h.name = "b" + std::to_string(i);
        h.crc = 1;
        h.compressedSize = static_cast<std::uint32_t>(headers.size() + bomb.size());
        h.uncompressedSize = 64 * MB;
        headers = ziptest::localHeader(h) + headers;
    }
    const std::string archive = headers + bomb;
    ASSERT_LT(archive.size(), 50000u);
    EXPECT_TRUE(extract(archive));
    std::size_t total = 0;
    for (const auto& [name, content] : outputFiles())
        total += content.size();
    EXPECT_EQ(total, 4 * MB);
}

// An archive cut inside its last entry, written as a stream: no next offset
// tells its sizes, so it is inflated until the bytes end; a stored one is
// copied up to the end, its descriptor left out.
TEST_F(SalvageTest, StreamedEntriesWithoutANextOffsetKeepWhatIsThere) {
    const std::string text = ziptest::xmlText(60000, 13);
    const std::string image = ziptest::randomBytes(3000, 14);
    const auto whole = ziptest::buildPackage({{"word/document.xml", text, Storage::Deflated, true},
                                              {"word/media/a.png", image, Storage::Stored, true}});
    // Cut inside the document's data; then right after the image's data and
    // inside its descriptor.
    const std::size_t docCut = whole.dataOffsets[0] + whole.dataSizes[0] / 2;
    EXPECT_TRUE(extract(whole.bytes.substr(0, docCut)));
    const std::string there = ziptest::inflateRaw(
        whole.bytes.substr(whole.dataOffsets[0], docCut - whole.dataOffsets[0]));
    ASSERT_GT(there.size(), 1000u);
    EXPECT_EQ(outputFiles().at("word/document.xml"), there);

    const std::size_t imageEnd = whole.dataOffsets[1] + whole.dataSizes[1];
    for (const std::size_t cut : {imageEnd, imageEnd + 3, imageEnd + 9}) {
        SCOPED_TRACE(cut - imageEnd);
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        EXPECT_TRUE(extract(whole.bytes.substr(0, cut)));
        EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"word/document.xml", text},
                                                                     {"word/media/a.png", image}}));
    }
}

// Equal sizes: deflate data that inflates to exactly that size with the end of
// its stream is inflated; anything else is copied unchanged.
TEST_F(SalvageTest, EqualSizesAreInflatedOnlyWhenTheStreamProvesThem) {
    // Noise, which deflate makes a little larger, then a run that it shrinks:
    // grow the run until the data is exactly as long as the content.
    std::string content, stream;
    for (std::size_t run = 0; run < 400; ++run) {
        content = ziptest::randomBytes(2000, 15) + std::string(run, 'a');
        stream = ziptest::deflateRaw(content, 9);
        if (stream.size() == content.size())
            break;
    }
    ASSERT_EQ(stream.size(), content.size());
    auto entry = [&](std::string name, std::uint16_t method, std::string data) {
        LocalHeader h;
        h.name = std::move(name);
        h.method = method;
        h.crc = ziptest::crc32Of(content);
        h.compressedSize = h.uncompressedSize = static_cast<std::uint32_t>(data.size());
        return ziptest::localHeader(h) + data;
    };
    std::string damaged = stream;
    damaged[3] ^= 0x40; // a stored block whose length check fails
    EXPECT_TRUE(extract(entry("deflated.bin", 8, stream) + entry("stored.bin", 0, stream) +
                        entry("damaged.bin", 8, damaged) + "PK\x01\x02"));
    EXPECT_EQ(outputFiles(),
              (std::map<std::string, std::string>{
                  {"deflated.bin", content}, {"stored.bin", stream}, {"damaged.bin", damaged}}));
}

// Above 1 MB the full blocks used to stop 60 bytes short each: entries in the
// last bytes of a file without central directory are found.
TEST_F(SalvageTest, EntriesAtTheVeryEndOfALargeFileAreFound) {
    std::vector<Entry> entries = {{"big.bin", ziptest::randomBytes(3 * MB, 16), Storage::Stored}};
    for (int i = 0; i < 8; ++i)
        entries.push_back({"s" + std::to_string(i), "x" + std::to_string(i), Storage::Stored});
    const auto package = ziptest::buildPackage(entries);
    EXPECT_TRUE(extract(package.bytes.substr(0, package.centralOffset)));
    EXPECT_EQ(outputFiles(), contentsOf(entries));
}
