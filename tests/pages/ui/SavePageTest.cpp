// The save page driven like a user drives it: its set-up and looks, the
// refusals and questions with their texts, the single-file run in both modes,
// a file without a main document and a destination that takes nothing (each
// saying why), the batch over a file list with the files that failed listed,
// Stop answered No and Yes, a Stop question that the end of the run closes,
// two inputs of one name within a second, Browse, and Back and Home after a
// run. What the user sees is read from the widgets; what lands
// on disk from the destination folder.
#include "pages/SaveFilesDlg.h"

#include "app/App.h"
#include "platform/Folders.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/ReportList.h"
#include "tests/common/ReadOnlyFolder.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/package/PackageFiles.h"
#include "tests/pages/SaveInputs.h"
#include "tests/pages/ui/FramePage.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedFileDialogs.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testutil::readFile;

const QString kRefusal = QStringLiteral("Please wait while process is running.");

// 10 December 2026, 19:33:49 (the tests run in UTC).
std::time_t tenthOfDecember() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 10;
    t.tm_hour = 19;
    t.tm_min = 33;
    t.tm_sec = 49;
    return ::timegm(&t);
}

class SavePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::tzset();
        PageFrame::SetQuitHandler([this] { ++quits; });
        CQuorvelSaveFilesDlg::SetTimeSource([this] { return now++; });
        CQuorvelToolsMSWordRepProjApp& app = GetApp();
        app.m_nInputKind = INPUT_SINGLE_FILE;
        app.m_nRecoveryMode = RECOVERY_MODE_STANDARD;
        fs::create_directories(dest);
        fs::create_directories(inputs);
        app.m_strInputFile = savetest::writeInput(inputs, {"Report.dotx", "Hello page", "PNG"});
        std::ofstream(fs::path(app.GetTempFolder()) / "marker") << "work";

        home.reset(FramePage::make(nullptr, "home", false));
        previous = FramePage::make(home.get(), "previous", true);
        page = new CQuorvelSaveFilesDlg(previous);
        ASSERT_TRUE(page->Create());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }
    void TearDown() override {
        waitForRunEnd();
        home.reset(); // the later pages go with it
        GetApp().m_pFileListCtrl = nullptr;
        GetApp().m_bProcessRunning = 0;
        GetApp().DeleteTempFolder();
        CQuorvelSaveFilesDlg::SetTimeSource({});
        PageFrame::SetQuitHandler({});
    }

    template <class W = QWidget> W* child(const char* name) {
        return qttest::control<W>(page, name);
    }
    void click(const char* name) { qttest::clickControl(page, name); }
    void setDestination(const QString& text) {
        child<QLineEdit>("IDC_EDIT_DEST_FOLDER")->setText(text);
    }
    QString destination() const { return QString::fromStdString(dest.string()); }
    bool waitForRunEnd() { return qttest::waitForWorkerEnd(page, 60000); }
    // Save with the destination typed, then the whole run.
    void saveTo(const QString& destinationText) {
        setDestination(destinationText);
        click("IDC_BTN_SAVE");
        ASSERT_TRUE(waitForRunEnd());
    }
    bool workFolderKept() const {
        return platform::exists(fs::path(GetApp().GetTempFolder()) / "marker");
    }
    QString statusText() { return child<QLabel>("IDC_STATIC_STATUS")->text(); }
    // Runs `act` on the user-interface thread the first time the status line
    // reads `text`, while the worker that set it waits.
    void whenStatus(const QString& text, std::function<void()> act) {
        qttest::whenStatus(page.data(), text, std::move(act));
    }
    // The same every time the status line reads `text`.
    void whenEveryStatus(const QString& text, std::function<void()> act) {
        QObject::connect(page, &CQuorvelSaveFilesDlg::StatusTextChanged, page,
                         [text, act](const QString& shown) {
                             if (shown == text)
                                 act();
                         });
    }
    // The idle or finished page: Save shown, Stop, bar and processing line hidden.
    void expectRestored() {
        EXPECT_TRUE(child("IDC_BTN_SAVE")->isVisible());
        EXPECT_FALSE(child("IDC_BTN_STOP")->isVisible());
        EXPECT_FALSE(child("IDC_PROGRESS")->isVisible());
        EXPECT_FALSE(child("IDC_STATIC_PROCESSING")->isVisible());
        EXPECT_TRUE(child("IDC_EDIT_DEST_FOLDER")->isEnabled());
        EXPECT_TRUE(child("IDC_CHECK_SAVE_IMAGES")->isEnabled());
        EXPECT_EQ(GetApp().m_bProcessRunning.load(), 0);
    }

    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    testutil::ScopedEnv tz{"TZ", "UTC0"};
    testutil::TempDir files;
    fs::path dest = files.path() / "dest" / "lower case";
    fs::path inputs = files.path() / "in";
    qttest::ScriptedMessageBoxes boxes;
    qttest::ScriptedFileDialogs dialogs;
    std::unique_ptr<FramePage> home;
    QPointer<FramePage> previous;
    QPointer<CQuorvelSaveFilesDlg> page;
    std::time_t now = tenthOfDecember();
    int quits = 0;
};

using qttest::Place;

TEST_F(SavePageTest, SetUpPlacesTheControlsAndLeavesThePageIdle) {
    const Place places[] = {
        {"IDC_EDIT_DEST_FOLDER", 43, 123, 394, 16},
        {"IDC_BTN_BROWSE_DEST", 443, 123, 33, 18},
        {"IDC_STATIC_PROCESSING", 38, 171, 450, 20},
        {"IDC_PROGRESS", 35, 197, 450, 11},
        {"IDC_STATIC_STATUS", 39, 212, 222, 15},
        {"IDC_BTN_HELP", 5, 278, 55, 18},
        {"IDC_BTN_HOME", 65, 278, 55, 18},
        {"IDC_BTN_BACK", 340, 278, 55, 18},
        {"IDC_BTN_STOP", 399, 278, 55, 18},
        {"IDC_BTN_SAVE", 400, 278, 55, 18},
        {"IDCANCEL", 460, 278, 55, 18},
        {"IDC_BTN_MINIMIZE", 483, 0, 18, 14},
        {"IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14},
        {"IDB_BANNER", 0, 0, 520, 49},
    };
    qttest::expectPlaces(page, places);
    // The box keeps its place and height; it is at least as wide as laid out
    // and wide enough for its caption.
    auto* box = child<QCheckBox>("IDC_CHECK_SAVE_IMAGES");
    const QRect laidOut = platform::dluRect(46, 146, 91, 10);
    EXPECT_EQ(box->geometry().topLeft(), laidOut.topLeft());
    EXPECT_EQ(box->height(), laidOut.height());
    EXPECT_GE(box->width(), std::max(laidOut.width(), box->sizeHint().width()));
    auto* group = page->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Select path to save repaired file(s)"));
    EXPECT_EQ(group->geometry(), platform::dluRect(34, 106, 449, 57));
    EXPECT_EQ(page->size(), QSize(780, 488));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));

    EXPECT_EQ(child<QAbstractButton>("IDC_BTN_SAVE")->toolTip(),
              QStringLiteral("Click save button to save the repaired file."));
    EXPECT_EQ(child<QAbstractButton>("IDC_BTN_STOP")->toolTip(),
              QStringLiteral("Stop the running process."));
    for (const char* id : {"IDC_BTN_SAVE", "IDC_BTN_STOP", "IDC_BTN_BACK", "IDC_BTN_HOME",
                           "IDC_BTN_HELP", "IDCANCEL"})
        EXPECT_FALSE(child<QAbstractButton>(id)->icon().isNull()) << id;
    EXPECT_EQ(child<QAbstractButton>("IDC_BTN_BROWSE_DEST")->text(), QStringLiteral("...."));
    EXPECT_EQ(child<QAbstractButton>("IDC_CHECK_SAVE_IMAGES")->text(),
              QStringLiteral("Save recovered images"));

    expectRestored();
    EXPECT_FALSE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Please wait while process is running...."));
    EXPECT_TRUE(child<QCheckBox>("IDC_CHECK_SAVE_IMAGES")->isChecked());
    EXPECT_TRUE(child<QLineEdit>("IDC_EDIT_DEST_FOLDER")->text().isEmpty());
    EXPECT_EQ(child<QProgressBar>("IDC_PROGRESS")->value(), 0);
    EXPECT_FALSE(workFolderKept()) << "set-up deletes the work folder";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-idle")));
}

class SaveRefusalTest : public SavePageTest, public ::testing::WithParamInterface<const char*> {};

// An empty text, a path that does not exist and a file: no worker starts.
TEST_P(SaveRefusalTest, ADestinationThatIsNoFolderIsRefused) {
    const std::string kind = GetParam();
    QString text;
    if (kind == "missing")
        text = destination() + QStringLiteral("/nowhere");
    else if (kind == "file") {
        std::ofstream(dest / "a file") << "x";
        text = destination() + QStringLiteral("/a file");
    }
    setDestination(text);
    click("IDC_BTN_SAVE");
    EXPECT_FALSE(page->IsWorkerAlive());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Please select valid destination folder path to save files."));
    EXPECT_EQ(boxes.shown()[0].type, 0x40u);
    EXPECT_EQ(boxes.shown()[0].owner, QStringLiteral("IDD_SAVE_FILES_DIALOG"));
    expectRestored();
    EXPECT_FALSE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()),
              kind == "file" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, SaveRefusalTest,
                         ::testing::Values("empty", "missing", "file"));

struct SingleCase {
    int mode;
    bool trailingSlash;
};
void PrintTo(const SingleCase& c, std::ostream* os) {
    *os << (c.mode == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard")
        << (c.trailingSlash ? ", destination with /" : ", destination without /");
}

class SingleFileRunTest : public SavePageTest, public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleFileRunTest, SavesIntoATimeStampedFolderAndTellsTheResult) {
    const SingleCase c = GetParam();
    GetApp().m_nRecoveryMode = c.mode;
    bool runningChecked = false;
    whenStatus(QString::fromLatin1(kScanningText), [&] {
        EXPECT_EQ(GetApp().m_bProcessRunning.load(), 1);
        EXPECT_FALSE(child("IDC_BTN_SAVE")->isVisible());
        EXPECT_TRUE(child("IDC_BTN_STOP")->isVisible());
        EXPECT_TRUE(child("IDC_PROGRESS")->isVisible());
        EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
        EXPECT_TRUE(child("IDC_STATIC_PROCESSING")->isVisible());
        EXPECT_FALSE(child("IDC_EDIT_DEST_FOLDER")->isEnabled());
        EXPECT_FALSE(child("IDC_CHECK_SAVE_IMAGES")->isEnabled());
        EXPECT_EQ(child<QLabel>("IDC_STATIC_PROCESSING")->text(),
                  QStringLiteral("Please wait while ") +
                      QString::fromStdString(GetApp().m_strInputFile) +
                      QStringLiteral(" is processing.... (1 of 1)"));
        EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-running")));
        runningChecked = true;
    });
    saveTo(destination() + (c.trailingSlash ? QStringLiteral("/") : QString()));
    EXPECT_TRUE(runningChecked);

    // Only the new folder's own name is upper-cased.
    const fs::path out = dest / "REPORT.DOTX(DEC-10-2026)(07-33-49-PM)";
    ASSERT_TRUE(fs::is_directory(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
    // Two pictures of one name: the later one under a name of its own.
    EXPECT_EQ(readFile(out / "Images/image1.png"), "first:PNG");
    EXPECT_EQ(readFile(out / "Images/image1 (2).png"), "PNG");
    if (c.mode == RECOVERY_MODE_ADVANCED) {
        const fs::path unpacked = files.path() / "unpacked";
        ASSERT_TRUE(rebuildtest::unpackArchive(out / "Report.dotx", unpacked));
        EXPECT_NE(readFile(unpacked / "word/document.xml").find("Hello page"), std::string::npos);
        if (rebuildtest::haveXmllint()) {
            EXPECT_TRUE(rebuildtest::wellFormed(unpacked / "word/document.xml"));
        }
    } else {
        EXPECT_NE(readFile(out / "output.html").find("Hello page"), std::string::npos);
    }

    ASSERT_EQ(boxes.shown().size(), 1u);
    const qttest::ShownBox box = boxes.shown()[0];
    EXPECT_EQ(box.text,
              QStringLiteral("Recovery for selected file(s) has been completed successfully."));
    EXPECT_EQ(box.type, 0x40u);
    EXPECT_EQ(box.owner, QStringLiteral("IDD_SAVE_FILES_DIALOG"));
    EXPECT_TRUE(box.onUiThread);
    expectRestored();
    EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process completed successfully..."));
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    EXPECT_EQ(bar->value(), bar->maximum()) << "a run that went to its end leaves the bar full";
    EXPECT_EQ(page->m_pDocXml, nullptr);
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-finished")));
}

INSTANTIATE_TEST_SUITE_P(Modes, SingleFileRunTest,
                         ::testing::Values(SingleCase{RECOVERY_MODE_STANDARD, false},
                                           SingleCase{RECOVERY_MODE_STANDARD, true},
                                           SingleCase{RECOVERY_MODE_ADVANCED, false},
                                           SingleCase{RECOVERY_MODE_ADVANCED, true}),
                         [](const auto& info) {
                             return std::string(info.param.mode == RECOVERY_MODE_ADVANCED
                                                    ? "Advanced"
                                                    : "Standard") +
                                    (info.param.trailingSlash ? "WithSlash" : "WithoutSlash");
                         });

TEST_F(SavePageTest, AnUntickedBoxSavesNoImagesAndASecondSaveMakesANewFolder) {
    QTest::mouseClick(child<QCheckBox>("IDC_CHECK_SAVE_IMAGES"), Qt::LeftButton);
    ASSERT_FALSE(child<QCheckBox>("IDC_CHECK_SAVE_IMAGES")->isChecked());
    saveTo(destination());
    const fs::path first = dest / "REPORT.DOTX(DEC-10-2026)(07-33-49-PM)";
    EXPECT_TRUE(fs::is_regular_file(first / "output.html"));
    EXPECT_FALSE(fs::exists(first / "Images"));

    now += 60;
    saveTo(destination());
    EXPECT_TRUE(
        fs::is_regular_file(dest / "REPORT.DOTX(DEC-10-2026)(07-34-50-PM)" / "output.html"));
    EXPECT_EQ(boxes.shown().size(), 2u);
}

// Two Saves in one go (before the worker has hidden the button): one worker.
TEST_F(SavePageTest, ASecondSaveBeforeTheWorkerHidTheButtonStartsNothing) {
    setDestination(destination());
    page->OnBnClickedSave();
    page->OnBnClickedSave();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
}

class NoDocumentTest : public SavePageTest, public ::testing::WithParamInterface<int> {};

// The file failed, but its pictures were saved: the message says how many
// and where, so the folder it left is accounted for.
TEST_P(NoDocumentTest, AFileWithoutAMainDocumentEndsAbortedAndSaysWhy) {
    GetApp().m_nRecoveryMode = GetParam();
    GetApp().m_strInputFile = savetest::writeInput(inputs, {"Broken.dotx", "", "IMG"});
    saveTo(destination());
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{
                  QStringLiteral("Repairing process aborted: no document found in the package.\n\n"
                                 "The 3 image(s) of the file were saved in \"") +
                  destination() +
                  QStringLiteral("/BROKEN.DOTX(DEC-10-2026)(07-33-49-PM)/Images\".")});
    EXPECT_TRUE(boxes.shown()[0].onUiThread);
    expectRestored();
    EXPECT_TRUE(child("IDC_STATIC_STATUS")->isVisible());
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process aborted."));
    EXPECT_EQ(child<QProgressBar>("IDC_PROGRESS")->value(), 0);
    const fs::path out = dest / "BROKEN.DOTX(DEC-10-2026)(07-33-49-PM)";
    EXPECT_EQ(readFile(out / "Images/image1 (2).png"), "IMG");
    EXPECT_FALSE(fs::exists(out / "output.html"));
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-aborted")));
    EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
        boxes.shown()[0], page, QStringLiteral("save-box-no-document")));
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDocumentTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

class UnwritableDestinationTest : public SavePageTest, public ::testing::WithParamInterface<int> {};

// A destination where nothing can be written: no success is claimed over an
// empty folder; the run ends aborted and names the folder it could not write.
TEST_P(UnwritableDestinationTest, ADestinationThatTakesNothingEndsAbortedAndSaysWhere) {
    GetApp().m_nRecoveryMode = GetParam();
    testutil::ReadOnlyFolder readOnly(dest);
    if (!readOnly.active())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";
    saveTo(destination());
    const QString out = destination() + QStringLiteral("/REPORT.DOTX(DEC-10-2026)(07-33-49-PM)");
    EXPECT_EQ(
        boxes.texts(),
        std::vector<QString>{QStringLiteral("Repairing process aborted: could not write to \"") +
                             out + QStringLiteral("\".")});
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process aborted."));
    expectRestored();
    EXPECT_TRUE(fs::is_empty(dest));
    if (GetParam() == RECOVERY_MODE_STANDARD) {
        EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
            boxes.shown()[0], page, QStringLiteral("save-box-unwritable")));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnwritableDestinationTest,
                         ::testing::Values(RECOVERY_MODE_STANDARD, RECOVERY_MODE_ADVANCED),
                         [](const auto& info) {
                             return info.param == RECOVERY_MODE_ADVANCED ? "Advanced" : "Standard";
                         });

TEST_F(SavePageTest, WhileAWorkerRunsBackHomeCloseAndBrowseAreRefused) {
    whenStatus(QString::fromLatin1(kScanningText), [&] {
        for (const char* id : {"IDC_BTN_BACK", "IDC_BTN_HOME", "IDCANCEL", "IDC_BTN_CLOSE_CAPTION",
                               "IDC_BTN_BROWSE_DEST"})
            click(id);
        page->close(); // the window manager's close request
    });
    saveTo(destination());
    const std::vector<QString> expected = {
        kRefusal,
        kRefusal,
        kRefusal,
        kRefusal,
        kRefusal,
        kRefusal,
        QStringLiteral("Recovery for selected file(s) has been completed successfully.")};
    EXPECT_EQ(boxes.texts(), expected);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(home && previous && !previous->isVisible() && !home->isVisible());
    EXPECT_EQ(quits, 0);
}

class StopTest : public SavePageTest, public ::testing::WithParamInterface<int> {};

// Stop asks; No changes nothing. Yes lowers the flag, the worker finishes its
// file and ends with the usual texts; until it has ended, Back, Home, Close
// and Browse stay refused and Save starts nothing.
TEST_P(StopTest, StopAsksAndOnlyYesStops) {
    const bool yes = GetParam() == platform::IDYES;
    int flagAfterStop = -1;
    whenStatus(QString::fromLatin1(kScanningText), [&] {
        boxes.answer(GetParam());
        click("IDC_BTN_STOP");
        flagAfterStop = GetApp().m_bProcessRunning.load();
        if (yes) {
            for (const char* id :
                 {"IDC_BTN_BACK", "IDC_BTN_HOME", "IDCANCEL", "IDC_BTN_BROWSE_DEST"})
                click(id);
            page->OnBnClickedSave();
        }
    });
    saveTo(destination());
    EXPECT_EQ(flagAfterStop, yes ? 0 : 1);
    std::vector<QString> expected = {QStringLiteral("Do you want to stop the running process?")};
    if (yes)
        expected.insert(expected.end(), 4, kRefusal);
    // A stop is said as a stop, with what was done: the document had been
    // salvaged, so the file's result was written.
    const QString ending =
        yes ? QStringLiteral("Repairing process stopped: 1 of 1 Dotx file(s) recovered.")
            : QStringLiteral("Recovery for selected file(s) has been completed successfully.");
    expected.push_back(ending);
    EXPECT_EQ(boxes.texts(), expected);
    EXPECT_EQ(boxes.shown()[0].type, 0x24u);
    EXPECT_EQ(statusText(),
              yes ? ending : QStringLiteral("Repairing process completed successfully..."));
    expectRestored();
    // The document had been salvaged: the stopped run still wrote its page.
    EXPECT_TRUE(
        fs::is_regular_file(dest / "REPORT.DOTX(DEC-10-2026)(07-33-49-PM)" / "output.html"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(page->isVisible());

    // Idle again: Stop is hidden and, pressed all the same, asks nothing.
    page->OnBnClickedStop();
    EXPECT_EQ(boxes.texts().size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Answers, StopTest, ::testing::Values(platform::IDNO, platform::IDYES),
                         [](const auto& info) {
                             return info.param == platform::IDYES ? "Yes" : "No";
                         });

// The run ends while the Stop question is still open: the end closes the
// question (its answer no longer matters), the run's own message follows, the
// question never comes back, and Back works at once.
TEST_F(SavePageTest, TheEndOfTheRunClosesAnOpenStopQuestion) {
    const QString question = QStringLiteral("Do you want to stop the running process?");
    const QString done =
        QStringLiteral("Recovery for selected file(s) has been completed successfully.");
    bool dismissedBeforeTheEnd = false;
    boxes.whileOpen = [&](const qttest::ShownBox& box) {
        if (box.text == question) {
            // The user leaves the question open while the worker finishes.
            qttest::waitUntil([&] { return !boxes.dismissed().empty(); }, 60000);
        } else if (box.text == done) {
            dismissedBeforeTheEnd = boxes.dismissed() == std::vector<QString>{question};
        }
    };
    whenStatus(QString::fromLatin1(kScanningText), [&] {
        // Pressed once this status call has returned, while the worker runs on.
        qttest::runFromTimer(page, [this] { click("IDC_BTN_STOP"); });
    });
    boxes.answer(platform::IDYES); // what the user would have said: never heard
    saveTo(destination());
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{question, done}));
    EXPECT_TRUE(dismissedBeforeTheEnd);
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process completed successfully..."));
    expectRestored();
    EXPECT_TRUE(
        fs::is_regular_file(dest / "REPORT.DOTX(DEC-10-2026)(07-33-49-PM)" / "output.html"));

    click("IDC_BTN_BACK");
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_EQ(boxes.texts().size(), 2u) << "no refusal, no second question";
}

// The batch reads the list's rows, gives each file its own stamp, goes on
// past a failing file and ends by listing the files that failed with their
// reasons.
class BatchTest : public SavePageTest {
protected:
    void SetUp() override {
        SavePageTest::SetUp();
        GetApp().m_nInputKind = INPUT_MULTIPLE_FILES;
        GetApp().m_pFileListCtrl = &list;
    }
    void addRow(const std::string& folder, const savetest::InputFile& input) {
        fs::create_directories(inputs / folder);
        list.insertAtEnd(QString::fromStdString(savetest::writeInput(inputs / folder, input)));
    }
    platform::ReportList list;
};

TEST_F(BatchTest, EveryRowGetsItsOwnFolderAndTheFailedFilesAreListedWithTheirReasons) {
    addRow("a", {"Report.dotx", "first file", "A"});
    addRow("b", {"Broken.dotx", "", "B"});
    addRow("c", {"Other.dotx", "third file", ""});
    fs::create_directories(inputs / "d");
    testutil::writeFile(inputs / "d" / "Words.dotx", "only words, no ZIP entry");
    list.insertAtEnd(QString::fromStdString((inputs / "d" / "Words.dotx").string()));
    addRow("e", {"Gone.dotx", "deleted after listing", ""});
    fs::remove(inputs / "e" / "Gone.dotx");
    QStringList processing;
    QObject::connect(page, &CQuorvelSaveFilesDlg::StatusTextChanged, page, [&] {
        const QString text = child<QLabel>("IDC_STATIC_PROCESSING")->text();
        if (!text.isEmpty() && (processing.isEmpty() || processing.back() != text))
            processing << text;
    });
    saveTo(destination());

    QStringList expectedProcessing;
    for (int row = 0; row < list.count(); ++row)
        expectedProcessing << QStringLiteral("Please wait while ") + list.text(row) +
                                  QStringLiteral(" is processing.... (%1 of 5)").arg(row + 1);
    EXPECT_EQ(processing, expectedProcessing);
    EXPECT_NE(
        readFile(dest / "REPORT.DOTXDEC-10-2026(07-33-49-PM)" / "output.html").find("first file"),
        std::string::npos);
    const fs::path brokenImages = dest / "BROKEN.DOTXDEC-10-2026(07-33-50-PM)" / "Images";
    EXPECT_EQ(readFile(brokenImages / "image1 (2).png"), "B");
    EXPECT_FALSE(fs::exists(dest / "BROKEN.DOTXDEC-10-2026(07-33-50-PM)" / "output.html"));
    EXPECT_NE(
        readFile(dest / "OTHER.DOTXDEC-10-2026(07-33-51-PM)" / "output.html").find("third file"),
        std::string::npos);
    // The files that failed with nothing saved leave no folder; the one whose
    // images were saved keeps its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 3);
    EXPECT_FALSE(fs::exists(dest / "WORDS.DOTXDEC-10-2026(07-33-52-PM)"));
    EXPECT_FALSE(fs::exists(dest / "GONE.DOTXDEC-10-2026(07-33-53-PM)"));
    // Every folder is accounted for: the failed file whose images were
    // saved is counted apart and listed with its images folder.
    const QString expected =
        QStringLiteral("2 of 5 Dotx file(s) have been recovered; the images of 1 more were "
                       "saved.\n\n"
                       "These file(s) could not be recovered:\n") +
        list.text(1) + QStringLiteral(": no document found in the package\n") + list.text(3) +
        QStringLiteral(": not a ZIP package\n") + list.text(4) +
        QStringLiteral(": could not read the file\n\n"
                       "The images of these file(s) were saved, though the file was not "
                       "recovered:\n") +
        list.text(1) + QStringLiteral(": ") + QString::fromStdString(brokenImages.string());
    EXPECT_EQ(boxes.texts(), std::vector<QString>{expected});
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process completed: 2 of 5 file(s) "
                                           "recovered; the images of 1 more were saved."));
    expectRestored();
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-batch-failures")));
    EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
        boxes.shown()[0], page, QStringLiteral("save-box-batch-failures")));
}

// Each list of a batch's message is cut after its first ten files, with the
// count of the rest; the lists follow one another in a fixed order.
TEST(FileListSummary, ListsTheFirstTenOfEachListAndCountsTheRest) {
    CQuorvelSaveFilesDlg::BatchReport report;
    report.rows = 40;
    report.taken = 22;
    report.recovered = 7;
    report.stopped = true;
    for (int i = 1; i <= 13; ++i)
        report.failed.push_back({"/in/File" + std::to_string(i) + ".dotx", kReasonNotZip});
    report.damaged = {"/in/Cut.dotx"};
    for (int i = 23; i <= 40; ++i)
        report.notProcessed.push_back("/in/Later" + std::to_string(i) + ".dotx");
    const QStringList lines = CQuorvelSaveFilesDlg::FileListSummary(report).split('\n');
    ASSERT_EQ(lines.size(), 1 + (2 + 10 + 1) + (2 + 1) + (2 + 10 + 1));
    EXPECT_EQ(lines[0],
              QStringLiteral("Repairing process stopped: 7 of 40 Dotx file(s) recovered."));
    EXPECT_EQ(lines[2], QStringLiteral("These file(s) could not be recovered:"));
    EXPECT_EQ(lines[3], QStringLiteral("/in/File1.dotx: not a ZIP package"));
    EXPECT_EQ(lines[12], QStringLiteral("/in/File10.dotx: not a ZIP package"));
    EXPECT_EQ(lines[13], QStringLiteral("...and 3 more file(s)."));
    EXPECT_EQ(
        lines[15],
        QStringLiteral("Recovered from a damaged document; part of the text may be missing:"));
    EXPECT_EQ(lines[16], QStringLiteral("/in/Cut.dotx"));
    EXPECT_EQ(lines[18], QStringLiteral("These file(s) were not processed:"));
    EXPECT_EQ(lines[19], QStringLiteral("/in/Later23.dotx"));
    EXPECT_EQ(lines[29], QStringLiteral("...and 8 more file(s)."));
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListStatus(report), lines[0]);

    // Not stopped: the count of the files taken, or the success text when
    // nothing failed.
    report.stopped = false;
    report.notProcessed.clear();
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListSummary(report).split('\n')[0],
              QStringLiteral("7 of 22 Dotx file(s) have been recovered."));
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListStatus(report),
              QStringLiteral("Repairing process completed: 7 of 22 file(s) recovered."));
    report.failed.clear();
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListSummary(report),
              QStringLiteral("Recovery for selected Dotx file(s) has been completed successfully."
                             "\n\nRecovered from a damaged document; part of the text may be "
                             "missing:\n/in/Cut.dotx"));
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListStatus(report),
              QStringLiteral("Repairing process completed successfully..."));
}

// A batch with a cut copy, a zeroed copy and sound files: the cut copy counts
// as recovered and is listed as damaged, the zeroed one failed; the bar moves
// on from file to file.
TEST_F(BatchTest, ACutCopyIsListedAsDamagedAndTheBarMovesFromFileToFile) {
    addRow("a", {"Sound1.dotx", "first", ""});
    fs::create_directories(inputs / "b");
    list.insertAtEnd(QString::fromStdString(
        savetest::writeCutInput(inputs / "b", "Cut.dotx", savetest::manyParagraphsXml(3000), 0.5)));
    fs::create_directories(inputs / "c");
    testutil::writeFile(inputs / "c" / "Zeroed.dotx", std::string(5000, '\0'));
    list.insertAtEnd(QString::fromStdString((inputs / "c" / "Zeroed.dotx").string()));
    addRow("d", {"Sound2.dotx", "fourth", ""});
    addRow("e", {"Sound3.dotx", "fifth", ""});
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    std::vector<int> atScanning;
    whenEveryStatus(QString::fromLatin1(kScanningText),
                    [&] { atScanning.push_back(bar->value()); });
    saveTo(destination());
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{
                  QStringLiteral("4 of 5 Dotx file(s) have been recovered.\n\n"
                                 "These file(s) could not be recovered:\n") +
                  list.text(2) +
                  QStringLiteral(": not a ZIP package\n\n"
                                 "Recovered from a damaged document; part of the text may be "
                                 "missing:\n") +
                  list.text(1)});
    EXPECT_EQ(statusText(),
              QStringLiteral("Repairing process completed: 4 of 5 file(s) recovered."));
    ASSERT_EQ(atScanning.size(), 4u);
    for (std::size_t i = 1; i < atScanning.size(); ++i)
        EXPECT_GT(atScanning[i], atScanning[i - 1]);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 4);
    EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
        boxes.shown()[0], page, QStringLiteral("save-box-batch-damaged")));
}

// Output folders are made anew: the second of two inputs of one name saved
// within one second gets a folder of its own, and nothing of the first is
// overwritten.
TEST_F(BatchTest, TwoInputsOfOneNameWithinASecondGetAFolderEach) {
    CQuorvelSaveFilesDlg::SetTimeSource([this] { return now; });
    addRow("a", {"Same.dotx", "from the first folder", "first image"});
    addRow("b", {"Same.dotx", "from the second folder", "second image"});
    saveTo(destination());
    const fs::path first = dest / "SAME.DOTXDEC-10-2026(07-33-49-PM)";
    const fs::path second = dest / "SAME.DOTXDEC-10-2026(07-33-49-PM) (2)";
    EXPECT_NE(readFile(first / "output.html").find("from the first folder"), std::string::npos);
    EXPECT_NE(readFile(second / "output.html").find("from the second folder"), std::string::npos);
    EXPECT_EQ(readFile(first / "Images/image1 (2).png"), "first image");
    EXPECT_EQ(readFile(second / "Images/image1 (2).png"), "second image");
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 2);
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral(
                  "Recovery for selected Dotx file(s) has been completed successfully.")});
}

// An output folder's name taken by a link (to a folder elsewhere, or
// dangling) or by a folder of another user: the file fails with a reason
// that says so, nothing is written there or through it, and the batch goes
// on with the next file.
TEST_F(BatchTest, AnOutputFolderNameTakenByALinkOrAnotherUserFailsThatFile) {
    CQuorvelSaveFilesDlg::SetTimeSource([this] { return now; });
    addRow("a", {"Linked.dotx", "linked", "L"});
    addRow("b", {"Dangling.dotx", "dangling", ""});
    addRow("c", {"Theirs.dotx", "theirs", ""});
    addRow("d", {"Mine.dotx", "mine", ""});
    const fs::path elsewhere = files.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, dest / "LINKED.DOTXDEC-10-2026(07-33-49-PM)");
    fs::create_symlink(files.path() / "nowhere", dest / "DANGLING.DOTXDEC-10-2026(07-33-49-PM)");
    const fs::path theirs = dest / "THEIRS.DOTXDEC-10-2026(07-33-49-PM)";
    fs::create_directories(theirs);
    const bool otherUser = ::geteuid() == 0 && ::chown(theirs.c_str(), 65534, 65534) == 0;
    saveTo(destination());

    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing is written through the link";
    EXPECT_FALSE(fs::exists(files.path() / "nowhere"));
    EXPECT_TRUE(fs::is_regular_file(dest / "MINE.DOTXDEC-10-2026(07-33-49-PM)" / "output.html"));
    const auto folderOf = [&](const char* name) {
        return QStringLiteral("the output folder \"") + destination() + QLatin1Char('/') +
               QLatin1String(name) +
               QStringLiteral(".DOTXDEC-10-2026(07-33-49-PM)\" exists already");
    };
    QString expected = QStringLiteral("%1 of 4 Dotx file(s) have been recovered.\n\n"
                                      "These file(s) could not be recovered:\n")
                           .arg(otherUser ? 1 : 2) +
                       list.text(0) + QStringLiteral(": ") + folderOf("LINKED") +
                       QStringLiteral(" as a link\n") + list.text(1) + QStringLiteral(": ") +
                       folderOf("DANGLING") + QStringLiteral(" as a link");
    if (otherUser) {
        expected += QStringLiteral("\n") + list.text(2) + QStringLiteral(": ") +
                    folderOf("THEIRS") + QStringLiteral(" and belongs to another user");
        EXPECT_TRUE(fs::is_empty(theirs));
    } else {
        // This user's own folder of that name: the file takes the next name.
        EXPECT_TRUE(fs::is_regular_file(fs::path(theirs.string() + " (2)") / "output.html"));
    }
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].toStdString(), expected.toStdString());
}

// Stop in a batch: the current file is finished, no further row is taken,
// and the run says it was stopped, with the files that failed before the
// Stop and the files it did not process.
TEST_F(BatchTest, StopInTheMiddleFinishesTheCurrentFileAndListsTheRest) {
    addRow("a", {"Broken.dotx", "", ""});
    addRow("b", {"One.dotx", "one", ""});
    addRow("c", {"Two.dotx", "two", ""});
    addRow("d", {"Three.dotx", "three", ""});
    whenStatus(QString::fromLatin1(kScanningText), [&] {
        boxes.answer(platform::IDYES);
        click("IDC_BTN_STOP");
    });
    saveTo(destination());
    EXPECT_TRUE(fs::is_regular_file(dest / "ONE.DOTXDEC-10-2026(07-33-50-PM)" / "output.html"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
    const QString stopped =
        QStringLiteral("Repairing process stopped: 1 of 4 Dotx file(s) recovered.");
    EXPECT_EQ(
        boxes.texts(),
        (std::vector<QString>{
            QStringLiteral("Do you want to stop the running process?"),
            stopped + QStringLiteral("\n\nThese file(s) could not be recovered:\n") + list.text(0) +
                QStringLiteral(": no document found in the package\n\n"
                               "These file(s) were not processed:\n") +
                list.text(2) + QStringLiteral("\n") + list.text(3)}));
    EXPECT_EQ(statusText(), stopped);
    auto* status = child<QLabel>("IDC_STATIC_STATUS");
    EXPECT_GE(status->width(), status->sizeHint().width()) << "the status line shows whole";
    expectRestored();
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("save-page-batch-stopped")));
    EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
        boxes.shown()[1], page, QStringLiteral("save-box-batch-stopped")));
}

// A Stop before the first file's document was salvaged: nothing was
// recovered, every file is listed as not processed, no folder stays.
TEST_F(BatchTest, StopBeforeAnyResultListsEveryFileAsNotProcessed) {
    addRow("a", {"One.dotx", "one", "A"});
    addRow("b", {"Two.dotx", "two", ""});
    whenStatus(QString::fromLatin1(kStatusTemplateText), [&] {
        boxes.answer(platform::IDYES);
        click("IDC_BTN_STOP");
    });
    saveTo(destination());
    const QString stopped =
        QStringLiteral("Repairing process stopped: 0 of 2 Dotx file(s) recovered.");
    ASSERT_EQ(boxes.texts().size(), 2u);
    EXPECT_EQ(boxes.texts()[1], stopped +
                                    QStringLiteral("\n\nThese file(s) were not processed:\n") +
                                    list.text(0) + QStringLiteral("\n") + list.text(1));
    EXPECT_EQ(statusText(), stopped);
    EXPECT_TRUE(fs::is_empty(dest));
}

TEST_F(BatchTest, AnEmptyListEndsAtOnceWithTheSuccessTexts) {
    saveTo(destination());
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral(
                  "Recovery for selected Dotx file(s) has been completed successfully.")});
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process completed successfully..."));
    EXPECT_TRUE(fs::is_empty(dest));
}

// Stop before the single file's document was salvaged: no result, said as a
// stop, not as a completion nor as an abort; no empty folder stays.
TEST_F(SavePageTest, AStopBeforeTheResultIsSaidAsAStopAndLeavesNoFolder) {
    whenStatus(QString::fromLatin1(kStatusTemplateText), [&] {
        boxes.answer(platform::IDYES);
        click("IDC_BTN_STOP");
    });
    saveTo(destination());
    const QString stopped =
        QStringLiteral("Repairing process stopped: 0 of 1 Dotx file(s) recovered.");
    EXPECT_EQ(boxes.texts(),
              (std::vector<QString>{QStringLiteral("Do you want to stop the running process?"),
                                    stopped}));
    EXPECT_EQ(statusText(), stopped);
    expectRestored();
    EXPECT_TRUE(fs::is_empty(dest));
}

// A single file that fails with nothing saved leaves no folder behind.
TEST_F(SavePageTest, AFailedFileLeavesNoEmptyFolder) {
    GetApp().m_strInputFile = savetest::writeInput(inputs, {"Empty.dotx", "", ""});
    saveTo(destination());
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral(
                                 "Repairing process aborted: no document found in the package.")});
    EXPECT_TRUE(fs::is_empty(dest));
}

// A single file whose output folder's name a link has taken: aborted with
// the reason, nothing written through the link, the link left as it was.
TEST_F(SavePageTest, AnOutputFolderThatIsALinkAbortsTheFile) {
    const fs::path elsewhere = files.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path link = dest / "REPORT.DOTX(DEC-10-2026)(07-33-49-PM)";
    fs::create_directory_symlink(elsewhere, link);
    saveTo(destination());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].toStdString(), "Repairing process aborted: the output folder \"" +
                                                  link.string() + "\" exists already as a link.");
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process aborted."));
    expectRestored();
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_symlink(link));
}

struct CutCase {
    const char* name;
    int mode;
    bool textBeforeTheCut; // the cut leaves some of the document's text
};
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CutDocumentTest : public SavePageTest, public ::testing::WithParamInterface<CutCase> {};

// A copy cut inside its main document: what is there is recovered and the
// message says that the document was damaged. In Advanced mode a cut that
// left no text at all is a failure with its reason.
TEST_P(CutDocumentTest, ACutDocumentIsSaidToBeDamaged) {
    const CutCase c = GetParam();
    GetApp().m_nRecoveryMode = c.mode;
    GetApp().m_strInputFile =
        c.textBeforeTheCut
            ? savetest::writeCutInput(inputs, "Cut.dotx", savetest::manyParagraphsXml(3000), 0.5)
            : savetest::writeCutInput(inputs, "Cut.dotx",
                                      savetest::textAfterEmptyParagraphsXml(3000, 100), 0.5);
    saveTo(destination());
    const fs::path out = dest / "CUT.DOTX(DEC-10-2026)(07-33-49-PM)";
    if (!c.textBeforeTheCut) {
        EXPECT_EQ(boxes.texts(),
                  std::vector<QString>{QStringLiteral(
                      "Repairing process aborted: no text could be recovered from the document.")});
        EXPECT_EQ(statusText(), QStringLiteral("Repairing process aborted."));
        EXPECT_TRUE(fs::is_empty(dest));
        return;
    }
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral(
                  "Recovery for selected file(s) has been completed successfully.\n\n"
                  "The document was damaged: part of its text may be missing.")});
    EXPECT_EQ(statusText(), QStringLiteral("Repairing process completed successfully..."));
    std::string document;
    if (c.mode == RECOVERY_MODE_ADVANCED) {
        const fs::path unpacked = files.path() / "unpacked";
        ASSERT_TRUE(rebuildtest::unpackArchive(out / "Cut.dotx", unpacked));
        document = readFile(unpacked / "word/document.xml");
    } else {
        document = readFile(out / "output.html");
    }
    EXPECT_NE(document.find("Paragraph 1<"), std::string::npos);
    EXPECT_EQ(document.find("Paragraph 3000<"), std::string::npos);
    if (c.mode == RECOVERY_MODE_STANDARD) {
        EXPECT_TRUE(qttest::ScriptedMessageBoxes::saveScreenshot(
            boxes.shown()[0], page, QStringLiteral("save-box-damaged")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutDocumentTest,
                         ::testing::Values(CutCase{"Standard", RECOVERY_MODE_STANDARD, true},
                                           CutCase{"Advanced", RECOVERY_MODE_ADVANCED, true},
                                           CutCase{"AdvancedNoText", RECOVERY_MODE_ADVANCED,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A package saved with a picture that the copy broke off: the message and the
// batch summary say that it holds incomplete parts and name them.
TEST_F(SavePageTest, APackageWithACutPictureIsSaidToHoldIncompleteParts) {
    GetApp().m_nRecoveryMode = RECOVERY_MODE_ADVANCED;
    GetApp().m_strInputFile = savetest::writeCutPictureInput(inputs, "Pic.dotx", "Above it");
    saveTo(destination());
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral(
                                 "Recovery for selected file(s) has been completed successfully."
                                 "\n\nThe package was saved but holds incomplete parts: "
                                 "word/media/image1.png.")});
    EXPECT_TRUE(fs::exists(dest / "PIC.DOTX(DEC-10-2026)(07-33-49-PM)" / "Pic.dotx"));
}

TEST(FileListSummary, NamesTheIncompletePartsOfEachPackage) {
    CQuorvelSaveFilesDlg::BatchReport report;
    report.rows = report.taken = report.recovered = 2;
    report.incomplete = {{"/in/Pic.dotx", "word/media/image1.png, word/fonts/font1.odttf"}};
    EXPECT_EQ(CQuorvelSaveFilesDlg::FileListSummary(report),
              QStringLiteral("Recovery for selected Dotx file(s) has been completed successfully."
                             "\n\nSaved, but holding incomplete parts:\n/in/Pic.dotx: "
                             "word/media/image1.png, word/fonts/font1.odttf"));
}

// "Please wait while process is running." asked for during a run closes
// when the run ends, as the Stop question does; the run's own message
// follows.
TEST_F(SavePageTest, TheEndOfTheRunClosesAnOpenRefusal) {
    const QString done =
        QStringLiteral("Recovery for selected file(s) has been completed successfully.");
    bool dismissedBeforeTheEnd = false;
    boxes.whileOpen = [&](const qttest::ShownBox& box) {
        if (box.text == kRefusal)
            qttest::waitUntil([&] { return !boxes.dismissed().empty(); }, 60000);
        else if (box.text == done)
            dismissedBeforeTheEnd = boxes.dismissed() == std::vector<QString>{kRefusal};
    };
    whenStatus(QString::fromLatin1(kScanningText),
               [&] { qttest::runFromTimer(page, [this] { click("IDC_BTN_HOME"); }); });
    saveTo(destination());
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{kRefusal, done}));
    EXPECT_TRUE(dismissedBeforeTheEnd);
    EXPECT_TRUE(page->isVisible());
}

// A new Save first clears what the last run said, also when the destination
// is then refused.
TEST_F(SavePageTest, ANewSaveClearsTheLastRunsStatus) {
    saveTo(destination());
    ASSERT_EQ(statusText(), QStringLiteral("Repairing process completed successfully..."));
    setDestination(destination() + QStringLiteral("/nowhere"));
    click("IDC_BTN_SAVE");
    EXPECT_EQ(boxes.texts().back(),
              QStringLiteral("Please select valid destination folder path to save files."));
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_FALSE(child("IDC_STATIC_STATUS")->isVisible());
}

// Every stage's messages set a range of their own, which used to put the bar
// back to 0; the Advanced step's preparation sends no position after its
// range, and its rebuild and packing send nothing, so the bar stood empty for
// the most of every file. Now it advances over the whole run and ends full.
TEST_F(SavePageTest, TheBarAdvancesThroughTheWholeRunAndEndsFull) {
    GetApp().m_nRecoveryMode = RECOVERY_MODE_ADVANCED;
    GetApp().m_strInputFile =
        savetest::writeDocumentInput(inputs, "Long.dotx", savetest::manyParagraphsXml(20000));
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    std::vector<std::pair<QString, int>> samples;
    QObject::connect(page, &CQuorvelSaveFilesDlg::StatusTextChanged, page,
                     [&](const QString& text) { samples.emplace_back(text, bar->value()); });
    saveTo(destination());
    auto at = [&](const char* text) {
        for (const auto& [shown, value] : samples)
            if (shown == QString::fromLatin1(text))
                return value;
        ADD_FAILURE() << "no status " << text;
        return -1;
    };
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_GE(samples[i].second, samples[i - 1].second) << samples[i].first.toStdString();
    EXPECT_GT(at(kScanningText), 0);
    EXPECT_GT(at(kExtractingText), at(kScanningText)) << "the rebuild's stage";
    EXPECT_GT(at(kVerifyingText), at(kExtractingText)) << "the packing's stage";
    EXPECT_LT(at(kVerifyingText), bar->maximum());
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The dark style draws the bar's filled part: a bar half full shows the
// highlight on its left and the dark ground on its right.
TEST_F(SavePageTest, TheStyleDrawsTheFilledPartOfTheBar) {
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    bar->setRange(0, 100);
    bar->setValue(50);
    bar->show();
    const QImage image = bar->grab().toImage();
    const QColor filled = image.pixelColor(image.width() / 4, image.height() / 2);
    const QColor empty = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    EXPECT_GT(filled.red(), 200) << filled.name().toStdString();
    EXPECT_GT(filled.red(), filled.blue() + 100) << filled.name().toStdString();
    EXPECT_LT(empty.lightness(), 60) << empty.name().toStdString();
    bar->hide();
}

TEST_F(SavePageTest, BrowsePutsAChosenFolderIntoTheEdit) {
    dialogs.answer({QStringLiteral("  ") + destination() + QStringLiteral("  ")});
    click("IDC_BTN_BROWSE_DEST");
    EXPECT_EQ(child<QLineEdit>("IDC_EDIT_DEST_FOLDER")->text(), destination());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const qttest::ShownDialog shown = dialogs.shown()[0];
    EXPECT_EQ(shown.request.kind, platform::FileDialogRequest::Kind::PickFolder);
    EXPECT_EQ(shown.request.title, QStringLiteral("Select path to save repaired file(s)"));
    EXPECT_EQ(shown.request.owner.data(), page.data());
    EXPECT_TRUE(shown.onUiThread);

    // A path that is no folder, and a cancelled dialog, leave the edit alone.
    dialogs.answer({destination() + QStringLiteral("/nowhere")});
    click("IDC_BTN_BROWSE_DEST");
    click("IDC_BTN_BROWSE_DEST");
    EXPECT_EQ(child<QLineEdit>("IDC_EDIT_DEST_FOLDER")->text(), destination());
    EXPECT_EQ(dialogs.shown().size(), 3u);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SavePageTest, AfterARunBackShowsThePreviousPageAndHomeTheHomePage) {
    saveTo(destination());
    std::ofstream(fs::path(GetApp().GetTempFolder()) / "marker") << "work";
    click("IDC_BTN_BACK");
    EXPECT_FALSE(workFolderKept());
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(page) << "the object stays with the previous page";

    page->show();
    previous->hide();
    std::ofstream(fs::path(GetApp().GetTempFolder()) / "marker") << "work";
    click("IDC_BTN_HOME");
    EXPECT_FALSE(workFolderKept());
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(previous->isVisible());
    EXPECT_FALSE(page->isVisible());
}

struct FolderCase {
    const char* name;
    const char* destination;
    const char* input;
    bool list;
    int hour, minute, second;
    const char* expected;
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputFolderTest : public ::testing::TestWithParam<FolderCase> {};

// destination + the input's file name + the stamp; only the new folder's own
// name upper-cased, letters beyond ASCII included; a name that is not UTF-8
// keeps its bytes.
TEST_P(OutputFolderTest, NamesTheFolderAfterTheInputAndTheLocalTime) {
    const FolderCase c = GetParam();
    testutil::ScopedEnv tz{"TZ", "UTC0"};
    ::tzset();
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(CQuorvelSaveFilesDlg::OutputFolderPath(
                  c.destination, c.input, c.list ? kFileListStamp : kSingleFileStamp, ::timegm(&t)),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFolderTest,
    ::testing::Values(FolderCase{"SingleWithoutSlash", "/home/ann/out", "/in/Report.dotx", false,
                                 19, 33, 49,
                                 "/home/ann/out/REPORT.DOTX(JAN-05-2026)(07-33-49-PM)/"},
                      FolderCase{"SingleWithSlash", "/home/ann/out/", "/in/Report.dotx", false, 19,
                                 33, 49, "/home/ann/out/REPORT.DOTX(JAN-05-2026)(07-33-49-PM)/"},
                      FolderCase{"ListMorning", "/d", "/in/x.dotx", true, 7, 5, 9,
                                 "/d/X.DOTXJAN-05-2026(07-05-09-AM)/"},
                      FolderCase{"Midnight", "/d", "/in/x.dotx", true, 0, 0, 0,
                                 "/d/X.DOTXJAN-05-2026(12-00-00-AM)/"},
                      FolderCase{"Noon", "/d", "/in/x.dotx", false, 12, 0, 1,
                                 "/d/X.DOTX(JAN-05-2026)(12-00-01-PM)/"},
                      FolderCase{"Unicode", "/d/café", "/in/résumé.dotx", false, 13, 0, 0,
                                 "/d/café/RÉSUMÉ.DOTX(JAN-05-2026)(01-00-00-PM)/"},
                      FolderCase{"NotUtf8", "/d",
                                 "/in/a\xE9"
                                 "b.dotx",
                                 false, 13, 0, 0,
                                 "/d/A\xE9"
                                 "B.DOTX(JAN-05-2026)(01-00-00-PM)/"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
