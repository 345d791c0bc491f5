// The entry extraction of Zip::Extract: sizes from the header, a data
// descriptor or the ZIP64 record, the copy of equal sizes, inflation with its
// restart after a data error, names and folders, and the stop between entries.

#include "tests/salvage/ReferenceWalk.h"
#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/ZipBuilder.h"

#include <random>

using ziptest::Entry;
using ziptest::LocalHeader;
using ziptest::Storage;

namespace {

// Text that deflate shrinks, a little different on every line.
std::string xmlText(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text = "<?xml version=\"1.0\"?><w:document><w:body>";
    while (text.size() < size)
        text += "<w:p><w:r><w:t>paragraph " + std::to_string(rng() % 100000) + "</w:t></w:r></w:p>";
    text.resize(size);
    return text;
}

// Bytes that deflate cannot shrink.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

std::vector<std::uint64_t> expectedOffsets(const ziptest::Package& package) {
    auto offsets = package.headerOffsets;
    offsets.push_back(package.centralOffset);
    return offsets;
}

} // namespace

TEST_F(SalvageTest, HealthyPackageUnpacksEveryEntryWhole) {
    const std::vector<Entry> entries = {
        {"[Content_Types].xml", xmlText(900, 1)},
        {"word/", "", Storage::Stored},
        {"word/document.xml", xmlText(200000, 2)}, // several 16 KB blocks, the last one partial
        {"word/media/image1.png", randomBytes(40000, 3), Storage::Stored},
        {"docProps/app.xml", xmlText(300, 4)},
        {"a/b/c.xml", xmlText(20000, 5)},
        {"empty.txt", "", Storage::Stored},
    };
    const auto package = ziptest::buildPackage(entries);
    EXPECT_TRUE(extract(package.bytes));

    std::map<std::string, std::string> expected;
    for (const Entry& e : entries)
        if (!e.content.empty())
            expected[e.name] = e.content;
    EXPECT_EQ(outputFiles(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(outPath() / "a" / "b"));
    EXPECT_EQ(zip.offsets(), expectedOffsets(package));
    EXPECT_EQ(progress.messages, ziptest::referenceWalk(package.bytes).messages);
    // One position per recorded offset, (i / n) x 1000, after the scan's.
    const auto p = positions();
    EXPECT_EQ(std::vector<std::uintptr_t>(p.end() - 10, p.end()),
              (std::vector<std::uintptr_t>{0, 0, 125, 250, 375, 500, 625, 750, 875, 1000}));
}

TEST_F(SalvageTest, EqualSizesAreCopiedWithoutInflating) {
    const std::string deflated = ziptest::deflateRaw(xmlText(5000, 6));
    LocalHeader h;
    h.name = "copied.xml";
    h.crc = 1;
    h.compressedSize = h.uncompressedSize = static_cast<std::uint32_t>(deflated.size());
    EXPECT_TRUE(extract(ziptest::localHeader(h) + deflated + "tail"));
    EXPECT_EQ(outputFiles().at("copied.xml"), deflated);
}

TEST_F(SalvageTest, DataEndingAtTheEndOfTheArchiveIsNotTaken) {
    LocalHeader h;
    h.method = 0;
    h.name = "last.txt";
    h.crc = 1;
    h.compressedSize = h.uncompressedSize = 5;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + "hello"));
    EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"last.txt", ""}}));
}

TEST_F(SalvageTest, LaterEntryOfTheSameNameReplacesTheEarlier) {
    auto package = ziptest::buildPackage({{"a.txt", "first one", Storage::Stored},
                                          {"b.txt", "first one", Storage::Stored},
                                          {"a.txt", "second", Storage::Stored},
                                          {"b.txt", "second", Storage::Stored}});
    // The last b.txt claims data beyond the archive: its file stays empty.
    ziptest::setU32(package.bytes, package.headerOffsets[3] + 18, 0x7FFFFFF0);
    ziptest::setU32(package.bytes, package.headerOffsets[3] + 22, 0x7FFFFFF0);
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(),
              (std::map<std::string, std::string>{{"a.txt", "second"}, {"b.txt", ""}}));
}

TEST_F(SalvageTest, NameIsCutAtZeroAndKeepsHighBytes) {
    auto package = ziptest::buildPackage({{std::string("cut\0tail", 8), "one", Storage::Stored},
                                          {"caf\xE9/\xFF.xml", "two", Storage::Stored}});
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"cut", "one"},
                                                                 {"caf\xE9/\xFF.xml", "two"}}));
}

// Entries written with a data descriptor, and which flag values let it count.
struct DescriptorCase {
    const char* name;
    std::uint16_t flags;   // the header's flag field
    bool incompressible;   // deflated data larger than the content
    bool used;             // the entry comes out whole; otherwise no file
};

class DescriptorTest : public SalvageTest, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorTest, SizesComeFromTheSixteenBytesBeforeTheNextOffset) {
    const DescriptorCase& c = GetParam();
    const std::string content = c.incompressible ? randomBytes(3000, 7) : xmlText(30000, 7);
    const std::vector<Entry> entries = {{"word/first.xml", content, Storage::Deflated, true},
                                        {"word/last.xml", xmlText(700, 8), Storage::Deflated, true}};
    auto package = ziptest::buildPackage(entries);
    for (const auto offset : package.headerOffsets) {
        package.bytes[offset + 6] = static_cast<char>(c.flags & 0xFF);
        package.bytes[offset + 7] = static_cast<char>(c.flags >> 8);
    }
    EXPECT_TRUE(extract(package.bytes));
    const auto files = outputFiles();
    EXPECT_EQ(files.count("word/first.xml"), c.used ? 1u : 0u);
    if (c.used) {
        EXPECT_EQ(files.at("word/first.xml"), content);
    }
    // The last entry's descriptor ends at the central-directory offset.
    if (c.flags != 0x8008) {
        ASSERT_EQ(files.count("word/last.xml"), 1u);
        EXPECT_EQ(files.at("word/last.xml"), entries[1].content);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Salvage, DescriptorTest,
    ::testing::Values(DescriptorCase{"BitThree", 0x0008, false, true},
                      DescriptorCase{"Utf8FlagAloneCounts", 0x0800, false, true},
                      DescriptorCase{"NegativeFlagDoesNot", 0x8008, false, false},
                      DescriptorCase{"DataThatDidNotShrinkYieldsNoFile", 0x0008, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalvageTest, Zip64RecordGivesBothSizesOnlyWhenItComesFirst) {
    const std::string text = xmlText(50000, 9);
    const std::string data = ziptest::deflateRaw(text);
    auto entry = [&](std::string name, std::uint16_t version, std::string extra) {
        LocalHeader h;
        h.version = version;
        h.name = std::move(name);
        h.crc = 1;
        h.compressedSize = h.uncompressedSize = 0xFFFFFFFF;
        h.extra = std::move(extra);
        return ziptest::localHeader(h) + data;
    };
    const std::string record = ziptest::zip64Extra(text.size(), data.size());
    std::string other;
    ziptest::putU16(other, 0x5455);
    ziptest::putU16(other, 1);
    other += "t";
    std::string shortRecord = record;
    shortRecord[2] = 15;
    const std::string bytes = entry("first.xml", 45, record) + entry("second.xml", 45, other + record) +
                              entry("third.xml", 44, record) + entry("fourth.xml", 45, shortRecord) +
                              std::string(100, 'z');
    EXPECT_TRUE(extract(bytes));
    EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"first.xml", text},
                                                                 {"second.xml", ""},
                                                                 {"third.xml", ""},
                                                                 {"fourth.xml", ""}}));
}

TEST_F(SalvageTest, Zip64DescriptorIsReadAsTwentyBytes) {
    const std::string text = xmlText(20000, 10);
    const std::string data = ziptest::deflateRaw(text);
    LocalHeader h;
    h.version = 45;
    h.flags = 8;
    h.name = "z64.xml";
    std::string bytes = ziptest::localHeader(h) + data;
    ziptest::putU32(bytes, 0x08074B50);
    ziptest::putU32(bytes, ziptest::crc32Of(text));
    ziptest::putU64(bytes, data.size());
    ziptest::putU64(bytes, text.size());
    bytes += "PK\x01\x02" + std::string(100, 'z');
    EXPECT_TRUE(extract(bytes));
    EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"z64.xml", text}}));
}

// An entry of 40,000 compressed bytes whose first byte is no deflate data: the
// first block fails, the second is read from D + 1 and the third from
// D + 16,385; then 49,153 bytes are taken and the entry ends, so the file holds
// what the first 32,768 bytes of the stream inflate to.
TEST_F(SalvageTest, DataErrorRestartsOneByteAfterTheFailedBlock) {
    const std::string text = randomBytes(60000, 11);
    std::string base64(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        base64[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[text[i] & 63];
    const std::string stream = ziptest::deflateRaw(base64);
    ASSERT_GT(stream.size(), 40000u);
    LocalHeader h;
    h.name = "damaged.xml";
    h.crc = 1;
    h.compressedSize = 40000;
    h.uncompressedSize = 1000000;
    const std::string data = "\xFF" + stream.substr(0, 39999);
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + std::string(100, 'z')));
    const std::string expected = ziptest::inflateRaw(stream.substr(0, 32768));
    ASSERT_GT(expected.size(), 30000u);
    EXPECT_EQ(outputFiles().at("damaged.xml"), base64.substr(0, expected.size()));
    EXPECT_EQ(outputFiles().at("damaged.xml"), expected);
}

// After a restart nothing is written until the fresh decoder's total output
// passes what was written before, and then the bytes come from the start of
// the output block.
TEST_F(SalvageTest, AfterRestartWritingResumesPastTheEarlierTotal) {
    const std::string first = xmlText(16379, 12);
    std::string stored("\x00", 1);
    ziptest::putU16(stored, 16379);
    ziptest::putU16(stored, static_cast<std::uint16_t>(~16379));
    stored += first; // a non-final stored block filling exactly one 16 KB input block
    ASSERT_EQ(stored.size(), 16384u);
    const std::string second = xmlText(20000, 13);
    const std::string fresh = ziptest::deflateRaw(second);
    const std::string data = stored + "\xFF" + fresh + std::string(20000, 'p');
    LocalHeader h;
    h.name = "restart.xml";
    h.crc = 1;
    h.compressedSize = static_cast<std::uint32_t>(data.size());
    h.uncompressedSize = 1000000;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + std::string(100, 'z')));
    EXPECT_EQ(outputFiles().at("restart.xml"), first + second.substr(0, 5) + second.substr(16384));
}

// An entry under 16 KB gets output space of its compressed size per call; the
// call that meets the damage writes nothing, so the bytes it had decoded are lost.
TEST_F(SalvageTest, SmallEntryWritesNothingFromTheCallThatFailed) {
    const std::string text(5000, 'a');
    const std::string data = ziptest::deflateRaw(text, 6, false) + "\xFF";
    const std::size_t space = data.size();
    ASSERT_NE(text.size() % space, 0u);
    LocalHeader h;
    h.name = "small.xml";
    h.crc = 1;
    h.compressedSize = static_cast<std::uint32_t>(data.size());
    h.uncompressedSize = 5000;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + "tail"));
    EXPECT_EQ(outputFiles().at("small.xml"), text.substr(0, text.size() - text.size() % space));
}

// The stop flag is read between entries: the entry whose position was sent is
// finished, the next is not begun, and 1000 follows.
TEST_F(SalvageTest, StopDuringExtractionFinishesTheCurrentEntry) {
    const auto package = ziptest::buildPackage({{"one.txt", xmlText(5000, 15)},
                                                {"two.txt", xmlText(5000, 16)},
                                                {"three.txt", xmlText(5000, 17)}});
    // Four offsets: the extraction sends 0, then 0, 250, 500, 750, then 1000.
    const std::size_t all = ziptest::referenceWalk(package.bytes).messages.size();
    const std::size_t stopAfter = all - 3; // right after 250 (offset 1) was sent
    progress.onMessage = [this, stopAfter](const testutil::ProgressMessage&) {
        if (progress.messages.size() == stopAfter)
            GetApp().m_bProcessRunning = 0;
    };
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(progress.messages, ziptest::referenceWalk(package.bytes, stopAfter).messages);
    const auto p = positions();
    EXPECT_EQ(std::vector<std::uintptr_t>(p.end() - 4, p.end()),
              (std::vector<std::uintptr_t>{0, 0, 250, 1000}));
    EXPECT_EQ(outputFiles().size(), 2u);
    EXPECT_EQ(outputFiles().count("three.txt"), 0u);
}
