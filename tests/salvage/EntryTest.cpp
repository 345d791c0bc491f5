// The entry extraction of Zip::Extract: sizes from the header, a data
// descriptor or the ZIP64 record, the copy of equal sizes, inflation with its
// restart after a data error, names and folders, and the stop between entries.

#include "tests/salvage/ReferenceWalk.h"
#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/TestData.h"
#include "tests/salvage/ZipBuilder.h"

#include <random>

using ziptest::Entry;
using ziptest::LocalHeader;
using ziptest::randomBytes;
using ziptest::Storage;
using ziptest::xmlText;

namespace {

// Data that deflate shrinks only to about three quarters.
std::string base64Text(std::size_t size, unsigned seed) {
    const std::string bytes = randomBytes(size, seed);
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[bytes[i] & 63];
    return text;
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

TEST_F(SalvageTest, DataEndingAtTheEndOfTheArchiveIsTakenWhole) {
    LocalHeader h;
    h.method = 0;
    h.name = "last.txt";
    h.crc = ziptest::crc32Of("hello");
    h.compressedSize = h.uncompressedSize = 5;
    const std::string text = xmlText(3000, 19);
    const std::string data = ziptest::deflateRaw(text);
    LocalHeader d;
    d.name = "last.xml";
    d.crc = ziptest::crc32Of(text);
    d.compressedSize = static_cast<std::uint32_t>(data.size());
    d.uncompressedSize = static_cast<std::uint32_t>(text.size());
    for (const auto& [bytes, name, content] :
         {std::tuple{ziptest::localHeader(h) + "hello", "last.txt", std::string("hello")},
          std::tuple{ziptest::localHeader(d) + data, "last.xml", text}}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        EXPECT_TRUE(extract(bytes));
        EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{name, content}}));
    }
}

TEST_F(SalvageTest, LaterEntryOfTheSameNameReplacesTheEarlier) {
    auto package = ziptest::buildPackage({{"a.txt", "first one", Storage::Stored},
                                          {"b.txt", "first one", Storage::Stored},
                                          {"a.txt", "second", Storage::Stored},
                                          {"b.txt", "second", Storage::Stored}});
    // The last b.txt claims data beyond the archive: what is there up to the
    // central directory is its data.
    ziptest::setU32(package.bytes, package.headerOffsets[3] + 18, 0x7FFFFFF0);
    ziptest::setU32(package.bytes, package.headerOffsets[3] + 22, 0x7FFFFFF0);
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(),
              (std::map<std::string, std::string>{{"a.txt", "second"}, {"b.txt", "second"}}));
}

// Names are cut at a zero byte and written as UTF-8: a name that is valid
// UTF-8 stays as it is, in any other every byte is the character of its code.
TEST_F(SalvageTest, NameIsCutAtZeroAndWrittenAsUtf8) {
    auto package =
        ziptest::buildPackage({{std::string("cut\0tail", 8), "one", Storage::Stored},
                               {"caf\xE9/\xFF.xml", "two", Storage::Stored},
                               {"\xD0\x94\xD0\xBE\xD0\xBA.xml", "three", Storage::Stored},
                               {"over\xC0\xAFlong.xml", "four", Storage::Stored},
                               {"cut\xE2\x82.xml", "five", Storage::Stored}});
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(),
              (std::map<std::string, std::string>{{"cut", "one"},
                                                  {"caf\xC3\xA9/\xC3\xBF.xml", "two"},
                                                  {"\xD0\x94\xD0\xBE\xD0\xBA.xml", "three"},
                                                  {"over\xC3\x80\xC2\xAFlong.xml", "four"},
                                                  {"cut\xC3\xA2\xC2\x82.xml", "five"}}));
}

// Entries written with a data descriptor, and which flag values let it count.
struct DescriptorCase {
    const char* name;
    std::uint16_t flags; // the header's flag field
    bool incompressible; // deflated data larger than the content
    Storage storage;
    bool used; // the entry comes out whole; otherwise no file
};
void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << c.name;
}

class DescriptorTest : public SalvageTest, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorTest, SizesComeFromTheSixteenBytesBeforeTheNextOffset) {
    const DescriptorCase& c = GetParam();
    const std::string content = c.incompressible ? randomBytes(3000, 7) : xmlText(30000, 7);
    const std::vector<Entry> entries = {
        {"word/first.xml", content, c.storage, true},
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
    ::testing::Values(DescriptorCase{"BitThree", 0x0008, false, Storage::Deflated, true},
                      DescriptorCase{"StoredEntryEqualSizes", 0x0008, false, Storage::Stored, true},
                      DescriptorCase{"Utf8FlagAloneCounts", 0x0800, false, Storage::Deflated, true},
                      DescriptorCase{"NegativeFlagDoesNot", 0x8008, false, Storage::Deflated,
                                     false},
                      // The descriptor cannot be used: the stream itself tells where it ends.
                      DescriptorCase{"DataThatDidNotShrinkIsInflatedToItsEnd", 0x0008, true,
                                     Storage::Deflated, true}),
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
    const std::string bytes = entry("first.xml", 45, record) +
                              entry("second.xml", 45, other + record) +
                              entry("third.xml", 44, record) +
                              entry("fourth.xml", 45, shortRecord) + std::string(100, 'z');
    EXPECT_TRUE(extract(bytes));
    // Without the record the header's sizes (0xFFFFFFFF each) stand: equal
    // sizes that run past the end of the archive, whose data does not inflate
    // to that size; the bytes that are there, up to the next header, are copied.
    EXPECT_EQ(outputFiles(),
              (std::map<std::string, std::string>{{"first.xml", text},
                                                  {"second.xml", data},
                                                  {"third.xml", data},
                                                  {"fourth.xml", data + std::string(100, 'z')}}));
}

// The descriptor is consulted only when at least 13 bytes of the archive
// follow the 30-byte header. Here the archive ends with the central-directory
// signature right after the name, so the descriptor overlaps the header; both
// layouts give sizes that would be used (compressed not above uncompressed).
TEST_F(SalvageTest, DescriptorNeedsThirteenBytesAfterTheHeader) {
    struct Case {
        std::string between; // bytes between the name and the final signature
        bool described;
    };
    // Without a descriptor the entry is one whose stream tells its end; here
    // its bytes inflate to nothing.
    for (const Case& c : {Case{std::string("\x02\0\0\0\x03\0\0\0", 8), true},
                          Case{std::string("\0\0\0\xFF\0\0\0", 7), false}}) {
        SCOPED_TRACE(c.between.size() + 5);
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        LocalHeader h;
        h.flags = 8;
        h.name = "a";
        EXPECT_TRUE(extract(ziptest::localHeader(h) + c.between + "PK\x01\x02"));
        ASSERT_EQ(outputFiles().size(), 1u);
        if (!c.described) {
            EXPECT_EQ(outputFiles().begin()->second, "");
        }
    }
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

// The file never gets more than the uncompressed size, and the rest of the
// data is not read.
TEST_F(SalvageTest, InflationEndsOnceTheUncompressedSizeIsReached) {
    const std::string stream = ziptest::deflateRaw(base64Text(60000, 18));
    ASSERT_GT(stream.size(), 40000u);
    LocalHeader h;
    h.name = "short.xml";
    h.crc = 1;
    h.compressedSize = static_cast<std::uint32_t>(stream.size());
    h.uncompressedSize = 100;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + stream + "tail"));
    EXPECT_EQ(outputFiles().at("short.xml"), base64Text(60000, 18).substr(0, 100));
}

// An entry whose first byte is no deflate data: the first block fails, the
// second is read from D + 1, the third from D + 16,385, and so on; every block
// counts 16,384 bytes taken and the restart 1 more. With 40,000 compressed bytes
// the entry ends after the third block, having taken 49,153; so it does with
// 49,153; with 49,154 a fourth block is read from D + 49,153. The file holds
// what the stream's bytes that were fed inflate to. (The stream goes on past
// the entry's data, as the last block may read beyond it.)
struct RestartCase {
    std::uint32_t compressedSize;
    std::size_t streamFed;
};
void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.compressedSize << " compressed bytes";
}

class DataErrorTest : public SalvageTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(DataErrorTest, RestartsOneByteAfterTheFailedBlock) {
    const std::string base64 = base64Text(100000, 11);
    const std::string stream = ziptest::deflateRaw(base64);
    ASSERT_GT(stream.size(), 65536u);
    LocalHeader h;
    h.name = "damaged.xml";
    h.crc = 1;
    h.compressedSize = GetParam().compressedSize;
    h.uncompressedSize = 1000000;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + "\xFF" + stream + std::string(100, 'z')));
    const std::string expected = ziptest::inflateRaw(stream.substr(0, GetParam().streamFed));
    ASSERT_GT(expected.size(), GetParam().streamFed);
    EXPECT_EQ(outputFiles().at("damaged.xml"), expected);
}

INSTANTIATE_TEST_SUITE_P(Salvage, DataErrorTest,
                         ::testing::Values(RestartCase{40000, 32768}, RestartCase{49153, 32768},
                                           RestartCase{49154, 49152}));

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

// Deflate data written bit by bit: fields least significant bit first,
// Huffman codes most significant bit first.
class BitWriter {
public:
    void bits(unsigned value, int count) {
        for (int i = 0; i < count; ++i) {
            m_byte |= ((value >> i) & 1u) << m_used;
            if (++m_used == 8)
                flush();
        }
    }
    void code(unsigned value, int length) {
        for (int i = length - 1; i >= 0; --i)
            bits((value >> i) & 1u, 1);
    }
    std::string finish() {
        if (m_used)
            flush();
        return m_out;
    }

private:
    void flush() {
        m_out.push_back(static_cast<char>(m_byte));
        m_byte = 0;
        m_used = 0;
    }
    std::string m_out;
    unsigned m_byte = 0;
    int m_used = 0;
};

// A call that fills its output space and then meets damage writes what it
// decoded, and the fresh decoder goes on with the input that this call left;
// the file gets its output once that passes what was written.
TEST_F(SalvageTest, FreshDecoderContinuesOnTheInputOfAFilledFailedCall) {
    // An entry of 200 bytes (output space 200): a fixed-code block whose "a"
    // and a copy of 199 bytes fill that space, then an invalid length code 286,
    // then a complete stream on the next byte.
    BitWriter w;
    w.bits(0, 1); // not the final block
    w.bits(1, 2); // fixed codes
    w.code(0x30 + 'a', 8);
    w.code(0xC0 + 3, 8); // length code 283: 195 + 5 extra bits
    w.bits(4, 5);
    w.code(0, 5);        // distance 1
    w.code(0xC0 + 6, 8); // length code 286: invalid
    std::string fresh;
    while (fresh.size() < 520)
        fresh += "fresh stream ";
    std::string data = w.finish() + ziptest::deflateRaw(fresh);
    ASSERT_LT(data.size(), 200u);
    data.resize(200, '\0');
    LocalHeader h;
    h.name = "fresh.txt";
    h.crc = 1;
    h.compressedSize = 200;
    h.uncompressedSize = 5000;
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + "tail"));
    EXPECT_EQ(outputFiles().at("fresh.txt"), std::string(200, 'a') + fresh.substr(200));
}

// What the decoder gave before a data error is kept, also the part that the
// call which met the error decoded: an entry under 16 KB (output space of its
// compressed size) and one of several 16 KB blocks whose error lies inside a
// block.
struct ErrorCase {
    std::size_t before; // bytes of text before the damage
    std::size_t after;  // bytes of text after it
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.before << " bytes before the damage, " << c.after << " after";
}

class BeforeErrorTest : public SalvageTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BeforeErrorTest, TheBytesBeforeADataErrorAreWritten) {
    const std::string text = base64Text(GetParam().before + GetParam().after, 21);
    const std::string before = text.substr(0, GetParam().before);
    // A non-final stream that ends on a byte, then an invalid block type.
    const std::string data = ziptest::deflateRaw(before, 6, false) + "\xFF" +
                             ziptest::deflateRaw(text.substr(GetParam().before));
    LocalHeader h;
    h.name = "word/document.xml";
    h.crc = ziptest::crc32Of(text);
    h.compressedSize = static_cast<std::uint32_t>(data.size());
    h.uncompressedSize = static_cast<std::uint32_t>(text.size());
    const std::size_t space = std::min<std::size_t>(data.size(), 16384);
    ASSERT_NE(before.size() % space, 0u); // the failed call had decoded a part
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + "tail"));
    const std::string file = outputFiles().at("word/document.xml");
    EXPECT_EQ(file.substr(0, before.size()), before);
    EXPECT_EQ(zip.ReadWhole("word/document.xml"), false);
}

INSTANTIATE_TEST_SUITE_P(Salvage, BeforeErrorTest,
                         ::testing::Values(ErrorCase{5000, 3000}, ErrorCase{50000, 30000}));

// A back-reference to before the entry's first byte (what a flipped bit early
// in the data often makes) reads zeros, and the text after it is kept: at the
// very start, and after the file has received some 16 KB blocks. The entry is
// damaged even though its sizes and CRC-32 match what was written.
class ReferenceBeforeStartTest : public SalvageTest,
                                 public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ReferenceBeforeStartTest, ReadsZerosAndGoesOn) {
    const std::string before = base64Text(GetParam(), 22);
    const std::string after = base64Text(30000, 23);
    std::string data = GetParam() > 0 ? ziptest::deflateRaw(before, 6, false) : "";
    BitWriter w;
    w.bits(0, 1);        // not the final block
    w.bits(1, 2);        // fixed codes
    w.code(0xC0 + 5, 8); // length code 285: 258
    w.code(29, 5);       // distance code 29: 24,577 + 13 extra bits
    w.bits(8191, 13);    // distance 32,768
    w.code(0, 7);        // end of block
    w.bits(0, 1);        // a stored block of no bytes, to end on a byte
    w.bits(0, 2);
    data += w.finish() + std::string("\x00\x00\xFF\xFF", 4) + ziptest::deflateRaw(after);
    const std::string expected = before + std::string(258, '\0') + after;
    LocalHeader h;
    h.name = "word/document.xml";
    h.crc = ziptest::crc32Of(expected);
    h.compressedSize = static_cast<std::uint32_t>(data.size());
    h.uncompressedSize = static_cast<std::uint32_t>(expected.size());
    EXPECT_TRUE(extract(ziptest::localHeader(h) + data + "tail"));
    EXPECT_EQ(outputFiles().at("word/document.xml"), expected);
    EXPECT_EQ(zip.ReadWhole("word/document.xml"), false);
}

INSTANTIATE_TEST_SUITE_P(Salvage, ReferenceBeforeStartTest, ::testing::Values(0u, 20000u));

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
