// Entry names: the split at "/" and "\", the components that are dropped so that
// every file lands below the output folder, and symbolic links never followed.

#include "salvage/EntryName.h"
#include "tests/salvage/SalvageFixture.h"
#include "tests/salvage/ZipBuilder.h"

#include <unistd.h>

using ziptest::Entry;
using ziptest::Storage;

// One name handed to safeEntryPath, with the components it should yield, joined by "/".
struct NameCase {
    std::string name;
    std::string path; // relative path below the output folder; empty: passed over
};
// Quotes the name, so that empty, "." and ".." cases can be told apart in the test output.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << '"';
}

class EntryNameTest : public ::testing::TestWithParam<NameCase> {};

// Joining with "/" turns an empty component list into the empty string, which is how a passed-over
// name is expected. "a\\b\\c.xml" must split into three parts to match "a/b/c.xml".
TEST_P(EntryNameTest, StaysBelowTheOutputFolder) {
    const NameCase& c = GetParam();
    std::string joined;
    for (const auto& part : salvage::safeEntryPath(c.name))
        joined += (joined.empty() ? "" : "/") + part;
    EXPECT_EQ(joined, c.path);
}

// The cases expect ".." components to be dropped, not resolved, so "../../a/../b.xml" keeps a and
// gives "a/b.xml". A prefix up to a colon goes too, so "C:x.xml" gives "x.xml" and "a:b/c" gives
// "b/c". A name with no file component left, such as "word/" or "C:", yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Salvage, EntryNameTest,
    ::testing::Values(NameCase{"[Content_Types].xml", "[Content_Types].xml"},
                      NameCase{"word/document.xml", "word/document.xml"},
                      NameCase{"a/b/c.xml", "a/b/c.xml"}, NameCase{"a\\b\\c.xml", "a/b/c.xml"},
                      NameCase{"../evil.xml", "evil.xml"}, NameCase{"../../a/../b.xml", "a/b.xml"},
                      NameCase{"/etc/evil.xml", "etc/evil.xml"},
                      NameCase{"\\\\server\\share\\x.xml", "server/share/x.xml"},
                      NameCase{"C:\\Windows\\x.xml", "Windows/x.xml"}, NameCase{"C:x.xml", "x.xml"},
                      NameCase{"/d:/x.xml", "x.xml"}, NameCase{"a/C:/b.xml", "a/b.xml"},
                      NameCase{"a//b/./c.xml", "a/b/c.xml"}, NameCase{"a:b/c", "b/c"},
                      NameCase{"word/", ""}, NameCase{"..", ""}, NameCase{"a/..", ""},
                      NameCase{"C:", ""}, NameCase{"/", ""}, NameCase{".", ""}));

// Runs the same kinds of names through a whole extraction. The entries named ".." and "word/"
// leave no file, and every other entry lands below the output folder at the path that
// safeEntryPath gives.
TEST_F(SalvageTest, HostileNamesLandBelowTheOutputFolder) {
    const auto package =
        ziptest::buildPackage({{"../up.txt", "1", Storage::Stored},
                               {"../../../../../../tmp/abs.txt", "2", Storage::Stored},
                               {"/rooted.txt", "3", Storage::Stored},
                               {"\\back\\slash.txt", "4", Storage::Stored},
                               {"C:\\drive.txt", "5", Storage::Stored},
                               {"a/../../b.txt", "6", Storage::Stored},
                               {"..", "7", Storage::Stored},
                               {"word/", "8", Storage::Stored}});
    EXPECT_TRUE(extract(package.bytes));
    EXPECT_EQ(outputFiles(), (std::map<std::string, std::string>{{"up.txt", "1"},
                                                                 {"tmp/abs.txt", "2"},
                                                                 {"rooted.txt", "3"},
                                                                 {"back/slash.txt", "4"},
                                                                 {"drive.txt", "5"},
                                                                 {"a/b.txt", "6"}}));
    // Nothing beside the archive and the output folder.
    std::vector<std::string> top;
    // The folder that holds the archive must hold nothing but it and the output folder, so no
    // entry was written one level up. The names are sorted because directory iteration has no set
    // order.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"archive.zip", "out"}));
}

// Links made inside the output folder before the extraction point outside it. Entries under them
// must not reach the outside folder, while fine.txt is still written, so a refused entry does not
// end the walk.
TEST_F(SalvageTest, NothingIsWrittenThroughSymbolicLinks) {
    const auto outside = m_dir.path() / "outside";
    std::filesystem::create_directory(outside);
    testutil::writeFile(outside / "target.txt", "keep");
    std::filesystem::create_directory_symlink(outside, outPath() / "linked");
    std::filesystem::create_symlink(outside / "target.txt", outPath() / "file.txt");
    const auto package = ziptest::buildPackage({{"linked/evil.txt", "evil", Storage::Stored},
                                                {"linked/sub/evil.txt", "evil", Storage::Stored},
                                                {"file.txt", "evil", Storage::Stored},
                                                {"fine.txt", "fine", Storage::Stored}});
    EXPECT_TRUE(extract(package.bytes));
    // The target behind file.txt keeps its content, so the link was not written through.
    EXPECT_EQ(testutil::readFile(outside / "target.txt"), "keep");
    // Only target.txt is in the outside folder, so neither linked/evil.txt nor a folder sub was
    // made through the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
    EXPECT_EQ(testutil::readFile(outPath() / "fine.txt"), "fine");
}

// A file where a later entry needs a folder: a junk entry named like a folder
// ("word/media", no extension) gives way to the entries below it, while a part
// ("_rels/.rels") keeps its place against a junk entry named below it. A folder
// that an earlier junk entry made stays: the part after it is not written (the
// rebuild then keeps the skeleton's part of that name).
struct BlockCase {
    const char* name;
    // Entries in archive order, which decides whether a file or a folder of the same name wins.
    std::vector<Entry> entries;
    // Every file expected below the output folder, by relative path, with its content.
    std::map<std::string, std::string> files;
};
void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

class BlockingEntryTest : public SalvageTest, public ::testing::WithParamInterface<BlockCase> {};

// Besides the files on disk, the recorded outcomes, read back by path, must match the expected
// files exactly. An entry that gave way therefore leaves no record.
TEST_P(BlockingEntryTest, CostsNoEntryBelowIt) {
    EXPECT_TRUE(extract(ziptest::buildPackage(GetParam().entries).bytes));
    EXPECT_EQ(outputFiles(), GetParam().files);
    // Every record names a file that is there: none the file that gave way.
    std::map<std::string, std::string> recorded;
    for (const Zip::EntryOutcome& outcome : zip.outcomes())
        recorded[outcome.path] = testutil::readFile(outPath() / outcome.path);
    EXPECT_EQ(recorded, GetParam().files);
}

// Junk named like a folder gives way whether it comes before or after the entries below it. A part
// written first keeps its place. A part that comes after junk below its name is not written, and
// the junk stays.
INSTANTIATE_TEST_SUITE_P(
    Salvage, BlockingEntryTest,
    ::testing::Values(BlockCase{"JunkFileBeforeTheFolder",
                                {{"word/media", "junk", Storage::Stored},
                                 {"word/media/image1.jpg", "jpeg 1", Storage::Stored},
                                 {"word/media/image2.png", "png 2", Storage::Stored}},
                                {{"word/media/image1.jpg", "jpeg 1"},
                                 {"word/media/image2.png", "png 2"}}},
                      BlockCase{"JunkFileAfterTheFolder",
                                {{"word/media/image1.jpg", "jpeg 1", Storage::Stored},
                                 {"word/media", "junk", Storage::Stored}},
                                {{"word/media/image1.jpg", "jpeg 1"}}},
                      BlockCase{"JunkFileBeforeTheTopFolder",
                                {{"word", "junk", Storage::Stored},
                                 {"word/document.xml", "<w:document/>", Storage::Stored}},
                                {{"word/document.xml", "<w:document/>"}}},
                      BlockCase{"PartBeforeJunkBelowIt",
                                {{"_rels/.rels", "<Relationships/>", Storage::Stored},
                                 {"_rels/.rels/a.xml", "junk", Storage::Stored}},
                                {{"_rels/.rels", "<Relationships/>"}}},
                      BlockCase{"PartAfterJunkBelowIt",
                                {{"[Content_Types].xml/a.xml", "junk", Storage::Stored},
                                 {"[Content_Types].xml", "<Types/>", Storage::Stored}},
                                {{"[Content_Types].xml/a.xml", "junk"}}}),
    [](const auto& info) { return std::string(info.param.name); });
