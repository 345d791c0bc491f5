// What the salvage says of each file it wrote: whether the entry's data was
// read whole (it ended where its sizes or its deflate stream say, and its
// CRC-32 matched where one is known), for whole, cut, CRC-mismatched and
// undecodable entries, stored and deflated, with sizes in the header, in a
// data descriptor, in a ZIP64 record, or nowhere.

#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/TestData.h"
#include "tests/salvage/ZipBuilder.h"

#include <functional>
#include <optional>

using ziptest::Entry;
using ziptest::LocalHeader;
using ziptest::randomBytes;
using ziptest::Storage;
using ziptest::xmlText;

namespace {

const std::string kDocument = "word/document.xml";
const std::string kImage = "word/media/image1.png";

// A package of a large deflated document, then a stored image and a small
// deflated part, in the given storage.
ziptest::Package package(bool descriptor = false, bool zip64 = false) {
    Entry document{kDocument, xmlText(200000, 1)};
    Entry image{kImage, randomBytes(30000, 2), Storage::Stored};
    Entry styles{"word/styles.xml", xmlText(3000, 3)};
    for (Entry* e : {&document, &image, &styles}) {
        e->descriptor = descriptor;
        e->zip64 = zip64;
    }
    return ziptest::buildPackage({document, image, styles});
}

// Overwrites `count` bytes from `at` with `byte`.
void overwrite(std::string& bytes, std::size_t at, std::size_t count, char byte) {
    for (std::size_t i = at; i < at + count && i < bytes.size(); ++i)
        bytes[i] = byte;
}

// A deflated entry written as a stream: flag 8, CRC-32 and sizes 0, and no
// descriptor after its data.
std::string streamedEntry(const std::string& name, const std::string& content) {
    LocalHeader h;
    h.flags = 8;
    h.name = name;
    return ziptest::localHeader(h) + ziptest::deflateRaw(content);
}

struct OutcomeCase {
    const char* name;
    std::function<std::string()> archive;
    // path -> whether the file is whole; nullopt: no file written there
    std::vector<std::pair<std::string, std::optional<bool>>> expected;
};
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const OutcomeCase kCases[] = {
    {"WholeEntries",
     [] { return package().bytes; },
     {{kDocument, true}, {kImage, true}, {"word/styles.xml", true}}},
    {"WholeWithDescriptors",
     [] { return package(true).bytes; },
     {{kDocument, true}, {kImage, true}, {"word/styles.xml", true}}},
    {"WholeZip64",
     [] { return package(false, true).bytes; },
     {{kDocument, true}, {kImage, true}, {"word/styles.xml", true}}},
    {"DocumentCutHalfWay",
     [] {
         const auto p = package();
         return p.bytes.substr(0, p.dataOffsets[0] + p.dataSizes[0] / 2);
     },
     {{kDocument, false}, {kImage, std::nullopt}}},
    {"StoredImageCut",
     [] {
         const auto p = package();
         return p.bytes.substr(0, p.dataOffsets[1] + 1000);
     },
     {{kDocument, true}, {kImage, false}}},
    {"DocumentCutWithDescriptor",
     [] {
         const auto p = package(true);
         return p.bytes.substr(0, p.dataOffsets[0] + p.dataSizes[0] - 100);
     },
     {{kDocument, false}}},
    {"DocumentCrcMismatch",
     [] {
         auto p = package();
         ziptest::setU32(p.bytes, p.headerOffsets[0] + 14, ziptest::crc32Of("something else"));
         return p.bytes;
     },
     {{kDocument, false}, {kImage, true}}},
    {"StoredImageCrcMismatch",
     [] {
         auto p = package();
         p.bytes[p.dataOffsets[1] + 500] ^= 0x01;
         return p.bytes;
     },
     {{kDocument, true}, {kImage, false}, {"word/styles.xml", true}}},
    {"DocumentUndecodableFromItsStart",
     [] {
         auto p = package();
         overwrite(p.bytes, p.dataOffsets[0], 64, '\xFF'); // an invalid block type
         return p.bytes;
     },
     {{kDocument, false}, {kImage, true}}},
    {"DocumentDamagedInTheMiddle",
     [] {
         auto p = package();
         overwrite(p.bytes, p.dataOffsets[0] + p.dataSizes[0] / 2, 300, '\xFF');
         return p.bytes;
     },
     {{kDocument, false}, {kImage, true}}},
    {"DocumentLongerThanItsData",
     [] {
         auto p = package();
         ziptest::setU32(p.bytes, p.headerOffsets[0] + 22, 200000 + 10);
         return p.bytes;
     },
     {{kDocument, false}}},
    {"StreamedWithoutDescriptorEndsItsStream",
     [] { return streamedEntry(kDocument, xmlText(50000, 4)); },
     {{kDocument, true}}},
    {"StreamedWithoutDescriptorCut",
     [] { return streamedEntry(kDocument, xmlText(50000, 4)).substr(0, 2000); },
     {{kDocument, false}}},
    {"HeaderWithoutData",
     [] {
         LocalHeader h;
         h.name = kDocument;
         h.crc = 1;
         h.compressedSize = h.uncompressedSize = 10;
         h.method = 0;
         return ziptest::localHeader(h);
     },
     {{kDocument, false}}},
    {"TheLastEntryOfANameCounts",
     [] {
         auto p = ziptest::buildPackage({{kDocument, xmlText(5000, 5)}, {kDocument, "second"}});
         ziptest::setU32(p.bytes, p.headerOffsets[0] + 14, 1); // the first one is damaged
         return p.bytes;
     },
     {{kDocument, true}, {"word/styles.xml", std::nullopt}}},
};

class OutcomeTest : public SalvageTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, SaysWhetherEachFileHoldsItsEntryWhole) {
    const OutcomeCase& c = GetParam();
    ASSERT_TRUE(extract(c.archive()));
    for (const auto& [path, whole] : c.expected) {
        EXPECT_EQ(zip.ReadWhole(path), whole) << path;
        if (whole) {
            EXPECT_TRUE(std::filesystem::is_regular_file(outPath() / path)) << path;
        }
    }
    // A record for every file written, and only for those.
    for (const Zip::EntryOutcome& outcome : zip.outcomes())
        EXPECT_TRUE(std::filesystem::is_regular_file(outPath() / outcome.path)) << outcome.path;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each call reports its own archive only: one Zip serves the input and the
// skeleton package in turn.
TEST_F(SalvageTest, EachExtractStartsAFreshReport) {
    auto p = package();
    ziptest::setU32(p.bytes, p.headerOffsets[0] + 14, 1);
    ASSERT_TRUE(extract(p.bytes));
    EXPECT_EQ(zip.ReadWhole(kDocument), false);
    ASSERT_TRUE(extract(ziptest::buildPackage({{"other.xml", xmlText(100, 6)}}).bytes));
    EXPECT_EQ(zip.ReadWhole(kDocument), std::nullopt);
    EXPECT_EQ(zip.ReadWhole("other.xml"), true);
    ASSERT_EQ(zip.outcomes().size(), 1u);
}

} // namespace
