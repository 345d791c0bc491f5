// The scan of Zip::Extract: the block edges, the header tests of a full block,
// the last block, the central-directory stop, the stop flag, the result, and
// the fast search against a walk that tests every position in turn.

#include "tests/salvage/ReferenceWalk.h"
#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/ZipBuilder.h"

#include <random>

using ziptest::LocalHeader;
using ziptest::localHeader;
using ziptest::referenceWalk;

namespace {

constexpr std::size_t MB = 1048576;
const std::string kCentral("PK\x01\x02", 4);
const std::string kLocal("PK\x03\x04", 4);

// `size` bytes with no signature in them.
std::string filler(std::size_t size) {
    return std::string(size, 'x');
}

void place(std::string& bytes, std::size_t at, std::string_view what) {
    bytes.replace(at, what.size(), what);
}

// A stored entry's header whose data is the `dataSize` bytes that follow it.
std::string storedHeader(std::string name, std::uint32_t dataSize, std::uint32_t crc = 1) {
    LocalHeader h;
    h.method = 0;
    h.name = std::move(name);
    h.crc = crc;
    h.compressedSize = h.uncompressedSize = dataSize;
    return localHeader(h);
}

} // namespace

class ScanTest : public SalvageTest {
protected:
    // Extracts `bytes` and checks the offsets and messages against the plain walk.
    void expectReference(const std::string& bytes, std::size_t stopAfter = 0) {
        progress.onMessage = [this, stopAfter](const testutil::ProgressMessage&) {
            if (progress.messages.size() == stopAfter)
                GetApp().m_bProcessRunning = 0;
        };
        EXPECT_TRUE(extract(bytes));
        const auto expected = referenceWalk(bytes, stopAfter);
        EXPECT_EQ(zip.offsets(), expected.offsets);
        if (zip.walked() == zip.offsets()) {
            EXPECT_EQ(progress.messages, expected.messages);
            return;
        }
        // The extraction searched again what the scan jumped over and walked
        // more offsets: the scan's messages are the same, and the call still
        // ends at 1000.
        ASSERT_GT(progress.messages.size(), expected.scanMessages);
        EXPECT_TRUE(std::equal(expected.messages.begin(),
                               expected.messages.begin() +
                                   static_cast<std::ptrdiff_t>(expected.scanMessages),
                               progress.messages.begin()));
        EXPECT_EQ(progress.messages.back(), expected.messages.back());
    }
};

// Probes placed at the edges of the searched range, in archives without any
// other signature: which offsets the scan records.
struct EdgeCase {
    const char* name;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::string>> probes;
    std::vector<std::uint64_t> offsets;
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockEdgeTest : public ScanTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(BlockEdgeTest, RecordsExactlyTheOffsetsOfTheWalk) {
    const EdgeCase& c = GetParam();
    std::string bytes = filler(c.size);
    for (const auto& [at, what] : c.probes)
        place(bytes, at, what);
    expectReference(bytes);
    EXPECT_EQ(zip.offsets(), c.offsets);
}

std::string invalidHeader() {
    LocalHeader h;
    h.version = 0x8000; // negative as a signed 16-bit number
    h.name = "n";
    return localHeader(h);
}

INSTANTIATE_TEST_SUITE_P(
    Salvage, BlockEdgeTest,
    ::testing::Values(
        // 1 MB + 10: the full block is tested up to 1,048,545, the rest is read
        // from 1,048,516 to the end, so every position up to the last possible
        // one (1,048,582) is tested.
        EdgeCase{"OneMegabytePlusTen", MB + 10, {}, {}},
        EdgeCase{"OneMegabytePlusTenLastTested", MB + 10, {{1048545, kCentral}}, {1048545}},
        EdgeCase{"OneMegabytePlusTenAfterTheBlock", MB + 10, {{1048546, kCentral}}, {1048546}},
        EdgeCase{"OneMegabytePlusTenLastPosition", MB + 10, {{1048582, kLocal}}, {1048582}},
        // Exactly 2 MB: blocks at 0 and 1,048,516; the full blocks test up to
        // 2,097,061, and the rest from 2,097,032 to the end is searched too.
        EdgeCase{"TwoMegabytesLastTested", 2 * MB, {{2097061, kCentral}}, {2097061}},
        EdgeCase{"TwoMegabytesAfterTheBlocks", 2 * MB, {{2097062, kCentral}}, {2097062}},
        EdgeCase{"TwoMegabytesLastPosition", 2 * MB, {{2 * MB - 4, kLocal}}, {2 * MB - 4}},
        // An invalid header near the end of a block moves the search 30 bytes
        // past the block's limit; the next block starts on it again, and the
        // last block records it without any test.
        EdgeCase{
            "InvalidHeaderMetAgainInLastBlock", MB + 10, {{1048520, invalidHeader()}}, {1048520}},
        EdgeCase{
            "InvalidHeaderMetAgainInFullBlock", 2 * MB + 100, {{1048520, invalidHeader()}}, {}},
        // A zero-size header at block position 1,048,530 is recorded twice.
        EdgeCase{"ZeroSizeHeaderRecordedTwice",
                 2 * MB + 100,
                 {{1048530, storedHeader("z.txt", 0)}},
                 {1048530, 1048530}},
        // A jump over 2,000,000 bytes from 1,000,000: the next block starts at
        // 2 MB - 30, so a signature just before it is never tested.
        EdgeCase{"JumpNextBlockStartsThirtyBeforeTwoMegabytes",
                 4 * MB,
                 {{1000000, storedHeader("big.bin", 2000000)}, {2097122, kCentral}},
                 {1000000, 2097122}},
        EdgeCase{"JumpSkipsPositionsBeforeNextBlock",
                 4 * MB,
                 {{1000000, storedHeader("big.bin", 2000000)}, {2097121, kCentral}},
                 {1000000}},
        // The first central-directory header ends the scan.
        EdgeCase{"CentralDirectoryEndsScan",
                 3 * MB,
                 {{500, kCentral}, {1000, storedHeader("late.txt", 0)}, {2 * MB, kCentral}},
                 {500}},
        // A central-directory signature met on a multiple of 10,000 has that
        // position reported twice: on the step onto it and after its test.
        EdgeCase{"CentralDirectoryOnReportPosition", 2 * MB, {{30000, kCentral}}, {30000}},
        EdgeCase{"LastBlockCentralDirectoryOnReportPosition", 25000, {{20000, kCentral}}, {20000}},
        // The last four bytes of the last block are tested.
        EdgeCase{"LastBlockLastPosition", 5000, {{4996, kCentral}}, {4996}},
        EdgeCase{"LastBlockLocalHeaderAtTheEnd", 5000, {{4996, kLocal}}, {4996}},
        EdgeCase{"CentralDirectoryEndsLastBlock",
                 5000,
                 {{100, kLocal}, {200, kCentral}, {300, kLocal}},
                 {100, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanTest, OneMegabytePlusTenReportsEveryTenThousandth) {
    expectReference(filler(MB + 10));
    // 104 multiples of 10,000 below 1,048,546, then the extraction's 0 and 1000.
    const auto p = positions();
    ASSERT_EQ(p.size(), 106u);
    EXPECT_EQ(p.front(), static_cast<std::uintptr_t>(10000.0 / (MB + 10) * 1000.0));
    EXPECT_EQ(p[103], static_cast<std::uintptr_t>(1040000.0 / (MB + 10) * 1000.0));
    EXPECT_EQ(p[104], 0u);
    EXPECT_EQ(p[105], 1000u);
}

TEST_F(ScanTest, JumpedEntryIsCopiedInChunks) {
    std::string bytes = filler(4 * MB);
    std::mt19937 rng(7);
    for (std::size_t i = 1000037; i < 3000037; ++i)
        bytes[i] = static_cast<char>('a' + rng() % 26);
    place(bytes, 1000000, storedHeader("big.bin", 2000000));
    expectReference(bytes);
    EXPECT_EQ(outputFiles().at("big.bin"), bytes.substr(1000037, 2000000));
}

// The header tests of a full block, read as signed 16-bit numbers.
struct HeaderCase {
    const char* name;
    std::uint16_t version, flags, nameLength, extraLength;
    bool recorded;
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class FullBlockHeaderTest : public ScanTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(FullBlockHeaderTest, AcceptsOnlyHeadersThatPassTheSignedTests) {
    const HeaderCase& c = GetParam();
    std::string header;
    ziptest::putU32(header, 0x04034B50);
    ziptest::putU16(header, c.version);
    ziptest::putU16(header, c.flags);
    header += std::string(18, '\0');
    ziptest::putU16(header, c.nameLength);
    ziptest::putU16(header, c.extraLength);
    std::string bytes = filler(MB + 5000);
    place(bytes, 100, header + std::string(c.nameLength < 2000 ? c.nameLength : 0, 'n'));
    expectReference(bytes);
    EXPECT_EQ(zip.offsets(),
              c.recorded ? std::vector<std::uint64_t>{100} : std::vector<std::uint64_t>{});
    // A recorded 1,024-byte name is passed over by the extraction.
    if (c.nameLength > 1023) {
        EXPECT_TRUE(outputFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Salvage, FullBlockHeaderTest,
                         ::testing::Values(HeaderCase{"NameLength1024", 20, 0, 1024, 0, true},
                                           HeaderCase{"NameLength1025", 20, 0, 1025, 0, false},
                                           HeaderCase{"NameLength0x8000", 20, 0, 0x8000, 0, true},
                                           HeaderCase{"NegativeVersion", 0xFFFF, 0, 5, 0, false},
                                           HeaderCase{"NegativeFlags", 20, 0x8000, 5, 0, false},
                                           HeaderCase{"NegativeExtra", 20, 0, 5, 0x8001, false},
                                           HeaderCase{"LargestPositive", 0x7FFF, 0x7FFF, 5, 0x7FFF,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanTest, LastBlockRecordsEverySignatureAndMovesFourBytesOn) {
    // Below 1 MB nothing is tested: signatures inside data and back-to-back
    // ones are all recorded; "PK\3" followed by a signature is one step.
    std::string bytes = filler(30000);
    place(bytes, 0, invalidHeader());
    place(bytes, 9996, kLocal + kLocal);
    place(bytes, 20000, std::string("PK\x03", 3) + kLocal);
    expectReference(bytes);
    EXPECT_EQ(zip.offsets(), (std::vector<std::uint64_t>{0, 9996, 10000, 20003}));
}

TEST_F(ScanTest, EmptyArchiveSendsOnlyTheFrame) {
    EXPECT_TRUE(extract(""));
    EXPECT_EQ(progress.messages,
              (std::vector<testutil::ProgressMessage>{{WM_PROGRESS_SETRANGE, 0, 1000},
                                                      {WM_PROGRESS_SETPOS, 0, 0},
                                                      {WM_PROGRESS_SETPOS, 1000, 0}}));
}

TEST_F(ScanTest, ArchiveThatCannotBeOpenedFailsBeforeAnyMessage) {
    EXPECT_FALSE(zip.Extract(m_dir.path() / "missing.zip", outFolder()));
    EXPECT_FALSE(zip.Extract(outPath(), outFolder())); // a folder
    EXPECT_TRUE(progress.messages.empty());
    EXPECT_TRUE(zip.offsets().empty());
}

TEST_F(ScanTest, EachCallScansOnlyItsOwnArchive) {
    std::string first = filler(3000);
    place(first, 10, kLocal);
    place(first, 20, kCentral);
    EXPECT_TRUE(extract(first));
    progress.messages.clear();
    std::string second = filler(3000);
    place(second, 500, kLocal);
    expectReference(second);
    EXPECT_EQ(zip.offsets(), std::vector<std::uint64_t>{500});
}

// A stop found during the scan ends it at once; the extraction stops before its
// first offset, and positions 0 and 1000 follow.
TEST_F(ScanTest, StopDuringScanEndsWithZeroAndThousand) {
    std::string bytes = filler(3 * MB);
    place(bytes, 100, storedHeader("a.txt", 10));
    place(bytes, 2 * MB, storedHeader("b.txt", 10));
    const std::size_t stopAfter = 20;
    expectReference(bytes, stopAfter);
    ASSERT_EQ(progress.messages.size(), stopAfter + 2);
    EXPECT_EQ(positions().back(), 1000u);
    EXPECT_EQ(positions()[positions().size() - 2], 0u);
    EXPECT_EQ(zip.offsets(), std::vector<std::uint64_t>{100});
    EXPECT_TRUE(outputFiles().empty());
}

TEST_F(ScanTest, StopBeforeTheCallSendsOnlyTheFrame) {
    std::string bytes = filler(3000);
    place(bytes, 10, storedHeader("a.txt", 5));
    GetApp().m_bProcessRunning = 0;
    EXPECT_TRUE(extract(bytes));
    EXPECT_EQ(progress.messages,
              (std::vector<testutil::ProgressMessage>{{WM_PROGRESS_SETRANGE, 0, 1000},
                                                      {WM_PROGRESS_SETPOS, 0, 0},
                                                      {WM_PROGRESS_SETPOS, 1000, 0}}));
    EXPECT_TRUE(outputFiles().empty());
}

// Random archives, dense with "P", "K", signatures and headers near the block
// edges, each also stopped at several points: the fast search must record and
// send exactly what the plain walk does.
struct RandomCase {
    unsigned seed;
    std::size_t size;
};
void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << "seed " << c.seed << ", " << c.size << " bytes";
}

class FastSearchTest : public ScanTest, public ::testing::WithParamInterface<RandomCase> {
protected:
    static std::string randomArchive(unsigned seed, std::size_t size) {
        std::mt19937 rng(seed);
        std::string bytes;
        bytes.reserve(size);
        const char dense[] = {'P', 'K', 1, 2, 3, 4, 0, 'x', '\xFF', 'P', 'K'};
        while (bytes.size() < size) {
            const std::size_t run = std::min<std::size_t>(size - bytes.size(), 1 + rng() % 30000);
            const unsigned kind = rng() % 3;
            for (std::size_t i = 0; i < run; ++i)
                bytes.push_back(kind == 0   ? static_cast<char>(rng())
                                : kind == 1 ? dense[rng() % sizeof dense]
                                            : 'y');
        }
        // Headers with small and jumping sizes, some near block edges.
        for (int i = 0; i < 60; ++i) {
            LocalHeader h;
            h.version = static_cast<std::uint16_t>(rng() % 4 == 0 ? 0x8000 : 20);
            h.flags = static_cast<std::uint16_t>(rng() % 16);
            h.crc = rng();
            const unsigned r = rng() % 10;
            h.compressedSize = r < 6 ? rng() % 5000 : r < 9 ? rng() % (3 * MB) : 0;
            h.uncompressedSize = rng() % 3 == 0 ? h.compressedSize : rng() % 20000;
            h.name = "h" + std::to_string(i) + (rng() % 2 ? "/f.bin" : ".bin");
            const std::string header = localHeader(h);
            std::size_t at = rng() % size;
            if (i % 4 == 0)
                at = (rng() % 4 + 1) * MB - 60 + rng() % 60;
            if (at + header.size() <= size)
                place(bytes, at, header);
        }
        // Signatures where a report falls, and at the very end.
        for (int i = 0; i < 20; ++i) {
            const std::size_t at = (rng() % (size / 10000 + 1)) * 10000;
            if (at + 4 <= size)
                place(bytes, at, rng() % 2 ? kLocal : kCentral);
        }
        place(bytes, size - 4, rng() % 2 ? kLocal : kCentral);
        return bytes;
    }
};

TEST_P(FastSearchTest, MatchesThePlainWalkAlsoWhenStopped) {
    const RandomCase& c = GetParam();
    const std::string bytes = randomArchive(c.seed, c.size);
    const std::size_t total = referenceWalk(bytes).messages.size();
    std::mt19937 rng(c.seed);
    for (const std::size_t stopAfter :
         {std::size_t{0}, std::size_t{1}, 2 + rng() % (total - 2), total - 2, total - 1}) {
        SCOPED_TRACE("stop after message " + std::to_string(stopAfter));
        std::filesystem::remove_all(outPath());
        std::filesystem::create_directory(outPath());
        GetApp().m_bProcessRunning = 1;
        progress.messages.clear();
        expectReference(bytes, stopAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Salvage, FastSearchTest,
                         ::testing::Values(RandomCase{1, 70000}, RandomCase{2, 900000},
                                           RandomCase{3, MB + 10}, RandomCase{4, 2 * MB},
                                           RandomCase{5, 2 * MB + 777},
                                           RandomCase{6, 3 * MB + 12345}, RandomCase{7, 5 * MB + 3},
                                           RandomCase{8, 4 * MB - 1}));
