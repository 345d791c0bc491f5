// Archives made to stall the salvage or fill the disk: a stored streamed
// entry among thousands of false descriptors is proved by the one that fits,
// an entry is never written past what its reader can use, and a full file
// system ends the entry and the walk.
#include "tests/common/SmallTmpfs.h"
#include "tests/salvage/HostileZips.h"
#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/ZipBuilder.h"

#include <string>

namespace fs = std::filesystem;
using namespace ziptest;

namespace {

// The data of manyDescriptors(count, true): everything between the header and
// the proving descriptor.
std::string dataOfManyDescriptors(const std::string& archive) {
    const std::size_t dataStart = 30 + std::string_view("word/document.xml").size();
    return archive.substr(dataStart, archive.size() - dataStart - 16);
}

// A deflated entry whose header claims 0xFFFFFFFF bytes of zeros and whose
// data inflates to `zeros` of them.
std::string claimsFourGigabytes(const std::string& name, std::size_t zeros) {
    const std::string data = deflateRaw(std::string(zeros, '\0'));
    LocalHeader header;
    header.name = name;
    header.crc = 1;
    header.compressedSize = static_cast<std::uint32_t>(data.size());
    header.uncompressedSize = 0xFFFFFFFFu;
    return localHeader(header) + data;
}

} // namespace

using HostileTest = SalvageTest;

TEST_F(HostileTest, ManyFalseDescriptorsLeaveTheOneThatProvesTheData) {
    const std::string archive = manyDescriptors(20000, true);
    ASSERT_TRUE(extract(archive));
    const auto files = outputFiles();
    ASSERT_EQ(files.count("word/document.xml"), 1u);
    EXPECT_EQ(files.at("word/document.xml"), dataOfManyDescriptors(archive));
}

// A stored entry that claims the rest of the archive, which holds another
// entry: proved by its CRC-32 it keeps it all, as its own data.
TEST_F(HostileTest, AStoredEntryClaimingTheRestIsProvedByItsChecksum) {
    const Package inner = buildPackage({{"inner.xml", "inner text", Storage::Stored}});
    std::string filler(9000, 'f'); // beyond one kept prefix of the checksum pass
    const std::string content = filler + inner.bytes;
    Package outer = buildPackage({{"outer.bin", content, Storage::Stored}});
    ASSERT_TRUE(extract(outer.bytes));
    const auto files = outputFiles();
    EXPECT_EQ(files.at("outer.bin"), content);
    EXPECT_EQ(files.count("inner.xml"), 0u) << "the inner entry is part of the outer one's data";
}

struct CapCase {
    std::string name;
    std::uint64_t expectedSize;
};

class EntryCapTest : public SalvageTest, public ::testing::WithParamInterface<CapCase> {};

// With the document's limit lowered to 1 MB, "word/document.xml" stops there
// while any other entry is written as far as its data goes.
TEST_P(EntryCapTest, ADocumentStopsAtTheEnginesLimit) {
    zip.m_documentLimit = 1u << 20;
    ASSERT_TRUE(extract(claimsFourGigabytes(GetParam().name, 3u << 20)));
    std::error_code ec;
    EXPECT_EQ(fs::file_size(outPath() / GetParam().name, ec), GetParam().expectedSize);
    EXPECT_FALSE(zip.noSpace());
}

INSTANTIATE_TEST_SUITE_P(Names, EntryCapTest,
                         ::testing::Values(CapCase{"word/document.xml", 1u << 20},
                                           CapCase{"word/styles.xml", 3u << 20},
                                           CapCase{"document.xml", 3u << 20}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(EntryLimits, FollowTheEngineAndTheFormat) {
    EXPECT_EQ(Zip::kMostDocumentBytes, (std::uint64_t{1} << 31) - 1);
    EXPECT_EQ(Zip::kMostEntryBytes, (std::uint64_t{1} << 32) - 1);
}

// A file system of 256 KB, or one with room for only a few folders (a tmpfs,
// which needs root): the entry that does not fit ends where the room ends,
// the walk writes nothing after it, and the call says so.
struct FullCase {
    unsigned inodes;        // 0: room for files and folders, but 256 KB of data
    std::string firstEntry; // the name of the entry that does not fit
};

void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.firstEntry << " with " << c.inodes << " inodes";
}

class FullFileSystemTest : public SalvageTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullFileSystemTest, EndsTheEntryAndTheWalk) {
    const fs::path small = m_dir.path() / "small";
    const testutil::SmallTmpfs tmpfs(small, 256, GetParam().inodes);
    if (!tmpfs.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    const std::string archive = claimsFourGigabytes(GetParam().firstEntry, 1u << 20) +
                                buildPackage({{"after.xml", "later entry"}}).bytes;
    testutil::writeFile(archivePath(), archive);
    ASSERT_TRUE(zip.Extract(archivePath(), small.string() + "/"));
    EXPECT_TRUE(zip.noSpace());
    const fs::path first = small / GetParam().firstEntry;
    EXPECT_LT(fs::exists(first) ? fs::file_size(first) : 0, 1u << 20);
    EXPECT_FALSE(fs::exists(small / "after.xml"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullFileSystemTest,
                         ::testing::Values(FullCase{0, "word/document.xml"},
                                           FullCase{3, "a/b/c/d/document.xml"}),
                         [](const auto& info) { return info.param.inodes ? "Inodes" : "Bytes"; });
