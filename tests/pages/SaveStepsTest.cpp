// The per-file save steps without a page: the status texts in their order,
// what lands in the output folder, the engine's life, the work folder, the
// images, a document that cannot be opened and why, a result that cannot be
// written, Stop, and the missing-folder case.
#include "pages/SaveSteps.h"

#include "app/App.h"
#include "document/DocXml.h"
#include "tests/common/ReadOnlyFolder.h"
#include "tests/common/RecordingProgressTarget.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SmallTmpfs.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/pages/SaveInputs.h"
#include "tests/salvage/ZipBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using testutil::readFile;

namespace {

// A page stand-in: records the status texts and whether an engine was held
// when each was set; answers the images box from `saveImages`.
class RecordingSteps : public SaveSteps {
public:
    std::vector<std::string> texts;
    bool engineHeldAtScan = false;
    bool saveImages = true;
    int imageQueries = 0;
    testutil::RecordingProgressTarget progress;

protected:
    void SetStatusText(std::string_view text) override {
        texts.emplace_back(text);
        if (text == kScanningText)
            engineHeldAtScan = m_pDocXml != nullptr;
    }
    bool IsSaveImagesChecked() override {
        ++imageQueries;
        return saveImages;
    }
    platform::ProgressTarget* ProgressWindow() override { return &progress; }
};

const std::vector<std::string> kStepTexts = {kScanningText,      kAnalyzingText, kPreparingText,
                                             kExtractingText,    kWritingText,   kVerifyingText,
                                             kCreatingOutputText};

class SaveStepsTest : public ::testing::Test {
protected:
    SaveStepsTest() {
        fs::create_directory(runtimeDir());
        ::chmod(runtimeDir().c_str(), 0700);
        fs::create_directory(dir.path() / "in");
        fs::create_directory(output());
        GetApp().m_bProcessRunning = 1; // the worker sets it before the step
        GetApp().m_strImagesFolder = "earlier";
    }
    ~SaveStepsTest() override {
        GetApp().m_bProcessRunning = 0;
        GetApp().DeleteTempFolder();
    }
    fs::path runtimeDir() const { return dir.path() / "runtime"; }
    std::string output() const { return dir.folder() + "OUT/"; }
    std::string input(const savetest::InputFile& file) const {
        return savetest::writeInput(dir.path() / "in", file);
    }
    std::string workFolder() const { return runtimeDir().string() + "/sRecDotxTmp/"; }

    testutil::TempDir dir;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", (dir.path() / "runtime").c_str()};
    RecordingSteps steps;
};

struct ImagesCase {
    bool advanced;
    bool saveImages;
};
void PrintTo(const ImagesCase& c, std::ostream* os) {
    *os << (c.advanced ? "Advanced" : "Standard") << (c.saveImages ? " with" : " without")
        << " images";
}

class SaveStepsRunTest : public SaveStepsTest, public ::testing::WithParamInterface<ImagesCase> {};

TEST_P(SaveStepsRunTest, RunsToItsResultWithEveryTextInOrder) {
    const ImagesCase c = GetParam();
    steps.saveImages = c.saveImages;
    steps.m_pDocXml = std::make_unique<DocXml>(); // a leftover of an earlier step
    const std::string in = input({"Report.dotx", "Hello saved world", "PNGDATA"});

    const StepResult result =
        c.advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.written());
    EXPECT_EQ(result.reason, "");

    std::vector<std::string> expected = kStepTexts;
    if (c.saveImages)
        expected.insert(expected.begin(), kSavingImagesText);
    EXPECT_EQ(steps.texts, expected);
    EXPECT_TRUE(steps.engineHeldAtScan);
    EXPECT_EQ(steps.m_pDocXml, nullptr);
    EXPECT_FALSE(fs::exists(workFolder())) << "the work folder goes after a result";

    if (c.advanced) {
        // The package is named like the input and reads back.
        EXPECT_FALSE(fs::exists(output() + "output.html"));
        const fs::path unpacked = dir.path() / "unpacked";
        ASSERT_TRUE(rebuildtest::unpackArchive(output() + "Report.dotx", unpacked));
        const std::string document = readFile(unpacked / "word/document.xml");
        EXPECT_NE(document.find("Hello saved world"), std::string::npos);
        EXPECT_NE(document.find("cell 2.2"), std::string::npos);
        if (rebuildtest::haveXmllint()) {
            EXPECT_TRUE(rebuildtest::wellFormed(unpacked / "word/document.xml"));
        }
    } else {
        const std::string html = readFile(output() + "output.html");
        EXPECT_NE(html.find("Hello saved world"), std::string::npos);
        EXPECT_NE(html.find("cell 1.2"), std::string::npos);
        EXPECT_FALSE(fs::exists(output() + "Report.dotx"));
    }

    const std::string images = output() + "Images";
    if (c.saveImages) {
        // Flat copies in the walk's order; of two files of one name the
        // later gets a number of its own.
        EXPECT_EQ(readFile(images + "/image1.png"), "first:PNGDATA");
        EXPECT_EQ(readFile(images + "/image1 (2).png"), "PNGDATA");
        EXPECT_EQ(readFile(images + "/picture.JPEG"), "jpeg");
        EXPECT_EQ(GetApp().m_strImagesFolder, images);
        EXPECT_EQ(steps.ImagesSaved(), 3u);
    } else {
        EXPECT_FALSE(fs::exists(images));
        EXPECT_EQ(GetApp().m_strImagesFolder, "earlier");
    }

    // Progress: the salvage's two extractions (0..1000 each), then the engine.
    std::vector<testutil::ProgressMessage> ranges;
    for (const auto& m : steps.progress.messages)
        if (m.message == WM_PROGRESS_SETRANGE)
            ranges.push_back(m);
    ASSERT_GE(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 1000}));
    EXPECT_EQ(ranges[1], (testutil::ProgressMessage{WM_PROGRESS_SETRANGE, 0, 1000}));
    EXPECT_EQ(ranges[2].wParam, 0u);
    EXPECT_EQ(
        ranges[2].lParam,
        std::intptr_t(savetest::documentXml({"Hello saved world", "second paragraph"}).size()));
    // Advanced: the scan and the table trim; the rebuild and packing send none.
    EXPECT_EQ(ranges.size(), c.advanced ? 4u : 6u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStepsRunTest,
                         ::testing::Values(ImagesCase{false, true}, ImagesCase{false, false},
                                           ImagesCase{true, true}, ImagesCase{true, false}),
                         [](const auto& info) {
                             return std::string(info.param.advanced ? "Advanced" : "Standard") +
                                    (info.param.saveImages ? "WithImages" : "WithoutImages");
                         });

TEST_F(SaveStepsTest, ABoxTickedForAPackageWithoutImagesMakesAnEmptyImagesFolder) {
    EXPECT_TRUE(steps.SaveStandard(input({"Plain.dotx", "no pictures", ""}), output()).written());
    EXPECT_TRUE(fs::is_directory(output() + "Images"));
    EXPECT_TRUE(fs::is_empty(output() + "Images"));
}

class SaveStepsNoDocumentTest : public SaveStepsTest, public ::testing::WithParamInterface<bool> {};

// The salvage finds no word/document.xml: a failure that says so, the engine
// gone, the work folder and the images already copied left in place, but
// nothing salvaged in the work folder; only the Standard step says
// "Repairing process aborted.".
TEST_P(SaveStepsNoDocumentTest, FailsAndKeepsTheWorkFolder) {
    const bool advanced = GetParam();
    const std::string in = input({"Broken.dotx", "", "IMG"});
    const StepResult result =
        advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, kReasonNoDocument);
    std::vector<std::string> expected = {kSavingImagesText};
    if (!advanced)
        expected.push_back(kAbortedText);
    EXPECT_EQ(steps.texts, expected);
    EXPECT_EQ(steps.m_pDocXml, nullptr);
    EXPECT_TRUE(fs::is_directory(workFolder() + "Broken.dotx"));
    EXPECT_TRUE(fs::is_empty(workFolder() + "Broken.dotx"));
    EXPECT_TRUE(fs::is_empty(workFolder() + "Sample Dotx"));
    EXPECT_EQ(readFile(output() + "Images/image1.png"), "first:IMG");
    EXPECT_EQ(readFile(output() + "Images/image1 (2).png"), "IMG");
    EXPECT_EQ(steps.ImagesSaved(), 3u) << "the page says where the pictures went";
    EXPECT_FALSE(fs::exists(output() + "output.html"));
    EXPECT_FALSE(fs::exists(output() + "Broken.dotx"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStepsNoDocumentTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Advanced" : "Standard"; });

// A damaged document of which no text is left is no result in either mode,
// also when its archive entry was read whole and only the engine sees the
// damage; an undamaged one without text (a template of pictures only) is.
TEST_F(SaveStepsTest, ASaveOfADamagedDocumentWithoutTextFails) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p w:rsidR=\"00A1\"><w:r><w:drawing/></w:r></w:p>";
    const std::string damaged = savetest::writeDocumentInput(
        dir.path() / "in", "Cut.dotx", head + "<w:p w:rsidR=\"1\"><w:r><w:t>cu");
    const StepResult result = steps.SaveStandard(damaged, output());
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, kReasonNoText);
    EXPECT_FALSE(fs::exists(output() + "output.html"));
    const StepResult advanced = steps.SaveAdvanced(damaged, output());
    EXPECT_TRUE(advanced.failed());
    EXPECT_EQ(advanced.reason, kReasonNoText);
    EXPECT_FALSE(fs::exists(output() + "Cut.dotx"));

    const std::string pictures = savetest::writeDocumentInput(
        dir.path() / "in", "Pictures.dotx", head + "<w:sectPr/></w:body></w:document>");
    EXPECT_TRUE(steps.SaveStandard(pictures, output()).written());
    EXPECT_TRUE(fs::exists(output() + "output.html"));
    EXPECT_TRUE(steps.SaveAdvanced(pictures, output()).written());
    EXPECT_TRUE(fs::exists(output() + "Pictures.dotx"));
}

// The saved page is whole, however much of it a preview would show.
TEST_F(SaveStepsTest, ALargeDocumentIsSavedWhole) {
    const std::string in = savetest::writeDocumentInput(dir.path() / "in", "Large.dotx",
                                                        savetest::manyParagraphsXml(60000));
    EXPECT_TRUE(steps.SaveStandard(in, output()).written());
    const std::string page = readFile(output() + "output.html");
    EXPECT_NE(page.find(">Paragraph 1</span></p>"), std::string::npos);
    EXPECT_TRUE(page.ends_with(">Paragraph 60000</span></p></body> </html>"));
}

// Stop once the document has been salvaged (the skeleton's extraction has
// begun): the engine's loops end at once, the step still writes its partial
// result, and that counts as written.
TEST_F(SaveStepsTest, StopAfterTheDocumentWasSalvagedStillWritesAResult) {
    int ranges = 0;
    steps.progress.onMessage = [&](const testutil::ProgressMessage& m) {
        if (m.message == WM_PROGRESS_SETRANGE && ++ranges == 2)
            GetApp().m_bProcessRunning = 0;
    };
    EXPECT_TRUE(steps.SaveStandard(input({"Report.dotx", "Stopped text", ""}), output()).written());
    ASSERT_FALSE(steps.texts.empty());
    EXPECT_EQ(steps.texts.back(), kCreatingOutputText);
    EXPECT_TRUE(fs::is_regular_file(output() + "output.html"));
    EXPECT_EQ(readFile(output() + "output.html").find("Stopped text"), std::string::npos);
}

// Stop before anything was salvaged: there is no document and nothing to
// write, which is no failure.
TEST_F(SaveStepsTest, StopBeforeTheDocumentWasSalvagedEndsStopped) {
    steps.progress.onMessage = [](const testutil::ProgressMessage&) {
        GetApp().m_bProcessRunning = 0;
    };
    const StepResult result =
        steps.SaveStandard(input({"Report.dotx", "never salvaged", ""}), output());
    EXPECT_EQ(result.outcome, StepResult::Outcome::Stopped);
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(steps.texts, std::vector<std::string>({kSavingImagesText, kAbortedText}));
}

// A real package of the corpus through both modes.
TEST_F(SaveStepsTest, RealPackagesOfTheCorpusSaveInBothModes) {
    const auto corpus = testutil::corpusDir();
    const fs::path file = corpus ? *corpus / "docxrs__hello.docx" : fs::path();
    if (!corpus || !fs::exists(file))
        GTEST_SKIP() << "no corpus";
    steps.saveImages = false;
    EXPECT_TRUE(steps.SaveStandard(file.string(), output()).written());
    EXPECT_GT(fs::file_size(output() + "output.html"), 0u);
    EXPECT_TRUE(steps.SaveAdvanced(file.string(), output()).written());
    const fs::path unpacked = dir.path() / "unpacked";
    ASSERT_TRUE(rebuildtest::unpackArchive(output() + file.filename().string(), unpacked));
    if (rebuildtest::haveXmllint()) {
        EXPECT_TRUE(rebuildtest::wellFormed(unpacked / "word/document.xml"));
    }
}

struct ReasonCase {
    const char* name;
    bool advanced;
    const char* reason;
};
void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << c.name << (c.advanced ? " (Advanced)" : " (Standard)");
}

class SaveStepsReasonTest : public SaveStepsTest, public ::testing::WithParamInterface<ReasonCase> {
protected:
    // The damaged input of each case.
    std::string makeInput(const std::string& name) {
        const fs::path in = dir.path() / "in";
        if (name == "NotZip")
            testutil::writeFile(in / "Text.dotx", "only words, no ZIP entry in here\n");
        else if (name == "Empty")
            testutil::writeFile(in / "Text.dotx", "");
        else if (name == "NoDocument")
            return input({"Text.dotx", "", ""});
        else if (name == "Folder")
            fs::create_directories(in / "Text.dotx");
        else if (name == "Fifo")
            ::mkfifo((in / "Text.dotx").c_str(), 0600); // a blocking open would wait for ever
        else if (name == "DocumentIsAFolder")
            testutil::writeFile(
                in / "Text.dotx",
                ziptest::buildPackage({{"word/document.xml/inside", "not a document"}}).bytes);
        return (in / "Text.dotx").string(); // "Missing": never written
    }
};

// What the salvage left tells why the document could not be opened; each
// failure ends without a result and with the reason in words.
TEST_P(SaveStepsReasonTest, AFileThatCannotBeRecoveredSaysWhy) {
    const ReasonCase c = GetParam();
    steps.saveImages = false;
    const std::string in = makeInput(c.name);
    const StepResult result =
        c.advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_TRUE(fs::is_empty(output()));
    EXPECT_EQ(steps.m_pDocXml, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SaveStepsReasonTest,
                         ::testing::Values(ReasonCase{"NotZip", false, kReasonNotZip},
                                           ReasonCase{"NotZip", true, kReasonNotZip},
                                           ReasonCase{"Empty", false, kReasonNotZip},
                                           ReasonCase{"NoDocument", true, kReasonNoDocument},
                                           ReasonCase{"Missing", false, kReasonCannotRead},
                                           ReasonCase{"Missing", true, kReasonCannotRead},
                                           ReasonCase{"Folder", false, kReasonNotAFile},
                                           ReasonCase{"Fifo", false, kReasonNotAFile},
                                           ReasonCase{"Fifo", true, kReasonNotAFile},
                                           ReasonCase{"DocumentIsAFolder", false,
                                                      kReasonUnreadableDocument}),
                         [](const auto& info) {
                             return std::string(info.param.name) +
                                    (info.param.advanced ? "Advanced" : "Standard");
                         });

class SaveStepsUnwritableTest : public SaveStepsTest, public ::testing::WithParamInterface<bool> {};

// An output folder where nothing can be written: the step runs to its end and
// fails, naming the folder; nothing passes for a result.
TEST_P(SaveStepsUnwritableTest, AnOutputFolderThatTakesNothingFails) {
    const bool advanced = GetParam();
    steps.saveImages = true;
    const std::string in = input({"Report.dotx", "never written", "IMG"});
    testutil::ReadOnlyFolder readOnly(output());
    if (!readOnly.active())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";
    const StepResult result =
        advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, "could not write to \"" + dir.folder() + "OUT\"");
    ASSERT_FALSE(steps.texts.empty());
    EXPECT_EQ(steps.texts.back(), kCreatingOutputText);
    EXPECT_TRUE(fs::is_empty(output()));
    EXPECT_FALSE(fs::exists(workFolder())) << "the step ran to its end";
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStepsUnwritableTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Advanced" : "Standard"; });

// A failed step leaves nothing salvaged in the input's subfolder; and what is
// there all the same (left by a preview, say) does not pass for a later file
// of the same name: the subfolder is emptied before the salvage.
TEST_F(SaveStepsTest, AnEarlierFilesLeftoversAreNotTakenForTheNextOnes) {
    fs::create_directories(dir.path() / "in" / "a");
    fs::create_directories(dir.path() / "in" / "b");
    const std::string first =
        savetest::writeInput(dir.path() / "in" / "a", {"Same.dotx", "", "first image"});
    EXPECT_TRUE(steps.SaveStandard(first, output()).failed());
    ASSERT_TRUE(fs::is_empty(workFolder() + "Same.dotx"));
    fs::create_directories(workFolder() + "Same.dotx/word/media");
    testutil::writeFile(workFolder() + "Same.dotx/word/media/image1.png", "first image");
    // A link left where the document goes is not followed either.
    testutil::writeFile(dir.path() / "elsewhere.xml", savetest::documentXml({"not this one"}));
    fs::create_directories(workFolder() + "Same.dotx/word");
    fs::create_symlink(dir.path() / "elsewhere.xml", workFolder() + "Same.dotx/word/document.xml");

    testutil::writeFile(dir.path() / "in" / "b" / "Same.dotx", "no entries");
    const std::string second = (dir.path() / "in" / "b" / "Same.dotx").string();
    const std::string out2 = dir.folder() + "OUT2/";
    fs::create_directory(out2);
    const StepResult result = steps.SaveStandard(second, out2);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, kReasonNotZip);
    EXPECT_FALSE(fs::exists(out2 + "Images/image1.png"));
    EXPECT_FALSE(fs::exists(out2 + "output.html"));
}

// Links planted in an output folder (as one given to qdr-recover may hold):
// the images go into no folder a link leads to and through no link at a
// picture's name; the links' targets keep their bytes.
TEST_F(SaveStepsTest, ImagesAreNeverWrittenThroughALinkInTheOutputFolder) {
    const fs::path target = dir.path() / "target";
    fs::create_directories(target);
    testutil::writeFile(target / "victim", "keep me");
    fs::create_directories(output() + "Images");
    fs::create_symlink(target / "victim", output() + "Images/image1.png");
    EXPECT_TRUE(steps.SaveStandard(input({"Pictures.dotx", "text", "IMG"}), output()).written());
    EXPECT_EQ(readFile(target / "victim"), "keep me");
    EXPECT_EQ(readFile(output() + "Images/image1 (2).png"), "first:IMG");
    EXPECT_EQ(readFile(output() + "Images/image1 (3).png"), "IMG");
    EXPECT_EQ(steps.ImagesSaved(), 3u);

    const std::string other = dir.folder() + "OTHER/";
    fs::create_directories(other);
    fs::create_directory_symlink(target, other + "Images");
    EXPECT_TRUE(steps.SaveStandard(input({"Pictures.dotx", "text", "IMG"}), other).written());
    EXPECT_EQ(steps.ImagesSaved(), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
}

class SaveStepsOverInputTest : public SaveStepsTest, public ::testing::WithParamInterface<bool> {};

// An output folder that holds the input under the result's name (the
// input's own folder in Advanced mode; an input named "output.html" in
// Standard mode), by that name or as a hard link, or an input named through
// a link that stands at the result's name: the step fails before anything is
// written and the input keeps its bytes.
TEST_P(SaveStepsOverInputTest, NeverWritesOverTheInputFile) {
    const bool advanced = GetParam();
    const std::string folder = dir.folder() + "in/";
    const std::string own = advanced ? "Report.dotx" : "output.html";
    const std::string in = input({own, "some text", "IMG"});
    const std::string bytes = readFile(in);
    const std::string linked = dir.folder() + "linked/";
    const std::string hard = dir.folder() + "hard/";
    fs::create_directories(linked);
    fs::create_directories(hard);
    fs::create_symlink(in, linked + own);
    fs::create_hard_link(in, hard + own);
    for (const std::string& out : {folder, hard}) {
        const StepResult result =
            advanced ? steps.SaveAdvanced(in, out) : steps.SaveStandard(in, out);
        EXPECT_TRUE(result.failed()) << out;
        EXPECT_EQ(result.reason, kReasonWouldReplaceInput);
        EXPECT_EQ(readFile(in), bytes);
        EXPECT_FALSE(fs::exists(out + "Images")) << "nothing is written";
    }
    // The input through a link of its own, saved into the link's folder.
    const StepResult viaLink = advanced ? steps.SaveAdvanced(linked + own, linked)
                                        : steps.SaveStandard(linked + own, linked);
    EXPECT_EQ(viaLink.reason, kReasonWouldReplaceInput);
    EXPECT_EQ(readFile(in), bytes);
    // Any other folder takes the result.
    EXPECT_TRUE(
        (advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output())).written());
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStepsOverInputTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Advanced" : "Standard"; });

// ---- Hostile work folders -------------------------------------------------------

// Every file below `folder` (links not followed), path relative to it -> bytes;
// a link is recorded as "-> target".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = readFile(entry.path());
        else
            files[name] = "folder";
    }
    return files;
}

// Every file of the package `archive`, unpacked below `folder`, as snapshot() gives it.
std::map<std::string, std::string> packageFiles(const fs::path& archive, const fs::path& folder) {
    if (!rebuildtest::unpackArchive(archive, folder))
        return {{"unreadable", ""}};
    return snapshot(folder);
}

struct NameCase {
    std::string name;
    bool advanced;
    bool skeletonFirst; // the skeleton package is in the work folder before the step
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.name << "\" " << (c.advanced ? "Advanced" : "Standard")
        << (c.skeletonFirst ? " after the skeleton" : "");
}

class SaveStepsNameTest : public SaveStepsTest, public ::testing::WithParamInterface<NameCase> {};

// An input named like the skeleton's package or folder recovers like any
// other: its subfolder of the work folder is its own, and the rebuilt package
// holds the skeleton's parts whole.
TEST_P(SaveStepsNameTest, AnInputNamedLikeTheSkeletonRecoversLikeAnyOther) {
    const NameCase c = GetParam();
    steps.saveImages = false;
    if (c.skeletonFirst) {
        std::string skeleton;
        ASSERT_TRUE(GetApp().ExtractSkeletonPackage(skeleton));
    }
    const std::string in = input({c.name, "named like the skeleton", ""});
    const StepResult result =
        c.advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    ASSERT_TRUE(result.written()) << result.reason;
    if (c.advanced) {
        const fs::path unpacked = dir.path() / "unpacked";
        ASSERT_TRUE(rebuildtest::unpackArchive(output() + c.name, unpacked));
        EXPECT_NE(readFile(unpacked / "word/document.xml").find("named like the skeleton"),
                  std::string::npos);
        EXPECT_EQ(rebuildtest::packageProblems(unpacked), std::vector<std::string>());
    } else {
        EXPECT_NE(readFile(output() + "output.html").find("named like the skeleton"),
                  std::string::npos);
    }
    EXPECT_FALSE(fs::exists(workFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveStepsNameTest,
    ::testing::Values(NameCase{"Sample Dotx", false, false}, NameCase{"Sample Dotx", true, false},
                      NameCase{"Sample.Dotx", false, true}, NameCase{"Sample.Dotx", true, true},
                      NameCase{"Sample.Dotx", true, false}, NameCase{"Rec_Dotx", true, false}),
    [](const auto& info) { return std::to_string(info.index); });

struct LinkCase {
    std::string place; // where the link is planted, relative to the work folder
    bool toFile;       // it points at a file, not a folder
};
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << "link at \"" << c.place << '"';
}

class SaveStepsLinkTest : public SaveStepsTest,
                          public ::testing::WithParamInterface<std::tuple<LinkCase, bool>> {};

// A symbolic link where the program expects its own folder or file is
// removed, never followed: the step goes on with a fresh one, the link's
// target is untouched afterwards, and nothing of it reaches the result.
TEST_P(SaveStepsLinkTest, APlantedLinkIsNeverFollowed) {
    const auto& [c, advanced] = GetParam();
    steps.saveImages = false;
    const fs::path target = dir.path() / "target";
    fs::create_directories(target / "word");
    testutil::writeFile(target / "secret.xml", "KEY-MATERIAL");
    testutil::writeFile(target / "word/document.xml",
                        savetest::documentXml({"planted text KEY-MATERIAL"}));
    testutil::writeFile(target / "word/styles.xml", "<w:styles>KEY-MATERIAL</w:styles>");
    const auto before = snapshot(target);

    GetApp().DeleteTempFolder();
    const fs::path work = fs::path(workFolder()).parent_path();
    const fs::path link = c.place.empty() ? work : work / c.place;
    if (!c.place.empty())
        fs::create_directories(link.parent_path());
    fs::create_symlink(c.toFile ? target / "secret.xml" : target, link);

    const std::string in = input({"Linked.dotx", "own text", ""});
    const StepResult result =
        advanced ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.written()) << result.reason;
    EXPECT_EQ(snapshot(target), before) << "the link's target is untouched";
    if (advanced) {
        for (const auto& [name, bytes] :
             packageFiles(output() + "Linked.dotx", dir.path() / "unpacked")) {
            EXPECT_NE(name, "secret.xml");
            EXPECT_EQ(bytes.find("KEY-MATERIAL"), std::string::npos) << name;
        }
    } else {
        const std::string html = readFile(output() + "output.html");
        EXPECT_NE(html.find("own text"), std::string::npos);
        EXPECT_EQ(html.find("KEY-MATERIAL"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveStepsLinkTest,
    ::testing::Combine(::testing::Values(LinkCase{"", false}, LinkCase{"Linked.dotx", false},
                                         LinkCase{"Sample Dotx", false},
                                         LinkCase{"Linked.dotx/word", false},
                                         LinkCase{"Sample Dotx/word", false},
                                         LinkCase{"Sample Dotx/word/styles.xml", true},
                                         LinkCase{"Rec_Dotx", false}),
                       ::testing::Bool()),
    [](const auto& info) { return std::to_string(info.index); });

// A link in the work folder's place that cannot be removed (its folder is
// immutable, which needs root): the step fails with the reason, the link and
// its target stay as they were.
TEST_F(SaveStepsTest, ALinkThatCannotBeRemovedFailsTheStep) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root keeps the runtime folder private and unchangeable at once";
    const fs::path target = dir.path() / "target";
    fs::create_directory(target);
    GetApp().DeleteTempFolder();
    const fs::path link = fs::path(workFolder()).parent_path();
    fs::create_directory_symlink(target, link);
    const std::string in = input({"Linked.dotx", "own text", ""});
    StepResult result;
    {
        const testutil::ReadOnlyFolder frozen(runtimeDir());
        if (!frozen.active())
            GTEST_SKIP() << "this file system cannot make a folder unchangeable";
        result = steps.SaveStandard(in, output());
    }
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, kReasonNoWorkFolder);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_TRUE(fs::is_empty(output()));
    fs::remove(link);
}

class SaveStepsFullTest : public SaveStepsTest, public ::testing::WithParamInterface<bool> {};

// A work folder on a file system of 512 KB (a tmpfs, which needs root) and a
// document of 4 MB: the salvage ends the entry where the room ends, and the
// step fails with the reason and leaves nothing salvaged behind.
TEST_P(SaveStepsFullTest, AFullWorkFolderFailsWithTheReasonAndLeavesNothing) {
    const fs::path small = dir.path() / "small";
    const testutil::SmallTmpfs tmpfs(small, 512);
    if (!tmpfs.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", small.c_str()};
    steps.saveImages = false;
    const std::string in = savetest::writeDocumentInput(
        dir.path() / "in", "Big.dotx", savetest::documentXml({std::string(4u << 20, 'x')}));
    const StepResult result =
        GetParam() ? steps.SaveAdvanced(in, output()) : steps.SaveStandard(in, output());
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.reason, kReasonNoSpace);
    const fs::path work = small / "sRecDotxTmp";
    EXPECT_TRUE(!fs::exists(work / "Big.dotx") || fs::is_empty(work / "Big.dotx"));
    EXPECT_TRUE(!fs::exists(work / "Sample Dotx") || fs::is_empty(work / "Sample Dotx"));
    EXPECT_FALSE(fs::exists(output() + "output.html"));
    EXPECT_FALSE(fs::exists(output() + "Big.dotx"));
    GetApp().DeleteTempFolder();
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveStepsFullTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Advanced" : "Standard"; });

} // namespace
