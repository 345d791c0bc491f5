#include "platform/File.h"
#include "platform/Folders.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using platform::File;
using testutil::TempDir;

TEST(File, ReadsShortAtTheEndAndSeeksBeyond32Bits) {
    TempDir dir;
    testutil::writeFile(dir.path() / "a", "hello world");
    File f;
    ASSERT_TRUE(f.open(dir.path() / "a", File::Mode::Read));
    EXPECT_EQ(f.length(), 11u);
    ASSERT_TRUE(f.seek(6));
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), 5u);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(f.position(), 11u);
    ASSERT_TRUE(f.seek(std::uint64_t{5} << 32));
    EXPECT_EQ(f.read(buf, sizeof buf), 0u);
}

TEST(File, OpenFailsOnMissingFileFolderAndSymlinkForWriting) {
    TempDir dir;
    File f;
    EXPECT_FALSE(f.open(dir.path() / "missing", File::Mode::Read));
    EXPECT_FALSE(f.open(dir.path(), File::Mode::Read));
    testutil::writeFile(dir.path() / "target", "keep");
    ASSERT_EQ(::symlink((dir.path() / "target").c_str(), (dir.path() / "link").c_str()), 0);
    EXPECT_FALSE(f.open(dir.path() / "link", File::Mode::CreateReadWrite));
    EXPECT_EQ(testutil::readFile(dir.path() / "target"), "keep");
    // Reading follows a link unless told not to.
    EXPECT_FALSE(f.open(dir.path() / "link", File::Mode::ReadNoFollow));
    EXPECT_FALSE(f.open(dir.path(), File::Mode::ReadNoFollow));
    EXPECT_TRUE(f.open(dir.path() / "target", File::Mode::ReadNoFollow));
    EXPECT_TRUE(f.open(dir.path() / "link", File::Mode::Read));
}

TEST(File, CreateReplacesAndWrites) {
    TempDir dir;
    testutil::writeFile(dir.path() / "b", "old contents");
    {
        File f;
        ASSERT_TRUE(f.open(dir.path() / "b", File::Mode::CreateReadWrite));
        EXPECT_EQ(f.write("new", 3), 3u);
    }
    EXPECT_EQ(testutil::readFile(dir.path() / "b"), "new");
}

TEST(Folders, CreateOneLevelExistsAndSortedListing) {
    TempDir dir;
    EXPECT_TRUE(platform::createFolder(dir.path() / "x"));
    EXPECT_TRUE(platform::createFolder(dir.path() / "x")); // existing: no error
    EXPECT_FALSE(platform::createFolder(dir.path() / "y" / "z"));
    EXPECT_TRUE(platform::exists(dir.path() / "x"));
    EXPECT_FALSE(platform::exists(dir.path() / "y"));
    for (const char* name : {"b", "A", "a", "[x"})
        testutil::writeFile(dir.path() / "x" / name, "");
    std::vector<std::string> names;
    for (const auto& e : platform::listFolder(dir.path() / "x"))
        names.push_back(e.path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "[x", "a", "b"}));
}
