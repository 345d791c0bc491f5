/*
 * Drives the ZIP writer through its create, add-per-entry, close (or drop the handle) sequence,
 * then inspects each written archive from outside with ziptest's byte parser, minizip's reader
 * and, when installed, Info-ZIP's unzip. The tests cover the method chosen from an entry name's
 * suffix, backslashes turned into slashes and kept in added order, large and piecewise-deflated
 * entries, and replacing an existing file. They also cover refused names and sources, a dropped
 * handle, ZIP64 end records from 65,535 entries, and an empty archive. expectSoundLayout holds the
 * layout rules every archive must keep; zipOf builds an archive from a list and returns its bytes.
 */
#include "platform/ZipWriter.h"
#include "platform/ParallelDeflate.h"
#include "tests/common/TempDir.h"
#include "tests/platform/ZipInspect.h"

#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

using namespace platform;
using testutil::TempDir;

namespace {

// Bit 3 of the general-purpose flags marks a data descriptor after the entry data; parseLayout
// takes each entry's length from its local header, so the writer must leave this bit clear.
constexpr std::uint16_t kDataDescriptorFlag = 1u << 3;

// Text that deflates well, so a deflated entry is visibly smaller than its data.
std::string textBytes(std::size_t size) {
    // Each line embeds its starting offset, so the text does not repeat exactly yet still deflates
    // well; resize then cuts the last line so the result is exactly `size` bytes.
    std::string text;
    while (text.size() < size)
        text += "<w:p><w:r><w:t>Line " + std::to_string(text.size()) + "</w:t></w:r></w:p>\n";
    text.resize(size);
    return text;
}

// Checks what every archive of this writer must hold: local headers that carry the CRC
// and sizes (no data descriptors) and agree with the central records, no extra fields,
// and an end record that counts them all.
void expectSoundLayout(const std::string& bytes) {
    const auto layout = ziptest::parseLayout(bytes);
    // An ASSERT in a void helper returns only from the helper; the failure is recorded and the
    // calling test goes on.
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->locals.size(), layout->centrals.size());
    // The 16-bit end-record counts are compared directly, which holds only below 65,535 entries;
    // the ZIP64 case is checked separately.
    EXPECT_EQ(layout->entries, layout->locals.size());
    EXPECT_EQ(layout->entriesOnDisk, layout->locals.size());
    EXPECT_EQ(layout->commentLength, 0);
    EXPECT_TRUE(layout->endsAtEndRecord);
    for (std::size_t i = 0; i < layout->locals.size(); ++i) {
        const auto& local = layout->locals[i];
        const auto& central = layout->centrals[i];
        SCOPED_TRACE(local.name);
        EXPECT_EQ(local.flags & kDataDescriptorFlag, 0);
        EXPECT_EQ(central.flags & kDataDescriptorFlag, 0);
        EXPECT_EQ(local.name, central.name);
        EXPECT_EQ(local.method, central.method);
        EXPECT_EQ(local.crc, central.crc);
        EXPECT_EQ(local.packedSize, central.packedSize);
        EXPECT_EQ(local.size, central.size);
        // Each central record must point at the offset where parseLayout actually found its local
        // header.
        EXPECT_EQ(local.offset, central.localOffset);
        EXPECT_TRUE(local.extra.empty());
        EXPECT_EQ(central.extraLength, 0);
    }
}

std::string zipOf(const std::filesystem::path& archive,
                  const std::vector<std::pair<std::string, std::filesystem::path>>& entries) {
    // EXPECT rather than ASSERT, so a failed create or add still reaches the close and the
    // read-back, and the test reports every failure.
    ZipArchiveHandle zip = CreateZipArchive(archive);
    EXPECT_TRUE(zip);
    for (const auto& [name, source] : entries)
        EXPECT_EQ(AddFileToZipArchive(name, source, zip.get()), kZipOk) << name;
    EXPECT_EQ(CloseZipArchive(std::move(zip)), kZipOk);
    return testutil::readFile(archive);
}

struct MethodCase {
    const char* name;
    std::uint16_t method;
};

// gtest calls this to name a parameter in failure output instead of dumping its raw bytes.
void PrintTo(const MethodCase& c, std::ostream* out) {
    *out << c.name << " -> method " << c.method;
}

class ZipWriterMethod : public testing::TestWithParam<MethodCase> {};

TEST_P(ZipWriterMethod, ChoosesTheMethodFromTheLastSuffix) {
    const MethodCase& c = GetParam();
    TempDir dir;
    const std::string data = textBytes(20000);
    testutil::writeFile(dir.path() / "source", data);
    const std::string bytes = zipOf(dir.path() / "out.zip", {{c.name, dir.path() / "source"}});

    expectSoundLayout(bytes);
    const auto layout = ziptest::parseLayout(bytes);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->locals.size(), 1u);
    EXPECT_EQ(layout->locals[0].method, c.method);
    EXPECT_EQ(layout->locals[0].size, data.size());
    // Method 0 (stored) keeps packed size equal to the data size; method 8 (deflate) must bring
    // 20,000 bytes of textBytes below a quarter, under 5,000.
    if (c.method == 0)
        EXPECT_EQ(layout->locals[0].packedSize, data.size());
    else
        EXPECT_LT(layout->locals[0].packedSize, data.size() / 4);

    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].bytes, data);
    // value_or(true) lets the check pass when unzip is not installed.
    EXPECT_EQ(ziptest::infoZipTests(dir.path() / "out.zip").value_or(true), true);
}

// Stored: last suffixes zip, gz, z, zoo, arc, lzh, arj and tgz in any case. Deflated: png, zipx,
// gzip, no suffix, or a trailing dot. "pack.zip\inside" is deflated because its .zip is not at the
// end, while "word\media\a.gz" is stored.
INSTANTIATE_TEST_SUITE_P(
    Names, ZipWriterMethod,
    testing::Values(MethodCase{"image.PNG", 8}, MethodCase{"notes.ZIP", 0}, MethodCase{"a.Zip", 0},
                    MethodCase{"backup.tar.gz", 0}, MethodCase{"data.zipx", 8},
                    MethodCase{"README", 8}, MethodCase{"old.z", 0}, MethodCase{"old.Z", 0},
                    MethodCase{"x.zoo", 0}, MethodCase{"x.ARC", 0}, MethodCase{"x.lzh", 0},
                    MethodCase{"x.arj", 0}, MethodCase{"x.TGZ", 0}, MethodCase{"x.gzip", 8},
                    MethodCase{"pack.zip\\inside", 8}, MethodCase{"word\\media\\a.gz", 0},
                    MethodCase{"name.", 8}),
    [](const testing::TestParamInfo<MethodCase>& info) {
        // gtest parameter names allow only letters, digits and underscores, so every other
        // character becomes '_' and the index is appended, e.g. "backup.tar.gz" at index 3 gives
        // "backup_tar_gz_3".
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name + "_" + std::to_string(info.index);
    });

TEST(ZipWriter, StoresNamesWithSlashesInTheOrderAdded) {
    TempDir dir;
    testutil::writeFile(dir.path() / "t", "theme");
    testutil::writeFile(dir.path() / "c", "types");
    testutil::writeFile(dir.path() / "r", "rels");
    testutil::writeFile(dir.path() / "empty", "");
    const std::string bytes =
        zipOf(dir.path() / "out.dotx", {{"[Content_Types].xml", dir.path() / "c"},
                                        {"_rels\\.rels", dir.path() / "r"},
                                        {"word\\theme\\theme1.xml", dir.path() / "t"},
                                        {"word/empty.bin", dir.path() / "empty"}});
    expectSoundLayout(bytes);
    const auto entries = ziptest::readEntries(dir.path() / "out.dotx");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, "[Content_Types].xml");
    // A backslash in the given name is stored as '/'; names without one, like
    // "[Content_Types].xml", are kept as given.
    EXPECT_EQ((*entries)[1].name, "_rels/.rels");
    EXPECT_EQ((*entries)[2].name, "word/theme/theme1.xml");
    EXPECT_EQ((*entries)[2].bytes, "theme");
    EXPECT_EQ((*entries)[3].name, "word/empty.bin");
    // An empty source file gives an entry that reads back empty.
    EXPECT_EQ((*entries)[3].bytes, "");
    EXPECT_EQ(ziptest::infoZipTests(dir.path() / "out.dotx").value_or(true), true);
}

TEST(ZipWriter, LargeIncompressibleAndTextFilesReadBack) {
    TempDir dir;
    std::string noise(3 * 1024 * 1024 + 17, '\0');
    // A fixed seed keeps the 3 MiB + 17 bytes of noise the same on every run, and random bytes do
    // not compress.
    std::mt19937 random(7);
    for (char& ch : noise)
        ch = static_cast<char>(random());
    const std::string text = textBytes(5 * 1024 * 1024 + 3);
    testutil::writeFile(dir.path() / "noise", noise);
    testutil::writeFile(dir.path() / "text", text);
    const std::string bytes =
        zipOf(dir.path() / "out.zip", {{"media/image1.png", dir.path() / "noise"},
                                       {"word/document.xml", dir.path() / "text"}});
    expectSoundLayout(bytes);
    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    // EXPECT_TRUE on == instead of EXPECT_EQ, so a failure does not print megabytes of data.
    EXPECT_TRUE((*entries)[0].bytes == noise);
    EXPECT_TRUE((*entries)[1].bytes == text);
}

// Large entries are deflated in pieces on several threads: the pieces join into one
// stream that reads back whole, with the CRC of the whole file, at sizes on and beside
// the pieces' bounds and over several rounds of pieces.
TEST(ZipWriter, LargeEntriesDeflatedInPiecesReadBack) {
    TempDir dir;
    const std::size_t piece = platform::kDeflatePieceBytes;
    // Sizes of exactly two pieces, one byte over two, one byte under three, and 17 pieces plus 5
    // for many rounds.
    for (const std::size_t size : {2 * piece, 2 * piece + 1, 3 * piece - 1, 17 * piece + 5}) {
        SCOPED_TRACE(size);
        const std::string text = textBytes(size);
        testutil::writeFile(dir.path() / "text", text);
        const std::string bytes =
            zipOf(dir.path() / "out.zip", {{"word/document.xml", dir.path() / "text"}});
        expectSoundLayout(bytes);
        const auto layout = ziptest::parseLayout(bytes);
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->centrals.size(), 1u);
        // The central CRC must equal zlib's crc32 over the whole text, so the pieces' checksums
        // must combine into that of the whole file.
        EXPECT_EQ(layout->centrals[0].crc, crc32(0L, reinterpret_cast<const Bytef*>(text.data()),
                                                 static_cast<uInt>(text.size())));
        EXPECT_EQ(layout->centrals[0].size, size);
        EXPECT_LT(layout->centrals[0].packedSize, size / 4);
        const auto entries = ziptest::readEntries(dir.path() / "out.zip");
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_TRUE((*entries)[0].bytes == text);
        // Comparing against optional(false) passes both when unzip succeeds and when it is
        // missing.
        EXPECT_NE(ziptest::infoZipTests(dir.path() / "out.zip"), std::optional<bool>(false));
    }
}

TEST(ZipWriter, ReplacesAnExistingArchive) {
    TempDir dir;
    // The old file is 200,000 bytes; the new archive staying under 1,000 bytes shows the file was
    // truncated, not overwritten in place.
    testutil::writeFile(dir.path() / "out.zip", std::string(200000, 'x'));
    testutil::writeFile(dir.path() / "a", "new contents");
    const std::string bytes = zipOf(dir.path() / "out.zip", {{"a.txt", dir.path() / "a"}});
    EXPECT_LT(bytes.size(), 1000u);
    expectSoundLayout(bytes);
    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].bytes, "new contents");
}

TEST(ZipWriter, CreateFailsWithoutTheFolderOrThroughALink) {
    TempDir dir;
    EXPECT_FALSE(CreateZipArchive(dir.path() / "missing" / "out.zip"));
    // A failed create must not make the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));

    testutil::writeFile(dir.path() / "target", "keep");
    std::filesystem::create_symlink(dir.path() / "target", dir.path() / "link.zip");
    EXPECT_FALSE(CreateZipArchive(dir.path() / "link.zip"));
    EXPECT_EQ(testutil::readFile(dir.path() / "target"), "keep");
}

TEST(ZipWriter, NullHandleDoesNothing) {
    TempDir dir;
    testutil::writeFile(dir.path() / "a", "a");
    // Both calls report kZipNoArchive for a null handle instead of acting.
    EXPECT_EQ(AddFileToZipArchive("a", dir.path() / "a", nullptr), kZipNoArchive);
    EXPECT_EQ(CloseZipArchive(nullptr), kZipNoArchive);
}

TEST(ZipWriter, RefusedEntriesLeaveNoTrace) {
    TempDir dir;
    testutil::writeFile(dir.path() / "a", "good");
    std::filesystem::create_directory(dir.path() / "folder");
    // kZipMaxNameBytes is the longest name accepted; one byte more is refused below.
    const std::string longest(kZipMaxNameBytes, 'n');

    ZipArchiveHandle zip = CreateZipArchive(dir.path() / "out.zip");
    ASSERT_TRUE(zip);
    EXPECT_EQ(AddFileToZipArchive("", dir.path() / "a", zip.get()), kZipBadName);
    EXPECT_EQ(AddFileToZipArchive(longest + "n", dir.path() / "a", zip.get()), kZipBadName);
    // \xC3 opens a two-byte UTF-8 sequence, but '(' is no continuation byte, so the name is not
    // valid UTF-8.
    EXPECT_EQ(AddFileToZipArchive("bad\xC3(utf8", dir.path() / "a", zip.get()), kZipBadName);
    // The length-9 constructor keeps the zero byte, which a plain literal would end at.
    EXPECT_EQ(AddFileToZipArchive(std::string("zero\0byte", 9), dir.path() / "a", zip.get()),
              kZipBadName);
    EXPECT_EQ(AddFileToZipArchive("missing", dir.path() / "missing", zip.get()),
              kZipUnreadableFile);
    // A folder as source is unreadable like a missing file.
    EXPECT_EQ(AddFileToZipArchive("folder", dir.path() / "folder", zip.get()), kZipUnreadableFile);
    EXPECT_EQ(AddFileToZipArchive(longest, dir.path() / "a", zip.get()), kZipOk);
    // A valid two-byte UTF-8 sequence is accepted.
    EXPECT_EQ(AddFileToZipArchive("caf\xC3\xA9.txt", dir.path() / "a", zip.get()), kZipOk);
    EXPECT_EQ(CloseZipArchive(std::move(zip)), kZipOk);

    expectSoundLayout(testutil::readFile(dir.path() / "out.zip"));
    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    // Only the two accepted entries exist, and the layout check above shows the refused calls left
    // nothing behind.
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, longest);
    EXPECT_EQ((*entries)[1].name, "caf\xC3\xA9.txt");
}

TEST(ZipWriter, HandleLeftOpenIsClosedWhenDropped) {
    TempDir dir;
    testutil::writeFile(dir.path() / "a", "dropped");
    {
        ZipArchiveHandle zip = CreateZipArchive(dir.path() / "out.zip");
        ASSERT_TRUE(zip);
        EXPECT_EQ(AddFileToZipArchive("a", dir.path() / "a", zip.get()), kZipOk);
    }
    expectSoundLayout(testutil::readFile(dir.path() / "out.zip"));
    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].bytes, "dropped");
}

// From 65,535 entries on, the end record's 16-bit counts say 0xFFFF and the ZIP64
// end record, found through its locator right before the end record, holds them.
class ZipWriterManyEntries : public testing::TestWithParam<std::uint64_t> {};

TEST_P(ZipWriterManyEntries, GetZip64EndRecords) {
    const std::uint64_t count = GetParam();
    TempDir dir;
    testutil::writeFile(dir.path() / "a", "x");
    ZipArchiveHandle zip = CreateZipArchive(dir.path() / "out.zip");
    ASSERT_TRUE(zip);
    for (std::uint64_t i = 0; i < count; ++i)
        ASSERT_EQ(AddFileToZipArchive("e/" + std::to_string(i), dir.path() / "a", zip.get()),
                  kZipOk);
    ASSERT_EQ(CloseZipArchive(std::move(zip)), kZipOk);

    const std::string bytes = testutil::readFile(dir.path() / "out.zip");
    // 22 bytes of end record, 20 of ZIP64 locator and 56 of ZIP64 end record.
    ASSERT_GT(bytes.size(), 22u + 20u + 56u);
    const std::size_t end = bytes.size() - 22;
    ASSERT_EQ(ziptest::get32(bytes, end), 0x06054b50u);
    EXPECT_EQ(ziptest::get16(bytes, end + 8), 0xFFFF);
    EXPECT_EQ(ziptest::get16(bytes, end + 10), 0xFFFF);
    // The locator sits right before the end record.
    const std::size_t locator = end - 20;
    ASSERT_EQ(ziptest::get32(bytes, locator), 0x07064b50u);
    // The locator holds the ZIP64 end record's offset at +8, which must be directly before the
    // locator.
    const std::size_t record = ziptest::get32(bytes, locator + 8);
    ASSERT_EQ(record, locator - 56);
    ASSERT_EQ(ziptest::get32(bytes, record), 0x06064b50u);
    // Little-endian 64-bit read from two 32-bit halves.
    const auto get64 = [&](std::size_t at) {
        return ziptest::get32(bytes, at) | static_cast<std::uint64_t>(ziptest::get32(bytes, at + 4))
                                               << 32;
    };
    // +24 holds the entries on this disk and +32 the total; both must give the full count, which
    // the 16-bit fields cannot.
    EXPECT_EQ(get64(record + 24), count);
    EXPECT_EQ(get64(record + 32), count);
    EXPECT_EQ(get64(record + 40), ziptest::get32(bytes, end + 12)); // central directory size
    EXPECT_EQ(get64(record + 48), ziptest::get32(bytes, end + 16)); // and where it begins
    // The central directory must end exactly where the ZIP64 end record begins.
    EXPECT_EQ(get64(record + 48) + get64(record + 40), record);

    EXPECT_NE(ziptest::infoZipTests(dir.path() / "out.zip"), std::optional<bool>(false));
    const auto entries = ziptest::readEntries(dir.path() / "out.zip");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), count);
}

// 65,535 is the first count whose 16-bit fields read 0xFFFF, and 65,536 is one past what 16 bits
// hold.
INSTANTIATE_TEST_SUITE_P(Counts, ZipWriterManyEntries, testing::Values(65535u, 65536u));

TEST(ZipWriter, EmptyArchiveIsAnEndRecordOnly) {
    TempDir dir;
    const std::string bytes = zipOf(dir.path() / "out.zip", {});
    // With no entries the archive is the 22-byte end record and nothing else.
    EXPECT_EQ(bytes.size(), 22u);
    expectSoundLayout(bytes);
}

} // namespace
