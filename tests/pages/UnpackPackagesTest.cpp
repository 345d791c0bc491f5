#include "pages/UnpackPackages.h"

#include "app/App.h"
#include "resources/Resources.h"
#include "tests/common/RecordingProgressTarget.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testutil::ProgressMessage;
using testutil::readFile;
using testutil::writeFile;

namespace {

void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A small archive of stored entries (compressed size = size: copied unchanged)
// followed by one central-directory signature, which ends the scan. The CRC is
// left 0 unless `withCrc`: the salvage copies the bytes either way, but only
// a matching CRC proves them whole.
std::string storedArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                          bool withCrc = false) {
    std::string out;
    for (const auto& [name, data] : entries) {
        put32(out, 0x04034B50);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, 0);  // method: stored
        put32(out, 0);  // time, date
        put32(out, withCrc ? static_cast<unsigned>(::crc32(
                                 0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())))
                           : 0);
        put32(out, static_cast<unsigned>(data.size()));
        put32(out, static_cast<unsigned>(data.size()));
        put16(out, static_cast<unsigned>(name.size()));
        put16(out, 0);
        out += name;
        out += data;
    }
    put32(out, 0x02014B50);
    out += std::string(42, '\0');
    return out;
}

class UnpackPackagesTest : public ::testing::Test {
protected:
    UnpackPackagesTest() {
        fs::create_directory(m_dir.path() / "In.dotx");
        fs::create_directory(m_dir.path() / "Sample Dotx");
        writeFile(damaged(), storedArchive({{"word/document.xml", "<w:document/>"}}));
        writeFile(skeleton(), storedArchive({{"[Content_Types].xml", "<Types/>"}}));
        GetApp().m_bProcessRunning = 1; // a worker sets it before salvaging
    }
    ~UnpackPackagesTest() override { GetApp().m_bProcessRunning = 0; }

    std::string damaged() const { return m_dir.folder() + "input.dotx"; }
    std::string skeleton() const { return m_dir.folder() + "Sample.Dotx"; }
    std::string damagedFolder() const { return m_dir.folder() + "In.dotx/"; }
    std::string skeletonFolder() const { return m_dir.folder() + "Sample Dotx/"; }
    bool damagedUnpacked() const {
        return readFile(damagedFolder() + "word/document.xml") == "<w:document/>";
    }
    bool skeletonUnpacked() const {
        return readFile(skeletonFolder() + "[Content_Types].xml") == "<Types/>";
    }
    long rangeMessages() const {
        return std::count_if(
            m_page.messages.begin(), m_page.messages.end(), [](const ProgressMessage& m) {
                return m.message == WM_PROGRESS_SETRANGE && m.wParam == 0 && m.lParam == 1000;
            });
    }

    testutil::TempDir m_dir;
    testutil::RecordingProgressTarget m_page;
};

TEST_F(UnpackPackagesTest, BothPackagesUnpackedAndReportedOneAfterTheOther) {
    EXPECT_TRUE(UnpackPackages(damaged(), skeleton(), damagedFolder(), skeletonFolder(), &m_page));
    EXPECT_TRUE(damagedUnpacked());
    EXPECT_TRUE(skeletonUnpacked());
    // The bar runs from 0 to 1000 twice: first the input, then the skeleton.
    EXPECT_EQ(rangeMessages(), 2);
    ASSERT_FALSE(m_page.messages.empty());
    EXPECT_EQ(m_page.messages.back(), (ProgressMessage{WM_PROGRESS_SETPOS, 1000, 0}));
}

// Whether the input's main document was read whole is passed on; the
// skeleton's parts play no part in it.
TEST_F(UnpackPackagesTest, TellsWhetherTheInputsDocumentWasReadWhole) {
    struct Case {
        const char* name;
        std::string archive;
        bool whole;
    };
    const Case cases[] = {
        {"CrcMatches", storedArchive({{"word/document.xml", "<w:document/>"}}, true), true},
        {"CrcDiffers", storedArchive({{"word/document.xml", "<w:document/>"}}), false},
        {"NoDocument", storedArchive({{"word/styles.xml", "<w:styles/>"}}), true},
    };
    writeFile(skeleton(), storedArchive({{"word/document.xml", "<w:document/>"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(damaged(), c.archive);
        bool whole = !c.whole;
        EXPECT_TRUE(UnpackPackages(damaged(), skeleton(), damagedFolder(), skeletonFolder(),
                                   nullptr, nullptr, &whole));
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(UnpackPackagesTest, InputWithoutEntriesIsNoFailure) {
    writeFile(damaged(), std::string(5000, 'x'));
    EXPECT_TRUE(UnpackPackages(damaged(), skeleton(), damagedFolder(), skeletonFolder(), &m_page));
    EXPECT_TRUE(fs::is_empty(damagedFolder()));
    EXPECT_TRUE(skeletonUnpacked());
}

// Either archive missing: the other is still unpacked, and the result is false.
TEST_F(UnpackPackagesTest, MissingArchiveFailsButTheOtherIsUnpacked) {
    struct Case {
        const char* what;
        std::string damaged;
        std::string skeleton;
        bool damagedExpected;
        bool skeletonExpected;
    };
    const Case cases[] = {
        {"damaged file removed", m_dir.folder() + "gone.dotx", skeleton(), false, true},
        {"skeleton not written", damaged(), "", true, false},
        {"skeleton removed", damaged(), m_dir.folder() + "gone/Sample.Dotx", true, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(damagedFolder());
        fs::remove_all(skeletonFolder());
        fs::create_directory(damagedFolder());
        fs::create_directory(skeletonFolder());
        EXPECT_FALSE(
            UnpackPackages(c.damaged, c.skeleton, damagedFolder(), skeletonFolder(), &m_page))
            << c.what;
        EXPECT_EQ(damagedUnpacked(), c.damagedExpected) << c.what;
        EXPECT_EQ(skeletonUnpacked(), c.skeletonExpected) << c.what;
    }
}

// Stop during the first extraction: it ends early, the second ends at once,
// nothing is unpacked into the skeleton folder, and a stop is no failure.
TEST_F(UnpackPackagesTest, StopDuringTheFirstExtraction) {
    m_page.onMessage = [](const ProgressMessage& m) {
        if (m.message == WM_PROGRESS_SETPOS)
            GetApp().m_bProcessRunning = 0;
    };
    EXPECT_TRUE(UnpackPackages(damaged(), skeleton(), damagedFolder(), skeletonFolder(), &m_page));
    EXPECT_TRUE(fs::is_empty(skeletonFolder()));

    // The skeleton's call: its range, then straight to the end positions 0 and 1000.
    const auto second = std::find(m_page.messages.rbegin(), m_page.messages.rend(),
                                  ProgressMessage{WM_PROGRESS_SETRANGE, 0, 1000});
    ASSERT_NE(second, m_page.messages.rend());
    const std::vector<ProgressMessage> tail(second.base() - 1, m_page.messages.end());
    EXPECT_EQ(tail, (std::vector<ProgressMessage>{{WM_PROGRESS_SETRANGE, 0, 1000},
                                                  {WM_PROGRESS_SETPOS, 0, 0},
                                                  {WM_PROGRESS_SETPOS, 1000, 0}}));
    EXPECT_EQ(rangeMessages(), 2);
}

TEST_F(UnpackPackagesTest, RunsWithoutAPage) {
    EXPECT_TRUE(UnpackPackages(damaged(), skeleton(), damagedFolder(), skeletonFolder(), nullptr));
    EXPECT_TRUE(damagedUnpacked());
    EXPECT_TRUE(skeletonUnpacked());
}

// The worker's road: the skeleton written out of the resources into the work
// folder, then salvaged into "Sample Dotx" beside the input's folder.
TEST_F(UnpackPackagesTest, SkeletonFromTheResourcesUnpacks) {
    if (GetRawResource(IDR_SKELETON_PACKAGE).empty())
        GTEST_SKIP() << "this build carries no skeleton package";
    const fs::path runtime = m_dir.path() / "runtime";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    testutil::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());

    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    const std::string work = app.GetTempFolder();
    ASSERT_EQ(work, runtime.string() + "/sRecDotxTmp/");
    std::string package;
    ASSERT_TRUE(app.ExtractSkeletonPackage(package));
    fs::create_directory(work + "In.dotx");
    fs::create_directory(work + "Sample Dotx");

    EXPECT_TRUE(
        UnpackPackages(damaged(), package, work + "In.dotx/", work + "Sample Dotx/", &m_page));
    EXPECT_TRUE(fs::is_regular_file(work + "Sample Dotx/word/document.xml"));
    EXPECT_TRUE(fs::is_regular_file(work + "Sample Dotx/[Content_Types].xml"));
    EXPECT_EQ(readFile(work + "In.dotx/word/document.xml"), "<w:document/>");

    app.DeleteTempFolder();
    EXPECT_FALSE(fs::exists(work));
}

// The input's subfolder keeps the input's name unless the program uses that
// name in the work folder itself.
TEST(InputFolderName, KeepsTheNameUnlessTheProgramUsesIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"/in/Report.dotx", "Report.dotx"},
        {"/in/Sample Dotx", "Sample Dotx (input)"},
        {"/in/Sample.Dotx", "Sample.Dotx (input)"},
        {"/in/SAMPLE.DOTX", "SAMPLE.DOTX (input)"},
        {"/in/temp.mht", "temp.mht (input)"},
        {"/in/tmpWord.htm", "tmpWord.htm (input)"},
        {"/in/Rec_Dotx", "Rec_Dotx (input)"},
        {"/in/Sample Dotx (input)", "Sample Dotx (input)"},
        {"/in/Sample.Dotx.dotx", "Sample.Dotx.dotx"},
        {"no folder", " (input)"},
    };
    for (const auto& [input, folder] : cases)
        EXPECT_EQ(InputFolderName(input), folder) << input;
}

} // namespace
