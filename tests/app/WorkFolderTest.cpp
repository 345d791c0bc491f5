/*
 * Tests where the app keeps its temporary files and how it removes them. PrivateTempRoot takes
 * XDG_RUNTIME_DIR when it is an absolute folder, not a link, with mode 0700. Otherwise it falls
 * back to quorvel-dotx-<uid> under TMPDIR, made or tightened to 0700, and returns "" when that
 * fallback is a link, a file, another user's or cannot be made. GetTempFolder places sRecDotxTmp/
 * below the root. Deletion stays below the root and follows no links, and extraction and the
 * message page write into that folder. Each test gets private runtime and tmp folders through
 * environment variables.
 */
#include "app/App.h"
#include "app/PrivateTempRoot.h"
#include "resources/Resources.h"
#include "tests/common/ReadOnlyFolder.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::ScopedEnv;
using testutil::setImmutable;
using testutil::writeFile;

namespace {

// lstat reports a link's own mode rather than its target's. A missing path gives 0, and the mask
// keeps the permission and special bits.
unsigned permissionsOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A test folder with "runtime" (mode 0700, used as XDG_RUNTIME_DIR) and "tmp"
// (used as TMPDIR), so that every test has a private root of its own.
class WorkFolderTest : public ::testing::Test {
protected:
    // Members are built in declaration order: the base folder, then the runtime (0700) and tmp
    // folders, then the variables pointing at them, and the app last.
    WorkFolderTest()
        : m_runtimeDir(makeDir(m_base.path() / "runtime", 0700)),
          m_tmpDir(makeDir(m_base.path() / "tmp", 0755)),
          m_xdg("XDG_RUNTIME_DIR", m_runtimeDir.c_str()), m_tmp("TMPDIR", m_tmpDir.c_str()) {}

    // chmod follows creation because create_directories applies the umask.
    static fs::path makeDir(const fs::path& path, unsigned mode) {
        fs::create_directories(path);
        ::chmod(path.c_str(), mode);
        return path;
    }
    // Ends with one slash, the form PrivateTempRoot returns.
    std::string root() const { return m_runtimeDir.string() + "/"; }
    std::string work() const { return root() + "sRecDotxTmp/"; }
    // Beside runtime and tmp, so below neither root.
    fs::path outside() const { return makeDir(m_base.path() / "outside", 0755); }

    testutil::TempDir m_base;
    fs::path m_runtimeDir;
    fs::path m_tmpDir;
    ScopedEnv m_xdg;
    ScopedEnv m_tmp;
    // The parameterised tests change the environment after this object is built and GetTempFolder
    // still follows the change, so the root is read on each call, not fixed at construction.
    CQuorvelToolsMSWordRepProjApp m_app;
};

// --- The private root ---------------------------------------------------------

enum class RootKind { Runtime, Fallback, Refused };

struct RootCase {
    const char* name;
    // Prepares base/runtime, base/tmp and the variables; returns the fallback
    // folder's expected path base/tmp/quorvel-dotx-<uid>.
    std::function<void(const fs::path& base)> prepare;
    RootKind expected;
};

void PrintTo(const RootCase& c, std::ostream* os) {
    *os << c.name;
}

// Uses the effective user id: with uid 1000 the folder is base/tmp/quorvel-dotx-1000.
std::string fallbackOf(const fs::path& base) {
    return (base / "tmp" / ("quorvel-dotx-" + std::to_string(::geteuid()))).string();
}

class PrivateRootTest : public WorkFolderTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(PrivateRootTest, ResolvesOrRefuses) {
    const fs::path base = m_base.path();
    // Runs before PrivateTempRoot, so each case sees only its own environment.
    GetParam().prepare(base);
    const std::string got = PrivateTempRoot();
    switch (GetParam().expected) {
    case RootKind::Runtime:
        EXPECT_EQ(got, (base / "runtime").string() + "/");
        break;
    case RootKind::Fallback:
        EXPECT_EQ(got, fallbackOf(base) + "/");
        EXPECT_EQ(permissionsOf(fallbackOf(base)), 0700u);
        EXPECT_EQ(m_app.GetTempFolder(), fallbackOf(base) + "/sRecDotxTmp/");
        break;
    case RootKind::Refused:
        EXPECT_EQ(got, "");
        EXPECT_EQ(m_app.GetTempFolder(), "");
        break;
    }
}

// Overwrites any existing value.
void setRuntime(const char* value) {
    ::setenv("XDG_RUNTIME_DIR", value, 1);
}

// A trailing slash is accepted and not doubled. Group access, unset, relative or link values fall
// back, and a loose fallback is tightened. A fallback that is a link, a file or under a missing
// TMPDIR is refused, so the fallback's parents are never created.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateRootTest,
    ::testing::Values(
        RootCase{"RuntimePrivate", [](const fs::path&) {}, RootKind::Runtime},
        RootCase{"RuntimeTrailingSlash",
                 [](const fs::path& b) { setRuntime(((b / "runtime").string() + "/").c_str()); },
                 RootKind::Runtime},
        RootCase{"RuntimeGroupReadable",
                 [](const fs::path& b) { ::chmod((b / "runtime").c_str(), 0750); },
                 RootKind::Fallback},
        RootCase{"RuntimeUnset", [](const fs::path&) { ::unsetenv("XDG_RUNTIME_DIR"); },
                 RootKind::Fallback},
        RootCase{"RuntimeRelative", [](const fs::path&) { setRuntime("runtime"); },
                 RootKind::Fallback},
        RootCase{"RuntimeIsLink",
                 [](const fs::path& b) {
                     // The link leads to the valid 0700 runtime folder, yet the root is refused,
                     // so the link alone decides.
                     fs::create_directory_symlink(b / "runtime", b / "link");
                     setRuntime((b / "link").c_str());
                 },
                 RootKind::Fallback},
        RootCase{"FallbackLooseModeIsTightened",
                 [](const fs::path& b) {
                     ::unsetenv("XDG_RUNTIME_DIR");
                     fs::create_directory(fallbackOf(b));
                     ::chmod(fallbackOf(b).c_str(), 0777);
                 },
                 RootKind::Fallback},
        RootCase{"FallbackIsLink",
                 [](const fs::path& b) {
                     ::unsetenv("XDG_RUNTIME_DIR");
                     // The link's target is private, so only the link itself can be the reason for
                     // the refusal.
                     fs::create_directory(b / "planted");
                     ::chmod((b / "planted").c_str(), 0700);
                     fs::create_directory_symlink(b / "planted", fallbackOf(b));
                 },
                 RootKind::Refused},
        RootCase{"FallbackIsFile",
                 [](const fs::path& b) {
                     ::unsetenv("XDG_RUNTIME_DIR");
                     writeFile(fallbackOf(b), "x");
                 },
                 RootKind::Refused},
        RootCase{"FallbackUnderMissingTmp",
                 [](const fs::path& b) {
                     ::unsetenv("XDG_RUNTIME_DIR");
                     ::setenv("TMPDIR", (b / "missing").c_str(), 1);
                 },
                 RootKind::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkFolderTest, RootOfAnotherUserIsRefused) {
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string fallback = fallbackOf(m_base.path());
    fs::create_directory(fallback);
    ::chmod(fallback.c_str(), 0700);
    // Handing the folder to another user needs root, so the test is skipped for other users.
    if (::chown(fallback.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only root can hand a folder to another user";
    EXPECT_EQ(PrivateTempRoot(), "");
}

// Without a private root nothing is written and nothing is deleted.
TEST_F(WorkFolderTest, RefusedRootWritesAndDeletesNothing) {
    ::unsetenv("XDG_RUNTIME_DIR");
    // The fallback name is a link to a folder outside the root, so no root exists for the calls
    // below.
    const fs::path planted = outside();
    writeFile(planted / "keep.txt", "keep");
    fs::create_directory(planted / "sRecDotxTmp");
    writeFile(planted / "sRecDotxTmp" / "keep.txt", "keep");
    fs::create_directory_symlink(planted, fallbackOf(m_base.path()));

    // The stale value checks that the output path is cleared on failure.
    std::string path = "stale";
    EXPECT_FALSE(m_app.ExtractWaitPage(path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(m_app.WriteMessagePage(u"x"), "");
    m_app.DeleteTempFolder();
    // Even a direct request to empty the planted folder does nothing.
    m_app.DeleteFolderContents((planted / "sRecDotxTmp").string());
    EXPECT_TRUE(fs::exists(planted / "sRecDotxTmp" / "keep.txt"));
    EXPECT_TRUE(fs::exists(planted / "keep.txt"));
    EXPECT_FALSE(fs::exists(planted / "temp.mht"));
}

// --- The work folder ----------------------------------------------------------

TEST_F(WorkFolderTest, CreatedOnEveryCallAndRemovedAgain) {
    // The first call creates the work folder below the root.
    EXPECT_EQ(m_app.GetTempFolder(), work());
    EXPECT_TRUE(fs::is_directory(work()));
    // fs::remove deletes the folder because it is empty.
    fs::remove(work());
    EXPECT_EQ(m_app.GetTempFolder(), work()); // no cached path: made again
    EXPECT_TRUE(fs::is_directory(work()));

    m_app.DeleteTempFolder();
    EXPECT_FALSE(fs::exists(work()));
    m_app.DeleteTempFolder(); // missing: created and removed again
    EXPECT_FALSE(fs::exists(work()));
    EXPECT_TRUE(fs::is_directory(root())); // the root itself stays
}

// The tree holds spaces, dotted folder names, a hidden file, a read-only file and links leading
// outside.
TEST_F(WorkFolderTest, DeletesATreeDeepestFirstWithoutFollowingLinks) {
    const fs::path w = m_app.GetTempFolder();
    fs::create_directories(w / "In.dotx" / "word" / "media" / "deep" / "deeper");
    fs::create_directories(w / "Sample Dotx" / "_rels");
    writeFile(w / "Sample.Dotx", "PK");
    writeFile(w / "In.dotx" / "word" / "document.xml", "<w/>");
    writeFile(w / "In.dotx" / "word" / "media" / ".hidden", "h");
    writeFile(w / "In.dotx" / "word" / "media" / "deep" / "deeper" / "image1.png", "p");
    writeFile(w / "Sample Dotx" / "_rels" / ".rels", "r");
    ::chmod((w / "Sample.Dotx").c_str(), 0444); // no write bit: deleted all the same on Linux

    const fs::path elsewhere = outside();
    writeFile(elsewhere / "precious.txt", "keep");
    fs::create_directory_symlink(elsewhere, w / "In.dotx" / "word" / "linked-folder");
    fs::create_symlink(elsewhere / "precious.txt", w / "In.dotx" / "linked-file.xml");

    m_app.DeleteTempFolder();

    // symlink_status makes even a dangling link left at the work path count as remaining.
    EXPECT_FALSE(fs::exists(fs::symlink_status(work())));
    EXPECT_EQ(readFile(elsewhere / "precious.txt"), "keep");
}

TEST_F(WorkFolderTest, DeleteFolderContentsKeepsTheFolder) {
    // The same result is expected with and without a trailing slash.
    for (const std::string suffix : {"", "/"}) {
        const fs::path w = m_app.GetTempFolder();
        fs::create_directories(w / "a" / "b");
        writeFile(w / "a" / "b" / "c.xml", "c");
        writeFile(w / "top.htm", "t");
        m_app.DeleteFolderContents((w / "a").string() + suffix);
        EXPECT_TRUE(fs::is_directory(w / "a")) << "suffix '" << suffix << "'";
        EXPECT_TRUE(fs::is_empty(w / "a")) << "suffix '" << suffix << "'";
        EXPECT_TRUE(fs::exists(w / "top.htm"));
        // Clears the tree so the next pass starts from nothing.
        m_app.DeleteTempFolder();
    }
}

// Folders that are not below the private root, or are reached through a link,
// are never emptied.
TEST_F(WorkFolderTest, DeleteFolderContentsRefusesFoldersOutsideTheRoot) {
    const fs::path w = m_app.GetTempFolder();
    const fs::path elsewhere = outside();
    writeFile(elsewhere / "precious.txt", "keep");
    // Stands for files of other programs that share the root and must survive.
    writeFile(fs::path(root()) / "socket-of-another-program", "s");
    fs::create_directory_symlink(elsewhere, w / "link");

    // Each entry is rejected: the root itself with and without a slash, names that climb to it or
    // past it through "..", a link inside the work folder with or without a slash, a relative name
    // and an empty one.
    for (const std::string& folder :
         {elsewhere.string(), root(), root().substr(0, root().size() - 1), work() + "..",
          work() + "../", (w / "link").string(), (w / "link").string() + "/",
          work() + "../../outside", std::string("relative"), std::string()}) {
        m_app.DeleteFolderContents(folder);
        EXPECT_EQ(readFile(elsewhere / "precious.txt"), "keep") << folder;
        EXPECT_TRUE(fs::exists(fs::path(root()) / "socket-of-another-program")) << folder;
        EXPECT_TRUE(fs::exists(fs::symlink_status(w / "link"))) << folder;
    }
}

// A file that cannot be deleted stays, and so does every folder above it; the
// rest goes. Unprivileged, a folder without write permission holds its file;
// as root only the immutable attribute does (where the file system has it).
TEST_F(WorkFolderTest, UndeletableFileStaysWithItsFolders) {
    const fs::path w = m_app.GetTempFolder();
    const fs::path holder = w / "In.dotx" / "word" / "media";
    fs::create_directories(holder);
    fs::create_directories(w / "Sample Dotx" / "word");
    writeFile(holder / "locked.png", "l");
    writeFile(w / "In.dotx" / "word" / "document.xml", "d");
    writeFile(w / "Sample Dotx" / "word" / "styles.xml", "s");

    std::function<void()> release;
    // Root ignores directory write permission, so only the immutable attribute can stop a
    // deletion.
    if (::geteuid() == 0) {
        if (!setImmutable(holder / "locked.png", true))
            GTEST_SKIP() << "as root only the immutable attribute stops a deletion, and this "
                            "file system refuses it";
        release = [&] { setImmutable(holder / "locked.png", false); };
    } else {
        ::chmod(holder.c_str(), 0500);
        release = [&] { ::chmod(holder.c_str(), 0700); };
    }

    m_app.DeleteTempFolder();
    // The results are recorded while the lock is in force, and it is lifted before any check so
    // the fixture can remove every folder afterwards.
    const bool lockedStayed = fs::exists(holder / "locked.png");
    const bool documentGone = !fs::exists(w / "In.dotx" / "word" / "document.xml");
    const bool skeletonGone = !fs::exists(w / "Sample Dotx");
    release();

    EXPECT_TRUE(lockedStayed);
    EXPECT_TRUE(documentGone);
    EXPECT_TRUE(skeletonGone);
    m_app.DeleteTempFolder(); // the next call takes the rest
    EXPECT_FALSE(fs::exists(work()));
}

// --- Resource files -----------------------------------------------------------

struct ResourceCase {
    const char* name;
    // The extractor under test; it writes the path of the written file into its argument.
    bool (CQuorvelToolsMSWordRepProjApp::*extract)(std::string&);
    int id;
    // The name the file gets inside the work folder.
    const char* fileName;
};

void PrintTo(const ResourceCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourceFileTest : public WorkFolderTest, public ::testing::WithParamInterface<ResourceCase> {
protected:
    // Checks one extraction: the resource's bytes in the work folder, or,
    // where this build carries no such resource, false with an empty path.
    void expectExtracted() {
        // Empty bytes mean this build carries no such resource.
        const std::string_view bytes = GetRawResource(GetParam().id);
        std::string path = "stale";
        const bool ok = (m_app.*GetParam().extract)(path);
        if (bytes.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(path, "");
            return;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(path, work() + GetParam().fileName);
        EXPECT_EQ(readFile(path), bytes);
    }
};

TEST_P(ResourceFileTest, WrittenIntoAFreshWorkFolder) {
    // Extraction must then create the work folder itself.
    m_app.DeleteTempFolder();
    expectExtracted();
}

TEST_P(ResourceFileTest, ReplacesAnOldCopy) {
    const std::string target = m_app.GetTempFolder() + GetParam().fileName;
    writeFile(target, std::string(100000, 'x')); // longer than any resource, read-only
    ::chmod(target.c_str(), 0444);
    expectExtracted();
    if (!GetRawResource(GetParam().id).empty()) {
        // The replaced file ends with its owner write bit set.
        EXPECT_EQ(permissionsOf(target) & 0200, 0200u);
    }
}

TEST_P(ResourceFileTest, ReplacesALinkWithoutWritingThroughIt) {
    const fs::path elsewhere = outside();
    writeFile(elsewhere / "precious.txt", "keep");
    const std::string target = m_app.GetTempFolder() + GetParam().fileName;
    fs::create_symlink(elsewhere / "precious.txt", target);
    expectExtracted();
    EXPECT_EQ(readFile(elsewhere / "precious.txt"), "keep");
    if (!GetRawResource(GetParam().id).empty()) {
        // The link is replaced by a regular file.
        EXPECT_FALSE(fs::is_symlink(target));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resources, ResourceFileTest,
    ::testing::Values(ResourceCase{"WaitPage", &CQuorvelToolsMSWordRepProjApp::ExtractWaitPage,
                                   IDR_WAIT_PAGE, "temp.mht"},
                      ResourceCase{"SkeletonPackage",
                                   &CQuorvelToolsMSWordRepProjApp::ExtractSkeletonPackage,
                                   IDR_SKELETON_PACKAGE, "Sample.Dotx"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- File names and the message page -----------------------------------------------

struct FileNameCase {
    const char* path;
    const char* expected;
};

void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class GetFileNameTest : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(GetFileNameTest, TextAfterTheLastSeparator) {
    CQuorvelToolsMSWordRepProjApp app;
    EXPECT_EQ(app.GetFileName(GetParam().path), GetParam().expected);
}

// Only '/' separates, and a name needs one before it: "B.dotx" and a Windows-style path give "",
// and so does a path ending in '/'.
INSTANTIATE_TEST_SUITE_P(Paths, GetFileNameTest,
                         ::testing::Values(FileNameCase{"/A/B.dotx", "B.dotx"},
                                           FileNameCase{"B.dotx", ""}, FileNameCase{"/A/", ""},
                                           FileNameCase{"/home/ann/my file.v2.dotx",
                                                        "my file.v2.dotx"},
                                           FileNameCase{"C:\\A\\B.dotx", ""}));

TEST_F(WorkFolderTest, MessagePageOfAnEmptyTextIsAnEmptyFile) {
    // An empty text still creates the file, with zero bytes and no byte order mark.
    const std::string path = m_app.WriteMessagePage(u"");
    EXPECT_EQ(path, work() + "tmpWord.htm");
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(readFile(path), "");
}

TEST_F(WorkFolderTest, MessagePageIsUtf16LittleEndian) {
    // Longer earlier content must be truncated, not overwritten in place.
    writeFile(m_app.GetTempFolder() + "tmpWord.htm", std::string(64, 'x')); // emptied first
    const std::string path = m_app.WriteMessagePage(u"Ab\u20AC");
    ASSERT_EQ(path, work() + "tmpWord.htm");
    // Each UTF-16 unit is written low byte first with no byte order mark: 'A' becomes 41 00, and
    // U+20AC becomes AC 20.
    EXPECT_EQ(readFile(path), std::string("A\0b\0\xAC\x20", 6));
}

} // namespace
