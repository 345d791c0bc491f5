/*
 * Exercises platform::File and the folder helpers in a fresh temporary folder per test. The tests
 * cover short reads and seeks past 32 bits, open modes against links, folders and FIFOs, replacing
 * writes and a size cap, and one-level folder creation and sorted listing. They also cover
 * clearing a path before the program puts its own folder or a file there. Each test builds its
 * files with the testutil helpers, acts through the platform API, then checks the disk
 * independently with testutil::readFile or std::filesystem.
 */
#include "platform/File.h"
#include "platform/Folders.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::File;
using testutil::TempDir;

// "hello world" is 11 bytes, so after seeking to 6 a 16-byte read gets only "world" (5 bytes) and
// leaves the position at the end, 11.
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
    // 5 << 32 is 21,474,836,480, an offset a 32-bit position could not hold; seeking there past
    // the end succeeds and the read returns 0 bytes rather than failing.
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
    // Opening a link to create and write is refused, and the refusal must not truncate or write
    // through to the target, which the next check reads back as "keep".
    EXPECT_FALSE(f.open(dir.path() / "link", File::Mode::CreateReadWrite));
    EXPECT_EQ(testutil::readFile(dir.path() / "target"), "keep");
    // Reading follows a link unless told not to.
    EXPECT_FALSE(f.open(dir.path() / "link", File::Mode::ReadNoFollow));
    // ReadNoFollow refuses a folder just as Read does.
    EXPECT_FALSE(f.open(dir.path(), File::Mode::ReadNoFollow));
    EXPECT_TRUE(f.open(dir.path() / "target", File::Mode::ReadNoFollow));
    // The same link that ReadNoFollow refused opens with plain Read, so Read follows links.
    EXPECT_TRUE(f.open(dir.path() / "link", File::Mode::Read));
}

// A FIFO in a file's place, or a link to one, is refused at once in every
// mode (a blocking open would wait for a writer for ever); only a regular
// file, or a link to one where links are followed, is an input.
TEST(File, AnythingButARegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    const auto fifo = dir.path() / "x.dotx";
    // The FIFO gets no writer in this test, so any open that blocked on it would hang the test
    // rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (dir.path() / "fifo-link.dotx").c_str()), 0);
    testutil::writeFile(dir.path() / "plain.dotx", "PK");
    ASSERT_EQ(
        ::symlink((dir.path() / "plain.dotx").c_str(), (dir.path() / "plain-link.dotx").c_str()),
        0);
    File f;
    // Every mode must refuse both the FIFO itself and a link to it.
    for (const File::Mode mode :
         {File::Mode::Read, File::Mode::ReadNoFollow, File::Mode::CreateReadWrite}) {
        EXPECT_FALSE(f.open(fifo, mode));
        EXPECT_FALSE(f.open(dir.path() / "fifo-link.dotx", mode));
    }
    EXPECT_FALSE(platform::isRegularFile(fifo));
    EXPECT_FALSE(platform::isRegularFile(dir.path() / "fifo-link.dotx"));
    EXPECT_FALSE(platform::isRegularFile(dir.path()));
    EXPECT_FALSE(platform::isRegularFile(dir.path() / "missing.dotx"));
    // /dev/null is a character device: present and readable, but still not a regular file.
    EXPECT_FALSE(platform::isRegularFile("/dev/null"));
    EXPECT_TRUE(platform::isRegularFile(dir.path() / "plain.dotx"));
    // A link to a regular file counts as regular, so isRegularFile follows links.
    EXPECT_TRUE(platform::isRegularFile(dir.path() / "plain-link.dotx"));
    // A regular file opened so reads as ever: blocking, to its end.
    ASSERT_TRUE(f.open(dir.path() / "plain-link.dotx", File::Mode::Read));
    char buf[4] = {};
    // "PK" is 2 bytes, so the 4-byte read comes back short at 2.
    EXPECT_EQ(f.read(buf, sizeof buf), 2u);
}

TEST(File, CreateReplacesAndWrites) {
    TempDir dir;
    testutil::writeFile(dir.path() / "b", "old contents");
    {
        // Scoped so the File is destroyed and closed before the contents are read back.
        File f;
        ASSERT_TRUE(f.open(dir.path() / "b", File::Mode::CreateReadWrite));
        EXPECT_EQ(f.write("new", 3), 3u);
    }
    // "new" leaves nothing of the 12-byte "old contents", so creating truncates instead of
    // overwriting in place.
    EXPECT_EQ(testutil::readFile(dir.path() / "b"), "new");
}

TEST(Folders, CreateOneLevelExistsAndSortedListing) {
    TempDir dir;
    EXPECT_TRUE(platform::createFolder(dir.path() / "x"));
    EXPECT_TRUE(platform::createFolder(dir.path() / "x")); // existing: no error
    // Only one level is made: with "y" missing the call fails, and y is not created along the way.
    EXPECT_FALSE(platform::createFolder(dir.path() / "y" / "z"));
    EXPECT_TRUE(platform::exists(dir.path() / "x"));
    EXPECT_FALSE(platform::exists(dir.path() / "y"));
    for (const char* name : {"b", "A", "a", "[x"})
        testutil::writeFile(dir.path() / "x" / name, "");
    std::vector<std::string> names;
    for (const auto& e : platform::listFolder(dir.path() / "x"))
        names.push_back(e.path.filename().string());
    // The order is by byte value ('A' 0x41, '[' 0x5B, 'a' 0x61, 'b' 0x62), case-sensitive and not
    // by locale.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "[x", "a", "b"}));
}

TEST(File, ASizeLimitCutsWritesShort) {
    TempDir dir;
    File f;
    ASSERT_TRUE(f.open(dir.path() / "capped", File::Mode::CreateReadWrite));
    // The cap is 5 bytes in all, counted across writes.
    f.setSizeLimit(5);
    EXPECT_EQ(f.write("abc", 3), 3u);
    // 3 bytes are already written, leaving room for 2, so only "de" of "defg" goes in.
    EXPECT_EQ(f.write("defg", 4), 2u);
    EXPECT_EQ(f.write("h", 1), 0u);
    // Hitting the cap must not report full(), which stays for a full file system.
    EXPECT_FALSE(f.full()) << "a cut is no full file system";
    f.close();
    EXPECT_EQ(testutil::readFile(dir.path() / "capped"), "abcde");
}

// A link where the program expects its own folder is removed, never what it
// points to, also when the path ends with "/" (which would make the system
// follow it); a file of that name stays and is no folder.
TEST(Folders, OwnFolderReplacesALinkButNotItsTarget) {
    TempDir dir;
    const auto target = dir.path() / "target";
    std::filesystem::create_directory(target);
    testutil::writeFile(target / "kept", "kept");
    // Runs once without and once with a trailing slash; the link names come from the slash's
    // length, "link0" and "link1".
    for (const std::string slash : {"", "/"}) {
        const auto link = dir.path() / ("link" + std::to_string(slash.size()));
        std::filesystem::create_directory_symlink(target, link);
        EXPECT_FALSE(platform::isRealFolder(link.string() + slash));
        // createFolder treats the link as no folder of its own and fails.
        EXPECT_FALSE(platform::createFolder(link));
        // makeOwnFolder removes the link itself and creates a real, empty folder in its place; the
        // emptiness checked below shows it did not reuse the target.
        EXPECT_TRUE(platform::makeOwnFolder(link.string() + slash));
        EXPECT_TRUE(platform::isRealFolder(link));
        EXPECT_TRUE(std::filesystem::is_empty(link));
    }
    EXPECT_EQ(testutil::readFile(target / "kept"), "kept");
    testutil::writeFile(dir.path() / "file", "x");
    // A regular file of that name is refused and left with its contents.
    EXPECT_FALSE(platform::makeOwnFolder(dir.path() / "file"));
    EXPECT_EQ(testutil::readFile(dir.path() / "file"), "x");
}

TEST(Folders, MakingWayForAFileRemovesLinksAndFilesWithData) {
    TempDir dir;
    testutil::writeFile(dir.path() / "target", "kept");
    std::filesystem::create_symlink(dir.path() / "target", dir.path() / "link");
    testutil::writeFile(dir.path() / "full", "data");
    testutil::writeFile(dir.path() / "empty", "");
    std::filesystem::create_directory(dir.path() / "folder");
    // All five cases succeed, including a path that does not exist.
    for (const char* name : {"link", "full", "empty", "folder", "missing"})
        EXPECT_TRUE(platform::makeWayForFile(dir.path() / name)) << name;
    // symlink_status is used because exists() on the link would follow it to the target, which
    // must still be there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "link")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "full"));
    // An empty file and a folder are left where they are; only the link and the file with data are
    // removed.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "empty"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "folder"));
    EXPECT_EQ(testutil::readFile(dir.path() / "target"), "kept");
}
