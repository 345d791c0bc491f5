// What the save steps leave in the output folder: a result that takes the place
// of an earlier one only once it is whole, packages whose needed parts junk
// entries cannot cost, packages typed by their names, and the parts salvaged
// from data that could not be read whole, named in the step's result.
#include "pages/SaveSteps.h"

#include "app/App.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SmallTmpfs.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/pages/SaveInputs.h"
#include "tests/salvage/ZipBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::writeFile;

namespace {

class QuietSteps : public SaveSteps {
public:
    bool saveImages = false;

protected:
    void SetStatusText(std::string_view) override {}
    bool IsSaveImagesChecked() override { return saveImages; }
    platform::ProgressTarget* ProgressWindow() override { return nullptr; }
};

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The entries of a small sound package around a document of `text`.
std::vector<ziptest::Entry> SoundEntries(const std::string& text) {
    return {
        {"[Content_Types].xml",
         kDeclaration +
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>"},
        {"_rels/.rels", kDeclaration + "<Relationships xmlns=\"" + kRelsNs +
                            "\"><Relationship Id=\"rId1\" Type=\"" + kR +
                            "/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", savetest::documentXml({text})},
        {"word/_rels/document.xml.rels",
         kDeclaration + "<Relationships xmlns=\"" + kRelsNs +
             "\"><Relationship Id=\"rId9\" Type=\"" + kR +
             "/image\" Target=\"media/image1.png\"/></Relationships>"},
    };
}

// Bytes that do not compress: a picture's data.
std::string PictureBytes(std::size_t size) {
    std::mt19937 rng(5);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

class SaveResultsTest : public ::testing::Test {
protected:
    SaveResultsTest() {
        fs::create_directory(dir.path() / "runtime");
        ::chmod((dir.path() / "runtime").c_str(), 0700);
        fs::create_directory(dir.path() / "in");
        fs::create_directory(output());
        GetApp().m_bProcessRunning = 1;
    }
    ~SaveResultsTest() override {
        GetApp().m_bProcessRunning = 0;
        GetApp().DeleteTempFolder();
    }
    std::string output() const { return dir.folder() + "OUT/"; }
    std::string Input(const std::string& name, const std::vector<ziptest::Entry>& entries) const {
        const fs::path path = dir.path() / "in" / name;
        writeFile(path, ziptest::buildPackage(entries).bytes);
        return path.string();
    }
    // The package written for `name`, unpacked; checked to hold together.
    fs::path Unpacked(const std::string& name) {
        const fs::path folder = dir.path() / ("unpacked-" + name);
        EXPECT_TRUE(rebuildtest::unpackArchive(output() + name, folder));
        EXPECT_EQ(rebuildtest::packageProblems(folder), std::vector<std::string>());
        return folder;
    }
    std::set<std::string> OutputNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(output()))
            names.insert(entry.path().filename().string());
        return names;
    }

    testutil::TempDir dir;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", (dir.path() / "runtime").c_str()};
    QuietSteps steps;
};

// ---- a junk entry over a needed part costs the package nothing ----

class JunkEntryTest : public SaveResultsTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(JunkEntryTest, LeavesAPackageThatHoldsTogether) {
    std::vector<ziptest::Entry> entries = SoundEntries("Text beside junk");
    entries.push_back({"word/media/image1.png", "png bytes"});
    entries.push_back({GetParam(), "junk"});
    const StepResult result = steps.SaveAdvanced(Input("Junk.dotx", entries), output());
    ASSERT_TRUE(result.written()) << result.reason;
    const fs::path package = Unpacked("Junk.dotx");
    EXPECT_NE(readFile(package / "word/document.xml").find("Text beside junk"), std::string::npos);
    EXPECT_EQ(readFile(package / "word/media/image1.png"), "png bytes");
}

INSTANTIATE_TEST_SUITE_P(Entries, JunkEntryTest,
                         ::testing::Values("_rels/.rels/a.xml", "[Content_Types].xml/a.xml",
                                           "word/_rels/document.xml.rels/a.xml", "_rels",
                                           "word/_rels", "word/media"),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// A junk file named like the media folder, before the pictures: they still arrive.
TEST_F(SaveResultsTest, AJunkFileBeforeThePicturesCostsNone) {
    std::vector<ziptest::Entry> entries = SoundEntries("Pictures follow");
    entries.insert(entries.begin() + 2, {"word/media", "junk"});
    entries.push_back({"word/media/image1.png", "png bytes"});
    ASSERT_TRUE(steps.SaveAdvanced(Input("Media.dotx", entries), output()).written());
    EXPECT_EQ(readFile(Unpacked("Media.dotx") / "word/media/image1.png"), "png bytes");
}

// ---- the package's name decides its main part's type ----

TEST_F(SaveResultsTest, ADocxDeclaresADocumentAndADotxATemplate) {
    for (const char* name : {"Letter.docx", "Letter.dotx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(steps.SaveAdvanced(Input(name, SoundEntries("Typed")), output()).written());
        const std::string types = readFile(Unpacked(name) / "[Content_Types].xml");
        const std::string main = std::string(name).ends_with(".docx") ? "document" : "template";
        EXPECT_NE(types.find("PartName=\"/word/document.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.wordprocessingml." +
                             main + ".main+xml\""),
                  std::string::npos)
            << types;
    }
}

// ---- parts salvaged from data that could not be read whole are named ----

struct IncompleteCase {
    const char* name;
    bool cut;                       // the copy ends inside the picture's data
    bool flipped;                   // a byte of the picture's stored data flipped
    std::vector<std::string> parts; // named in the result
};
void PrintTo(const IncompleteCase& c, std::ostream* os) {
    *os << c.name;
}

class IncompletePartsTest : public SaveResultsTest,
                            public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(IncompletePartsTest, AreNamedInTheResult) {
    const IncompleteCase& c = GetParam();
    std::vector<ziptest::Entry> entries = SoundEntries("Picture below");
    const std::string picture = PictureBytes(40000);
    entries.push_back({"word/media/image1.png", picture, ziptest::Storage::Stored});
    const ziptest::Package built = ziptest::buildPackage(entries);
    std::string bytes = built.bytes;
    const std::size_t data = built.dataOffsets.back();
    if (c.cut)
        bytes.resize(data + picture.size() / 2);
    if (c.flipped)
        bytes[data + 100] = static_cast<char>(bytes[data + 100] ^ 0x40);
    const fs::path input = dir.path() / "in" / "Picture.dotx";
    writeFile(input, bytes);

    const StepResult result = steps.SaveAdvanced(input.string(), output());
    ASSERT_TRUE(result.written()) << result.reason;
    EXPECT_EQ(result.incompleteParts, c.parts);
    if (c.parts.empty()) {
        EXPECT_EQ(result.reason, "");
    } else {
        EXPECT_EQ(result.reason, std::string(kReasonIncompleteParts) + ": word/media/image1.png");
        // The cut picture may still show its top: it stays, named.
        EXPECT_FALSE(readFile(Unpacked("Picture.dotx") / "word/media/image1.png").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncompletePartsTest,
    ::testing::Values(IncompleteCase{"Whole", false, false, {}},
                      IncompleteCase{"Cut", true, false, {"word/media/image1.png"}},
                      IncompleteCase{"Flipped", false, true, {"word/media/image1.png"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncompletePartsReason, NamesTheFirstTenAndCountsTheRest) {
    std::vector<std::string> parts;
    for (int i = 1; i <= 12; ++i)
        parts.push_back("word/media/image" + std::to_string(i) + ".png");
    const std::string reason = IncompletePartsReason(parts);
    EXPECT_EQ(reason.rfind(std::string(kReasonIncompleteParts) + ": word/media/image1.png, ", 0),
              0u);
    EXPECT_NE(reason.find("word/media/image10.png and 2 more"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("image11"), std::string::npos) << reason;
}

// ---- a write that fails half way leaves the earlier file as it was ----

class FullOutputTest : public SaveResultsTest, public ::testing::WithParamInterface<bool> {};

// An output folder on a file system of 256 KB (a tmpfs, which needs root) that
// holds an earlier result: a result too large for the room left fails, the
// earlier file keeps its bytes, and nothing else is left in the folder.
TEST_P(FullOutputTest, KeepsTheEarlierFileAndLeavesNothingBehind) {
    const bool advanced = GetParam();
    const fs::path small = dir.path() / "small";
    const testutil::SmallTmpfs tmpfs(small, 256);
    if (!tmpfs.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    const std::string out = small.string() + "/";
    const std::string name = advanced ? "Big.dotx" : "output.html";
    const std::string earlier = "the earlier " + name;
    writeFile(out + name, earlier);

    std::vector<ziptest::Entry> entries = SoundEntries(std::string(advanced ? 10 : 400000, 'x'));
    if (advanced) // a picture that does not compress
        entries.push_back(
            {"word/media/image1.png", PictureBytes(400000), ziptest::Storage::Stored});
    const StepResult result = advanced ? steps.SaveAdvanced(Input("Big.dotx", entries), out)
                                       : steps.SaveStandard(Input("Big.dotx", entries), out);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, "could not write to \"" + small.string() + "\"");
    EXPECT_EQ(readFile(out + name), earlier);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(small))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Modes, FullOutputTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Advanced" : "Standard"; });

// A whole result replaces the earlier one, with the permissions a new file
// gets, and leaves no temporary file behind.
TEST_F(SaveResultsTest, AWholeResultReplacesTheEarlierOne) {
    writeFile(output() + "Again.dotx", "the earlier package");
    writeFile(output() + "output.html", "the earlier page");
    const std::string in = Input("Again.dotx", SoundEntries("Saved again"));
    ASSERT_TRUE(steps.SaveAdvanced(in, output()).written());
    ASSERT_TRUE(steps.SaveStandard(in, output()).written());
    EXPECT_NE(readFile(Unpacked("Again.dotx") / "word/document.xml").find("Saved again"),
              std::string::npos);
    EXPECT_NE(readFile(output() + "output.html").find("Saved again"), std::string::npos);
    EXPECT_EQ(OutputNames(), (std::set<std::string>{"Again.dotx", "output.html"}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((output() + "Again.dotx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A folder in the result's place: nothing is written over it, and nothing is
// left beside it.
TEST_F(SaveResultsTest, AFolderInTheResultsPlaceFailsTheStep) {
    fs::create_directories(output() + "Taken.dotx/inside");
    const StepResult result =
        steps.SaveAdvanced(Input("Taken.dotx", SoundEntries("Nowhere")), output());
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(fs::is_directory(output() + "Taken.dotx/inside"));
    EXPECT_EQ(OutputNames(), std::set<std::string>{"Taken.dotx"});
}

} // namespace
