// The home page and the recovery-mode page: their controls, the home page's
// choice of one file or several with the validation of the path, the file
// dialog of Browse, the recovery-mode page's choice of mode, and the page
// chain between the two (Next, Back, Next again; Close).
#include "pages/AddMultipleFilesDlg.h"
#include "pages/RecoveryModeDlg.h"
#include "pages/ToolsMSWordRepProjDlg.h"

#include "app/App.h"
#include "pages/AboutDlg.h"
#include "platform/Folders.h"
#include "platform/qt/DialogUnits.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedFileDialogs.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Looks up a descendant of `page` by object name and type `W`; a null `page` or a missing child
// gives null. A missing child also records a non-fatal failure naming the id, and the test goes
// on, so callers must check the result themselves.
template <class W = QAbstractButton> W* child(QWidget* page, const char* name) {
    W* w = page ? page->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sends a real left-button click through QTest, so the button's own click handling runs as it
// would for a user. A missing button does nothing beyond the failure that `child` already
// recorded.
void click(QWidget* page, const char* name) {
    if (QAbstractButton* button = child(page, name))
        QTest::mouseClick(button, Qt::LeftButton);
}

// A missing button reads as unchecked; the failure for it has already been recorded by `child`.
bool checked(QWidget* page, const char* name) {
    QAbstractButton* button = child(page, name);
    return button && button->isChecked();
}

// Each test starts with a freshly created, shown home page and reset application fields. A marker
// sits in the work folder, and the quit handler counts requests in `quits` instead of ending the
// run.
class HomePagesTest : public ::testing::Test {
protected:
    // The application object from GetApp is shared by every test, so the fields the pages read are
    // reset here. The marker is placed before the home page is created, so a test can tell whether
    // creating the page deletes the work folder. Clicks need an exposed window, so the test stops
    // if the page never shows.
    void SetUp() override {
        PageFrame::SetQuitHandler([this] { ++quits; });
        CQuorvelToolsMSWordRepProjApp& app = GetApp();
        app.m_bProcessRunning = 0;
        app.m_nInputKind = 0;
        app.m_nRecoveryMode = 0;
        app.m_strInputFile.clear();
        putMarker();
        home = std::make_unique<CQuorvelToolsMSWordRepProjDlg>();
        ASSERT_TRUE(home->Create());
        home->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    }
    // The quit handler is cleared first so no later test calls a lambda holding this destroyed
    // fixture. `home` goes before the work folder is deleted; the mode page, whose parent is the
    // home page, goes with it.
    void TearDown() override {
        PageFrame::SetQuitHandler({});
        home.reset();
        GetApp().DeleteTempFolder();
    }

    // A file in the work folder, to see who deletes it.
    void putMarker() {
        // Inside a helper, ASSERT_TRUE returns only from `putMarker`, not from the calling test;
        // the failure is still recorded.
        marker = fs::path(GetApp().GetTempFolder()) / "marker";
        std::ofstream(marker) << "work";
        ASSERT_TRUE(platform::exists(marker));
    }
    // False once either the marker or its whole folder has been deleted.
    bool workFolderKept() const { return platform::exists(marker); }

    // Looked up anew on each call; callers use the result without a null check.
    QLineEdit* edit() { return child<QLineEdit>(home.get(), "IDC_EDIT_FILE_PATH"); }

    // Types `path` and presses Next on the home page.
    void nextWith(const QString& path) {
        edit()->setText(path);
        click(home.get(), "IDC_BTN_NEXT");
    }
    // Null until a Next on the home page has made the recovery-mode page.
    CQuorvelRecoveryModeDlg* modePage() { return home->m_pModeDlg.data(); }

    // Opens the recovery-mode page for an existing file.
    CQuorvelRecoveryModeDlg* openModePage() {
        // A two-byte file whose path contains "dotx" passes the home page's check, as the accepted
        // cases of HomeNextTest show, so Next opens the mode page.
        testutil::writeFile(files.path() / "input.dotx", "PK");
        nextWith(QString::fromStdString((files.path() / "input.dotx").string()));
        return modePage();
    }

    // A work folder of this test's own: tests run side by side.
    testutil::TempDir runtime;
    // Declared after `runtime`, so its path exists when the variable is set; the old value is
    // restored when the fixture is destroyed.
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    testutil::TempDir files;
    // Record every message box and file dialog the pages ask for and answer them with scripted
    // values, so no real window blocks the test.
    qttest::ScriptedMessageBoxes boxes;
    qttest::ScriptedFileDialogs dialogs;
    // Owned here with no parent, so its reset in TearDown deletes the whole page chain.
    std::unique_ptr<CQuorvelToolsMSWordRepProjDlg> home;
    fs::path marker;
    // Each call of the quit handler adds one; a Close answered No leaves it unchanged.
    int quits = 0;
};

// One expected control: its object name, its caption, and its rectangle in dialog units, converted
// by platform::dluRect.
struct Control {
    const char* id;
    const char* text; // null: not checked
    QRect dlu;
};

// Every control named by its id stands at its rectangle, converted from dialog units.
void expectLayout(QWidget* page, const std::vector<Control>& controls) {
    // A missing control is skipped after `child` has recorded the failure, so one missing id does
    // not hide the checks of the others.
    for (const Control& c : controls) {
        QWidget* w = child<QWidget>(page, c.id);
        if (!w)
            continue;
        const QRect expected =
            platform::dluRect(c.dlu.x(), c.dlu.y(), c.dlu.width(), c.dlu.height());
        // Radio buttons may be wider than their dialog-unit rectangle; only their position and
        // height must match exactly.
        if (qobject_cast<QRadioButton*>(w)) {
            // Widened to its caption where the desktop's font needs more room.
            EXPECT_EQ(w->pos(), expected.topLeft()) << c.id;
            EXPECT_EQ(w->height(), expected.height()) << c.id;
            EXPECT_GE(w->width(), expected.width()) << c.id;
        } else {
            EXPECT_EQ(w->geometry(), expected) << c.id;
        }
        // The caption is compared only for buttons; a text given for any other control is never
        // checked.
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (c.text && button) {
            EXPECT_EQ(button->text(), QString::fromLatin1(c.text)) << c.id;
        }
    }
}

// The group boxes' rectangles and titles, from top to bottom.
std::vector<QRect> groupBoxes(QWidget* page, std::vector<QString>* titles) {
    // The boxes are sorted by y, so the order does not depend on the order the children were
    // created in. Titles are appended to `titles` in the same order and never cleared, so the
    // caller passes an empty vector that is not null.
    QList<QGroupBox*> groups = page->findChildren<QGroupBox*>();
    std::sort(groups.begin(), groups.end(),
              [](QGroupBox* a, QGroupBox* b) { return a->y() < b->y(); });
    std::vector<QRect> result;
    for (QGroupBox* group : groups) {
        result.push_back(group->geometry());
        titles->push_back(group->title());
    }
    return result;
}

TEST_F(HomePagesTest, TheHomePageStandsAsLaidOutWithSingleFileChosen) {
    QWidget* page = home.get();
    expectLayout(page, {
                           {"IDB_BANNER", nullptr, {0, 0, 520, 49}},
                           {"IDC_RADIO_SINGLE_FILE", "Select single file", {43, 130, 67, 10}},
                           {"IDC_EDIT_FILE_PATH", nullptr, {52, 146, 388, 16}},
                           {"IDC_BTN_BROWSE_FILE", "....", {445, 145, 31, 18}},
                           {"IDC_RADIO_MULTIPLE_FILES", "Select multiple files", {43, 194, 76, 10}},
                           {"IDC_BTN_MAIN_HELP", "Help", {5, 278, 55, 18}},
                           {"IDC_BTN_NEXT", "Next", {400, 278, 55, 18}},
                           {"IDCANCEL", "Close", {460, 278, 55, 18}},
                           {"IDC_BTN_MAIN_MINIMIZE", nullptr, {483, 0, 18, 14}},
                           {"IDC_BTN_MAIN_CLOSE_CAPTION", nullptr, {501, 0, 18, 14}},
                       });
    std::vector<QString> titles;
    // Two untitled group boxes, the single-file one above the multiple-files one.
    EXPECT_EQ(groupBoxes(page, &titles), (std::vector<QRect>{platform::dluRect(37, 122, 445, 55),
                                                             platform::dluRect(38, 179, 445, 37)}));
    EXPECT_EQ(titles, (std::vector<QString>{QString(), QString()}));
    // The page size is checked in pixels, apart from the dialog-unit conversion.
    EXPECT_EQ(page->size(), QSize(780, 488));
    // The home page is a top-level window; the mode page, by contrast, has the home page as
    // parent.
    EXPECT_EQ(page->parentWidget(), nullptr);
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_FALSE(page->windowIcon().isNull());

    // Each radio must be at least as wide as its size hint, so its caption is not cut off.
    for (const char* id : {"IDC_RADIO_SINGLE_FILE", "IDC_RADIO_MULTIPLE_FILES"})
        EXPECT_GE(child(page, id)->width(), child(page, id)->sizeHint().width()) << id;
    EXPECT_TRUE(checked(page, "IDC_RADIO_SINGLE_FILE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_MULTIPLE_FILES"));
    EXPECT_TRUE(edit()->isEnabled());
    EXPECT_TRUE(edit()->text().isEmpty());
    QAbstractButton* browse = child(page, "IDC_BTN_BROWSE_FILE");
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_EQ(browse->toolTip(), QStringLiteral("Browse Dotx file for recovery."));
    EXPECT_TRUE(browse->icon().isNull());
    for (const char* id : {"IDC_BTN_MAIN_HELP", "IDC_BTN_NEXT", "IDCANCEL", "IDC_BTN_MAIN_MINIMIZE",
                           "IDC_BTN_MAIN_CLOSE_CAPTION"})
        EXPECT_FALSE(child(page, id)->icon().isNull()) << id;
    EXPECT_EQ(child(page, "IDC_BTN_NEXT")->toolTip(),
              QStringLiteral("Click next button to continue the application"));
    EXPECT_EQ(child(page, "IDC_BTN_MAIN_MINIMIZE")->toolTip(),
              QStringLiteral("Minimize the application"));

    // The home page keeps the work folder when it opens.
    EXPECT_TRUE(workFolderKept());
    // A sample path fills the edit only for the screenshot; Next is never pressed, so nothing is
    // validated.
    edit()->setText(QStringLiteral("/home/ann/templates/Damaged Letter.dotx"));
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("home-page")));
}

TEST_F(HomePagesTest, TheRadiosStayExclusiveAndTheEditKeepsItsTextWhileDisabled) {
    QWidget* page = home.get();
    edit()->setText(QStringLiteral("typed.dotx"));
    click(page, "IDC_RADIO_MULTIPLE_FILES");
    EXPECT_TRUE(checked(page, "IDC_RADIO_MULTIPLE_FILES"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_SINGLE_FILE"));
    // Choosing several files disables the edit and Browse but keeps the typed text.
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_FALSE(child(page, "IDC_BTN_BROWSE_FILE")->isEnabled());
    EXPECT_EQ(edit()->text(), QStringLiteral("typed.dotx"));
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("home-page-multiple")));

    // A click on the checked radio keeps it checked.
    click(page, "IDC_RADIO_MULTIPLE_FILES");
    EXPECT_TRUE(checked(page, "IDC_RADIO_MULTIPLE_FILES"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_SINGLE_FILE"));

    click(page, "IDC_RADIO_SINGLE_FILE");
    EXPECT_TRUE(checked(page, "IDC_RADIO_SINGLE_FILE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_MULTIPLE_FILES"));
    // Going back to one file enables both again with the same text still in the edit.
    EXPECT_TRUE(edit()->isEnabled());
    EXPECT_TRUE(child(page, "IDC_BTN_BROWSE_FILE")->isEnabled());
    EXPECT_EQ(edit()->text(), QStringLiteral("typed.dotx"));
    click(page, "IDC_RADIO_SINGLE_FILE");
    EXPECT_TRUE(checked(page, "IDC_RADIO_SINGLE_FILE"));
    // None of these radio clicks may show a message box.
    EXPECT_TRUE(boxes.shown().empty());
}

struct PathCase {
    const char* name;
    // The path is joined to the test's `files` folder.
    const char* path; // below the test's folder; "" for an empty edit
    bool accepted;
};
// Used by gtest to print a parameter, so a failure names only the case.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class HomeNextTest : public HomePagesTest, public ::testing::WithParamInterface<PathCase> {};

// Present in the test's folder: "Report.DotX", "report.dotx.bak", "plain.docx",
// the folder "folder.Dotx", the FIFO "pipe.dotx" and "X.DOTX/notes.txt". A
// folder or a FIFO is no file to recover (a FIFO would hold the worker for ever).
TEST_P(HomeNextTest, OneFileNeedsARegularFileWhosePathContainsDotx) {
    testutil::writeFile(files.path() / "Report.DotX", "PK");
    testutil::writeFile(files.path() / "report.dotx.bak", "PK");
    testutil::writeFile(files.path() / "plain.docx", "PK");
    fs::create_directories(files.path() / "folder.Dotx");
    ASSERT_EQ(::mkfifo((files.path() / "pipe.dotx").c_str(), 0600), 0);
    fs::create_directories(files.path() / "X.DOTX");
    testutil::writeFile(files.path() / "X.DOTX" / "notes.txt", "text");
    // An empty `path` stays an empty string rather than being joined to the folder. Joining ""
    // would give the folder itself, a directory, and test the folder case instead of the empty
    // edit.
    const std::string path =
        GetParam().path[0] ? (files.path() / GetParam().path).string() : std::string();

    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    // Stale values are put in first, so a refused Next can be seen to leave both untouched and an
    // accepted one to overwrite both.
    app.m_nInputKind = INPUT_MULTIPLE_FILES; // what an earlier Next left
    app.m_strInputFile = "earlier.dotx";
    nextWith(QString::fromStdString(path));

    if (GetParam().accepted) {
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(app.m_nInputKind, INPUT_SINGLE_FILE);
        // The stored path is exactly the typed text, with no trimming or normalising.
        EXPECT_EQ(app.m_strInputFile, path);
        ASSERT_NE(modePage(), nullptr);
        EXPECT_TRUE(modePage()->isVisible());
        EXPECT_FALSE(home->isVisible());
    } else {
        // Exactly one box, owned by the home page (object name IDD_MAIN_DIALOG).
        ASSERT_EQ(boxes.shown().size(), 1u);
        const qttest::ShownBox box = boxes.shown()[0];
        EXPECT_EQ(box.text, QStringLiteral(
                                "Please select valid file path to continue the recovery process."));
        EXPECT_EQ(box.caption, QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
        EXPECT_EQ(box.type, 0x40u);
        EXPECT_EQ(box.owner, QStringLiteral("IDD_MAIN_DIALOG"));
        EXPECT_EQ(app.m_nInputKind, INPUT_MULTIPLE_FILES);
        EXPECT_EQ(app.m_strInputFile, "earlier.dotx");
        EXPECT_EQ(modePage(), nullptr);
        EXPECT_TRUE(home->isVisible());
        // Nothing was opened, so the work folder that opening the mode page would delete is still
        // there.
        EXPECT_TRUE(workFolderKept());
    }
}

// The check looks for "dotx" anywhere in the path and in any case. "report.dotx.bak" and
// "X.DOTX/notes.txt" pass, while "plain.docx" fails. "Report.DotX " with a trailing space names a
// file that does not exist, so the path is not trimmed before the test.
INSTANTIATE_TEST_SUITE_P(
    Paths, HomeNextTest,
    ::testing::Values(PathCase{"Empty", "", false},
                      PathCase{"ExistingDotxInAnyCase", "Report.DotX", true},
                      PathCase{"DotxInTheMiddleOfTheName", "report.dotx.bak", true},
                      PathCase{"ExistingFolder", "folder.Dotx", false},
                      PathCase{"Fifo", "pipe.dotx", false},
                      PathCase{"DotxOnlyInAFolderName", "X.DOTX/notes.txt", true},
                      PathCase{"MissingDotx", "missing.dotx", false},
                      PathCase{"ExistingWithoutDotx", "plain.docx", false},
                      PathCase{"NotTrimmed", "Report.DotX ", false}),
    [](const auto& info) { return std::string(info.param.name); });

// With several files chosen, Next does not read the edit at all: even nonsense text passes, and
// the stored path becomes empty, replacing the earlier one.
TEST_F(HomePagesTest, SeveralFilesIgnoreTheEditAndRecordAnEmptyPath) {
    GetApp().m_strInputFile = "earlier.dotx";
    edit()->setText(QStringLiteral("not a path at all"));
    click(home.get(), "IDC_RADIO_MULTIPLE_FILES");
    click(home.get(), "IDC_BTN_NEXT");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(GetApp().m_nInputKind, INPUT_MULTIPLE_FILES);
    EXPECT_EQ(GetApp().m_strInputFile, "");
    ASSERT_NE(modePage(), nullptr);
    EXPECT_TRUE(modePage()->isVisible());
    EXPECT_FALSE(home->isVisible());
}

TEST_F(HomePagesTest, BrowsePutsThePickedPathInTheEditAndCancelKeepsIt) {
    QWidget* page = home.get();
    edit()->setText(QStringLiteral("typed.dotx"));
    // An empty scripted answer stands for a cancelled dialog, which must leave the typed text as
    // it was.
    dialogs.answer({}); // cancelled
    click(page, "IDC_BTN_BROWSE_FILE");
    EXPECT_EQ(edit()->text(), QStringLiteral("typed.dotx"));

    const QString picked = QStringLiteral("/data/Ann's templates/Letter.dotx");
    dialogs.answer({picked});
    click(page, "IDC_BTN_BROWSE_FILE");
    // The picked path, spaces and apostrophe included, goes into the edit unchanged; the radios
    // stay as they were.
    EXPECT_EQ(edit()->text(), picked);
    EXPECT_TRUE(checked(page, "IDC_RADIO_SINGLE_FILE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_MULTIPLE_FILES"));

    // One request per Browse click, and every request must carry the same settings.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    for (const qttest::ShownDialog& shown : dialogs.shown()) {
        const platform::FileDialogRequest& r = shown.request;
        EXPECT_EQ(r.kind, platform::FileDialogRequest::Kind::OpenFile);
        EXPECT_EQ(r.owner.data(), page);
        EXPECT_EQ(r.filter, QStringLiteral(".Dotx Files (*.dotx)|*dotx||"));
        EXPECT_EQ(r.defaultSuffix, QStringLiteral("dotx"));
        EXPECT_EQ(r.initialName, QStringLiteral("*.dotx"));
        EXPECT_TRUE(r.fileMustExist);
        EXPECT_TRUE(shown.onUiThread);
    }
    // The wait cursor goes once the dialog's loop has run.
    EXPECT_TRUE(qttest::waitUntil([] { return QApplication::overrideCursor() == nullptr; }));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HomePagesTest, TheRecoveryModePageStandsAsLaidOutWithStandardChosen) {
    CQuorvelRecoveryModeDlg* page = openModePage();
    ASSERT_NE(page, nullptr);
    expectLayout(page, {
                           {"IDB_BANNER", nullptr, {0, 0, 520, 49}},
                           {"IDC_RADIO_STANDARD_MODE", "Standard Mode", {87, 129, 65, 10}},
                           {"IDC_BTN_STANDARD_INFO", nullptr, {165, 127, 16, 16}},
                           {"IDC_RADIO_ADVANCED_MODE", "Advanced Mode", {87, 151, 67, 10}},
                           {"IDC_BTN_ADVANCED_INFO", nullptr, {165, 148, 16, 16}},
                           {"IDC_BTN_HELP", "Help", {5, 278, 55, 18}},
                           {"IDC_BTN_BACK", "Back", {340, 278, 55, 18}},
                           {"IDC_BTN_NEXT", "Next", {400, 278, 55, 18}},
                           {"IDCANCEL", "Close", {460, 278, 55, 18}},
                           {"IDC_BTN_MINIMIZE", nullptr, {483, 0, 18, 14}},
                           {"IDC_BTN_CLOSE_CAPTION", nullptr, {501, 0, 18, 14}},
                       });
    std::vector<QString> titles;
    // One titled group box holds both mode radios.
    EXPECT_EQ(groupBoxes(page, &titles), std::vector<QRect>{platform::dluRect(79, 113, 374, 80)});
    EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Select Recovery mode")});
    EXPECT_EQ(page->size(), QSize(780, 488));
    // The mode page is made as a child of the home page.
    EXPECT_EQ(page->parentWidget(), home.get());
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    // A widened radio stops at its information icon.
    EXPECT_LE(child(page, "IDC_RADIO_STANDARD_MODE")->geometry().right(),
              child(page, "IDC_BTN_STANDARD_INFO")->x());
    EXPECT_LE(child(page, "IDC_RADIO_ADVANCED_MODE")->geometry().right(),
              child(page, "IDC_BTN_ADVANCED_INFO")->x());
    EXPECT_TRUE(checked(page, "IDC_RADIO_STANDARD_MODE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_ADVANCED_MODE"));
    EXPECT_EQ(child(page, "IDC_BTN_BACK")->toolTip(),
              QStringLiteral("Click back button to get on the previous page"));
    EXPECT_EQ(child(page, "IDC_BTN_HELP")->toolTip(),
              QStringLiteral("Help for Quorvel Dotx Recovery"));

    // The information icons: one 16-pixel picture, the explanation wrapped in the tooltip.
    const struct {
        const char* id;
        const char* tooltip;
    } infos[] = {
        {"IDC_BTN_STANDARD_INFO", "Select this option to extract data and images from corrupt "
                                  "Dotx file(Preview is available)."},
        {"IDC_BTN_ADVANCED_INFO", "Select this option to scan corrupt Dotx file and create new "
                                  "repaired Dotx file(Preview shows the recovery log)."},
    };
    for (const auto& info : infos) {
        auto* icon = child<platform::IconButton>(page, info.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->toolTip(), platform::wrappedToolTip(QString::fromLatin1(info.tooltip)));
        // The text is wider than 400 px, so the wrapped tooltip must differ from the raw text;
        // this proves that wrapping took place.
        EXPECT_NE(icon->toolTip(), QString::fromLatin1(info.tooltip)) << "wider than 400 px";
        EXPECT_EQ(icon->iconSize(), QSize(16, 16)) << info.id;
        EXPECT_FALSE(icon->icon().isNull()) << info.id;
    }
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("recovery-mode-page")));
}

TEST_F(HomePagesTest, OpeningTheRecoveryModePageDeletesTheWorkFolder) {
    ASSERT_TRUE(workFolderKept());
    // The marker placed in SetUp is gone once the mode page has opened.
    ASSERT_NE(openModePage(), nullptr);
    EXPECT_FALSE(workFolderKept());
}

TEST_F(HomePagesTest, TheModeRadiosStayExclusiveAndTheInformationIconsChangeNothing) {
    CQuorvelRecoveryModeDlg* page = openModePage();
    ASSERT_NE(page, nullptr);
    click(page, "IDC_RADIO_ADVANCED_MODE");
    EXPECT_TRUE(checked(page, "IDC_RADIO_ADVANCED_MODE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_STANDARD_MODE"));
    click(page, "IDC_RADIO_ADVANCED_MODE");
    EXPECT_TRUE(checked(page, "IDC_RADIO_ADVANCED_MODE"));
    click(page, "IDC_RADIO_STANDARD_MODE");
    EXPECT_TRUE(checked(page, "IDC_RADIO_STANDARD_MODE"));
    EXPECT_FALSE(checked(page, "IDC_RADIO_ADVANCED_MODE"));

    const QString standardTip = child(page, "IDC_BTN_STANDARD_INFO")->toolTip();
    const QString advancedTip = child(page, "IDC_BTN_ADVANCED_INFO")->toolTip();
    // Clicks on the information icons change neither the tooltips nor the chosen mode, show no box
    // and leave the page in place.
    click(page, "IDC_BTN_STANDARD_INFO");
    click(page, "IDC_BTN_ADVANCED_INFO");
    EXPECT_EQ(child(page, "IDC_BTN_STANDARD_INFO")->toolTip(), standardTip);
    EXPECT_EQ(child(page, "IDC_BTN_ADVANCED_INFO")->toolTip(), advancedTip);
    EXPECT_TRUE(checked(page, "IDC_RADIO_STANDARD_MODE"));
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

struct ModeCase {
    // The radio to check and the number Next must then store in m_nRecoveryMode.
    const char* radio;
    int mode;
};

class RecoveryModeNextTest : public HomePagesTest,
                             public ::testing::WithParamInterface<ModeCase> {};

// With no input kind recorded, Next records the mode and makes no page.
TEST_P(RecoveryModeNextTest, NextRecordsTheCheckedMode) {
    CQuorvelRecoveryModeDlg* page = openModePage();
    ASSERT_NE(page, nullptr);
    click(page, GetParam().radio);
    // openModePage recorded a single file; clearing the input kind makes Next take the branch that
    // opens no further page. Clearing the mode means the value checked afterwards can only come
    // from this Next.
    GetApp().m_nInputKind = 0;
    GetApp().m_nRecoveryMode = 0;
    click(page, "IDC_BTN_NEXT");
    EXPECT_EQ(GetApp().m_nRecoveryMode, GetParam().mode);
    EXPECT_EQ(page->m_pPreviewDlg, nullptr);
    EXPECT_EQ(page->m_pFileListDlg, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, RecoveryModeNextTest,
                         ::testing::Values(ModeCase{"IDC_RADIO_STANDARD_MODE", 1},
                                           ModeCase{"IDC_RADIO_ADVANCED_MODE", 2}),
                         [](const auto& info) {
                             return std::string(info.param.mode == 1 ? "Standard" : "Advanced");
                         });

// Several files go on to the file-list page, which takes this page's place.
TEST_F(HomePagesTest, NextForSeveralFilesOpensTheFileListPage) {
    click(home.get(), "IDC_RADIO_MULTIPLE_FILES");
    click(home.get(), "IDC_BTN_NEXT");
    CQuorvelRecoveryModeDlg* page = modePage();
    ASSERT_NE(page, nullptr);
    click(page, "IDC_RADIO_ADVANCED_MODE");
    click(page, "IDC_BTN_NEXT");
    // The chosen mode is recorded even on the path that opens the file-list page.
    EXPECT_EQ(GetApp().m_nRecoveryMode, RECOVERY_MODE_ADVANCED);
    ASSERT_TRUE(page->m_pFileListDlg);
    EXPECT_EQ(page->m_pPreviewDlg, nullptr);
    EXPECT_TRUE(page->m_pFileListDlg->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(HomePagesTest, BackShowsTheHomePageAsLeftAndNextMakesAFreshRecoveryModePage) {
    click(home.get(), "IDC_RADIO_MULTIPLE_FILES");
    click(home.get(), "IDC_BTN_NEXT");
    QPointer<CQuorvelRecoveryModeDlg> first = modePage();
    ASSERT_TRUE(first);
    // The mode page opens at the home page's position.
    EXPECT_EQ(first->pos(), home->pos());
    click(first, "IDC_RADIO_ADVANCED_MODE");

    // The first Next deleted the work folder with the SetUp marker, so a fresh marker is needed to
    // see that Back deletes the folder too.
    putMarker();
    click(first, "IDC_BTN_BACK");
    EXPECT_FALSE(workFolderKept());
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first); // the object stays with the home page
    // The home page comes back as it was left: several files chosen and the edit disabled.
    EXPECT_TRUE(checked(home.get(), "IDC_RADIO_MULTIPLE_FILES"));
    EXPECT_FALSE(edit()->isEnabled());

    click(home.get(), "IDC_BTN_NEXT");
    EXPECT_FALSE(first); // deleted by the second Next
    CQuorvelRecoveryModeDlg* second = modePage();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(home->isVisible());
    // The fresh page starts at Standard even though Advanced was chosen on the deleted one.
    EXPECT_TRUE(checked(second, "IDC_RADIO_STANDARD_MODE"));
    EXPECT_FALSE(checked(second, "IDC_RADIO_ADVANCED_MODE"));
    EXPECT_TRUE(boxes.shown().empty());
}

struct CloseCase {
    // Which page is closed, with which close button, and the scripted answer to the question.
    bool onModePage;
    const char* button;
    int answer;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << (c.onModePage ? "mode page " : "home page ") << c.button;
}

class HomePagesCloseTest : public HomePagesTest, public ::testing::WithParamInterface<CloseCase> {};

// Neither page has a running test: Close asks even while the flag is set.
TEST_P(HomePagesCloseTest, CloseAsksAndEndsOnlyOnYes) {
    QWidget* page = home.get();
    // Opening the mode page deleted the work folder, so the marker is put back for the check at
    // the end.
    if (GetParam().onModePage) {
        page = openModePage();
        ASSERT_NE(page, nullptr);
        putMarker();
    }
    // With the flag raised, Close still asks rather than refusing on these pages. The flag is
    // lowered right after the click so TearDown and later tests see 0.
    GetApp().m_bProcessRunning = 1;
    boxes.answer(GetParam().answer);
    click(page, GetParam().button);
    GetApp().m_bProcessRunning = 0;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Do you want to close the application?"));
    EXPECT_EQ(boxes.shown()[0].type, 0x24u);
    EXPECT_EQ(boxes.shown()[0].owner, page->objectName());
    const bool yes = GetParam().answer == platform::IDYES;
    // Only Yes calls the quit handler, once. Yes also deletes the work folder, while No keeps it.
    EXPECT_EQ(quits, yes ? 1 : 0);
    EXPECT_EQ(workFolderKept(), !yes);
    // The page stays visible even after Yes, because the test's quit handler only counts.
    EXPECT_TRUE(page->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, HomePagesCloseTest,
    ::testing::Values(CloseCase{false, "IDCANCEL", platform::IDYES},
                      CloseCase{false, "IDC_BTN_MAIN_CLOSE_CAPTION", platform::IDYES},
                      CloseCase{false, "IDCANCEL", platform::IDNO},
                      CloseCase{true, "IDCANCEL", platform::IDYES},
                      CloseCase{true, "IDC_BTN_CLOSE_CAPTION", platform::IDYES},
                      CloseCase{true, "IDC_BTN_CLOSE_CAPTION", platform::IDNO}),
    [](const auto& info) {
        // Names such as HomePage_IDCANCEL_Yes, built from the page, the button and the answer.
        return std::string(info.param.onModePage ? "ModePage_" : "HomePage_") + info.param.button +
               (info.param.answer == platform::IDYES ? "_Yes" : "_No");
    });

// The home page's own ids for the frame's Help menu and minimise button.
TEST_F(HomePagesTest, TheHomePagesHelpMenuAndMinimiseButtonWork) {
    bool aboutShown = false;
    // Runs when an About dialog is shown modally and accepts it, so the menu click can return.
    qttest::whenModal<CQuorvelAboutDlg>([&](CQuorvelAboutDlg* about) {
        aboutShown = true;
        about->accept();
    });
    // Opens the Help button's menu and picks the About entry.
    qttest::clickAndChooseFromMenu(child(home.get(), "IDC_BTN_MAIN_HELP"), ID_MENU_ABOUT);
    EXPECT_TRUE(aboutShown);
    click(home.get(), "IDC_BTN_MAIN_MINIMIZE");
    // Minimising can complete after the click returns, so the state is polled.
    EXPECT_TRUE(qttest::waitUntil([&] { return home->isMinimized(); }));
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
