// The file-list page driven like a user drives it, with scripted boxes and
// dialogs: its set-up and looks, Add with new, listed, differently cased and
// missing files, "Do not show again", the folder search (order, extension,
// links and pipes passed over), Stop during the walk and during the loop, the
// refusals while an action runs, Remove files of rows chosen with the mouse,
// Remove All, and Next to the save page, which reads the list.
#include "pages/AddMultipleFilesDlg.h"

#include "app/App.h"
#include "platform/Folders.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/ReportList.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/pages/ui/FramePage.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedFileDialogs.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const QString kRefusal = QStringLiteral("Please wait while process is running.");
// Follows the path, after a blank.
const QString kListed = QStringLiteral(" already exists in the list.");
const QString kInvalid = QStringLiteral("Selected Dotx file is not valid.");

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class FileListPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageFrame::SetQuitHandler([this] { ++quits; });
        CQuorvelToolsMSWordRepProjApp& app = GetApp();
        app.m_nInputKind = INPUT_MULTIPLE_FILES;
        app.m_nRecoveryMode = RECOVERY_MODE_STANDARD;
        std::ofstream(fs::path(app.GetTempFolder()) / "marker") << "work";

        home.reset(FramePage::make(nullptr, "home", false));
        mode = FramePage::make(home.get(), "mode", false);
        app.m_bProcessRunning = 1; // every page constructor clears it
        page = new CQuorvelAddMultipleFilesDlg(mode);
        ASSERT_TRUE(page->Create());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    }
    void TearDown() override {
        boxes.whileOpen = nullptr;
        waitIdle();
        home.reset(); // the later pages go with it
        CQuorvelAddMultipleFilesDlg::SetSearchObserver({});
        GetApp().m_bProcessRunning = 0;
        GetApp().DeleteTempFolder();
        PageFrame::SetQuitHandler({});
    }

    template <class W = QWidget> W* child(const char* name) {
        return qttest::control<W>(page, name);
    }
    void click(const char* name) { qttest::clickControl(page, name); }
    platform::ReportList* list() { return child<platform::ReportList>("IDC_LIST_FILES"); }
    QStringList rows() {
        QStringList result;
        for (int row = 0; row < list()->count(); ++row)
            result << list()->text(row);
        return result;
    }
    bool waitIdle() { return qttest::waitForWorkerEnd(page, 60000); }
    // A file under the test's folder; returns its path.
    QString makeFile(const fs::path& relative, const std::string& bytes = "PK") {
        const fs::path path = files.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return qpath(path);
    }
    // Add files with `chosen` picked in the dialog, to the end of the action.
    void addFiles(const QStringList& chosen) {
        dialogs.answer(chosen);
        click("IDC_BTN_ADD_FILES");
        ASSERT_TRUE(waitIdle());
    }
    void searchFolder(const QString& picked) {
        dialogs.answer({picked});
        click("IDC_BTN_SEARCH_FILES");
        ASSERT_TRUE(waitIdle());
    }
    bool visible(const char* name) { return child(name)->isVisible(); }
    // A mouse click on row `row` of the list, as the user makes it.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers,
                          list()->visualItemRect(list()->topLevelItem(row)).center());
    }
    QString countText() { return child<QLabel>("IDC_STATIC_COUNT")->text(); }
    // The idle page: Next shown, Stop, status, current file and bar hidden,
    // the count display true to the list.
    void expectIdle() {
        EXPECT_EQ(page->IsRunning(), 0);
        EXPECT_TRUE(visible("IDC_BTN_NEXT"));
        EXPECT_FALSE(visible("IDC_BTN_STOP"));
        EXPECT_FALSE(visible("IDC_STATIC_STATUS"));
        EXPECT_FALSE(visible("IDC_STATIC_CURRENT_FILE"));
        EXPECT_FALSE(visible("IDC_PROGRESS"));
        const int n = list()->count();
        EXPECT_EQ(visible("IDC_STATIC_COUNT_LABEL"), n > 0);
        EXPECT_EQ(visible("IDC_STATIC_COUNT"), n > 0);
        EXPECT_EQ(countText(), n > 0 ? QString::number(n) : QString());
    }
    // The busy page, checked while a box of the running action is open.
    void expectBusy() {
        EXPECT_EQ(page->IsRunning(), 1);
        EXPECT_FALSE(visible("IDC_BTN_NEXT"));
        EXPECT_TRUE(visible("IDC_BTN_STOP"));
        EXPECT_TRUE(visible("IDC_STATIC_STATUS"));
        EXPECT_TRUE(visible("IDC_STATIC_CURRENT_FILE"));
        EXPECT_TRUE(visible("IDC_PROGRESS"));
        EXPECT_FALSE(visible("IDC_STATIC_COUNT_LABEL"));
        EXPECT_FALSE(visible("IDC_STATIC_COUNT"));
    }
    // Runs `act` once, on the user-interface thread, while the first box whose
    // text starts with `prefix` is open (the worker that asked waits).
    void whileBoxOpen(const QString& prefix, std::function<void()> act) {
        auto done = std::make_shared<bool>(false);
        boxes.whileOpen = [prefix, act, done](const qttest::ShownBox& box) {
            if (*done || !box.text.startsWith(prefix))
                return;
            *done = true;
            act();
        };
    }

    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    testutil::TempDir files;
    qttest::ScriptedMessageBoxes boxes;
    qttest::ScriptedFileDialogs dialogs;
    std::unique_ptr<FramePage> home;
    QPointer<FramePage> mode;
    QPointer<CQuorvelAddMultipleFilesDlg> page;
    int quits = 0;
};

using qttest::Place;

TEST_F(FileListPageTest, SetUpPlacesTheControlsAndLeavesThePageIdle) {
    const Place places[] = {
        {"IDB_BANNER", 0, 0, 520, 49},
        {"IDC_LIST_FILES", 7, 76, 505, 168},
        {"IDC_STATIC_CURRENT_FILE", 10, 249, 499, 12},
        {"IDC_PROGRESS", 6, 266, 506, 10},
        {"IDC_BTN_HELP", 5, 278, 55, 18},
        {"IDC_BTN_HOME", 65, 278, 55, 18},
        {"IDC_BTN_BACK", 340, 278, 55, 18},
        {"IDC_BTN_STOP", 400, 278, 55, 18},
        {"IDC_BTN_NEXT", 400, 278, 55, 18},
        {"IDCANCEL", 460, 278, 55, 18},
        {"IDC_BTN_MINIMIZE", 484, 0, 18, 14},
        {"IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14},
    };
    qttest::expectPlaces(page, places);
    // Controls whose captions the font may make too wide grow to the right:
    // each keeps its row and height and is at least as wide as laid out and
    // as its caption; the list buttons keep their order without overlapping,
    // and the number stays right of its label.
    const Place fitted[] = {
        {"IDC_BTN_ADD_FILES", 10, 55, 65, 18},       {"IDC_BTN_SEARCH_FILES", 80, 55, 65, 18},
        {"IDC_BTN_REMOVE_FILES", 150, 55, 65, 18},   {"IDC_BTN_REMOVE_ALL", 220, 55, 65, 18},
        {"IDC_STATIC_COUNT_LABEL", 11, 252, 66, 10}, {"IDC_STATIC_COUNT", 90, 252, 72, 11},
        {"IDC_STATIC_STATUS", 166, 285, 128, 8},
    };
    for (const Place& p : fitted)
        if (QWidget* w = child(p.id)) {
            const QRect laidOut = platform::dluRect(p.x, p.y, p.w, p.h);
            EXPECT_GE(w->x(), laidOut.x()) << p.id;
            EXPECT_EQ(w->y(), laidOut.y()) << p.id;
            EXPECT_EQ(w->height(), laidOut.height()) << p.id;
            EXPECT_GE(w->width(), std::max(laidOut.width(), w->sizeHint().width())) << p.id;
        }
    EXPECT_EQ(child("IDC_BTN_ADD_FILES")->pos(), platform::dluRect(10, 55, 65, 18).topLeft());
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_LT(child(fitted[i].id)->geometry().right(), child(fitted[i + 1].id)->x());
    EXPECT_LT(child("IDC_BTN_REMOVE_ALL")->geometry().right(),
              child("IDC_LIST_FILES")->geometry().right());
    EXPECT_EQ(child("IDC_STATIC_COUNT_LABEL")->pos(), platform::dluRect(11, 252, 66, 10).topLeft());
    EXPECT_LT(child("IDC_STATIC_COUNT_LABEL")->geometry().right(), child("IDC_STATIC_COUNT")->x());
    EXPECT_LT(child("IDC_STATIC_STATUS")->geometry().right(), child("IDC_BTN_BACK")->x());
    EXPECT_EQ(page->size(), QSize(780, 488));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));

    struct Look {
        const char* id;
        const char* text;
        const char* tooltip;
    };
    const Look looks[] = {
        {"IDC_BTN_ADD_FILES", "Add files", "Add Dotx file(s) in the list."},
        {"IDC_BTN_SEARCH_FILES", "Search files", "Search Dotx file(s) in selected folder"},
        {"IDC_BTN_REMOVE_FILES", "Remove files", "Remove selected Dotx file(s) from the list"},
        {"IDC_BTN_REMOVE_ALL", "Remove All", "Remove all Dotx file(s) from the list"},
        {"IDC_BTN_NEXT", "Next", "Click next button to continue the application"},
        {"IDC_BTN_BACK", "Back", "Click back button to get on the previous page"},
        {"IDC_BTN_HOME", "Home", "Click home button to get on the home page of the software"},
        {"IDC_BTN_STOP", "Stop", "Stop the running process."},
        {"IDCANCEL", "Close", "Close the application"},
        {"IDC_BTN_HELP", "Help", "Help for Quorvel Dotx Recovery"},
    };
    for (const Look& l : looks)
        if (auto* button = child<QAbstractButton>(l.id)) {
            EXPECT_EQ(button->text(), QString::fromLatin1(l.text)) << l.id;
            EXPECT_EQ(button->toolTip(), QString::fromLatin1(l.tooltip)) << l.id;
            EXPECT_FALSE(button->icon().isNull()) << l.id;
        }
    EXPECT_EQ(child<QLabel>("IDC_STATIC_COUNT_LABEL")->text(),
              QStringLiteral("Number of Dotx files:"));
    EXPECT_EQ(child<QLabel>("IDC_STATIC_STATUS")->text(),
              QStringLiteral("Please wait while process is running....."));
    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("File Name"));
    EXPECT_EQ(list()->header()->sectionSize(0), 700);
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);

    expectIdle();
    EXPECT_TRUE(visible("IDC_BTN_HOME"));
    EXPECT_EQ(GetApp().m_pFileListCtrl, list());
    EXPECT_EQ(GetApp().m_bProcessRunning.load(), 0);
    EXPECT_FALSE(platform::exists(fs::path(GetApp().GetTempFolder()) / "marker"));
}

// Three new files: appended in the dialog's order, the busy controls shown
// meanwhile, the bar at the end, the count at the end. (Rows reach the list
// in groups, and the bar follows the last row of each group.)
TEST_F(FileListPageTest, AddAppendsTheChosenFilesInOrderWithProgress) {
    const QStringList chosen = {makeFile("b/Second.dotx"), makeFile("a/First.dotx"),
                                makeFile("c/third.DOTX")};
    std::vector<int> positions;
    int busyChecks = 0;
    QObject::connect(child<QProgressBar>("IDC_PROGRESS"), &QProgressBar::valueChanged, page,
                     [&](int value) {
                         if (value <= 0)
                             return;
                         positions.push_back(value);
                         expectBusy();
                         ++busyChecks;
                     });
    addFiles(chosen);

    EXPECT_EQ(rows(), chosen);
    EXPECT_EQ(positions, (std::vector<int>{3}));
    EXPECT_EQ(busyChecks, 1);
    EXPECT_EQ(child<QLabel>("IDC_STATIC_CURRENT_FILE")->text(), chosen.back());
    EXPECT_TRUE(boxes.shown().empty());
    expectIdle();
    EXPECT_EQ(countText(), QStringLiteral("3"));

    ASSERT_EQ(dialogs.shown().size(), 1u);
    const platform::FileDialogRequest request = dialogs.shown()[0].request;
    EXPECT_EQ(request.kind, platform::FileDialogRequest::Kind::OpenFiles);
    EXPECT_TRUE(request.owner.isNull());
    EXPECT_EQ(request.filter, QStringLiteral("Dotx File(s) (*.Dotx)|*.Dotx||"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("Dotx"));
    EXPECT_EQ(request.initialName, QStringLiteral("*.Dotx"));
    EXPECT_TRUE(dialogs.shown()[0].onUiThread);
}

// A listed path in other letters is a duplicate; a missing file is told and
// skipped; the files after both are still handled. The bar ends at N.
TEST_F(FileListPageTest, AddTellsListedAndMissingFilesAndGoesOn) {
    const QString first = makeFile("in/Report.dotx");
    addFiles({first});
    const QString other = makeFile("in/Other.dotx");
    const QString upper = qpath(files.path() / "IN/REPORT.DOTX");
    const QString cased = qpath(files.path() / "in/REPORT.dotx");
    const QString missing = qpath(files.path() / "in/Typed name.dotx");
    const QString last = makeFile("in/Last.dotx");
    // The bar counts every candidate; it stands at k when the k-th is listed.
    std::vector<std::pair<int, int>> positions; // (bar, rows) as the bar moves
    QObject::connect(child<QProgressBar>("IDC_PROGRESS"), &QProgressBar::valueChanged, page,
                     [&](int value) {
                         if (value > 0)
                             positions.push_back({value, int(list()->count())});
                     });
    addFiles({cased, other, missing, upper, last});
    EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{2, 2}, {5, 3}}));

    EXPECT_EQ(rows(), (QStringList{first, other, last}));
    const std::vector<qttest::ShownBox> shown = boxes.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, cased + kListed);
    EXPECT_EQ(shown[0].checkBoxText, QStringLiteral("Do not show again"));
    EXPECT_FALSE(shown[0].hadOwner);
    EXPECT_EQ(shown[0].type, platform::MB_ICONINFORMATION);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(shown[1].text, kInvalid);
    EXPECT_EQ(shown[1].owner, page->objectName());
    EXPECT_TRUE(shown[1].checkBoxText.isEmpty());
    EXPECT_EQ(shown[2].text, upper + kListed);
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 5);
    expectIdle();

    // The dialog does not filter: an existing file of another extension is
    // taken, as the open dialog lets the user type any name.
    const QString text = makeFile("in/notes.txt");
    addFiles({text});
    EXPECT_EQ(rows(), (QStringList{first, other, last, text}));
}

// "Do not show again" ticked with OK holds for the rest of that action only;
// unticked, or with the box closed otherwise, every duplicate is told.
TEST_F(FileListPageTest, DoNotShowAgainHoldsForTheRestOfTheActionOnly) {
    const QStringList listed = {makeFile("a.dotx"), makeFile("b.dotx"), makeFile("c.dotx")};
    addFiles(listed);
    const QString fresh = makeFile("d.dotx");

    boxes.answer(platform::IDOK, true);
    addFiles({listed[0], listed[1], fresh, listed[2]});
    EXPECT_EQ(boxes.texts(), std::vector<QString>{listed[0] + kListed});
    EXPECT_EQ(rows(), (QStringList{listed[0], listed[1], listed[2], fresh}));

    // The next action asks again; an unticked box suppresses nothing.
    boxes.answer(platform::IDOK, false);
    addFiles({listed[0], listed[1]});
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{listed[0] + kListed, listed[0] + kListed,
                                                   listed[1] + kListed}));
    // A search ticked at its first duplicate: one box for its four.
    boxes.answer(platform::IDOK, true);
    searchFolder(qpath(files.path()));
    EXPECT_EQ(boxes.texts().size(), 4u);
    EXPECT_EQ(rows().size(), 4);
    expectIdle();
}

TEST_F(FileListPageTest, CancelledDialogsChangeNothing) {
    const QString one = makeFile("tree/one.dotx");
    searchFolder(qpath(files.path() / "tree"));
    ASSERT_EQ(rows(), QStringList{one});

    // A cancelled open dialog: no row, no box, the page idle and true to the list.
    addFiles({});
    EXPECT_EQ(rows(), QStringList{one});
    expectIdle();

    // A cancelled picker, or a picked file: the search leaves its found files.
    searchFolder(QString());
    searchFolder(one);
    searchFolder(qpath(files.path() / "no such folder"));
    EXPECT_EQ(page->FoundFiles(), QStringList{one});
    EXPECT_EQ(page->FoundFileCount(), 1);
    EXPECT_TRUE(boxes.shown().empty());
    expectIdle();
}

// The walk is depth first in name order; only regular files whose extension is
// "dotx" in any case are found; links (to files, to folders, to the tree
// itself) and pipes are passed over.
TEST_F(FileListPageTest, SearchFindsDotxFilesDepthFirstInNameOrder) {
    const fs::path root = files.path() / "tree";
    const QStringList expected = {makeFile("tree/.dotx"), makeFile("tree/a.dotx"),
                                  makeFile("tree/sub/b.DOTX"), makeFile("tree/sub/deeper/e.Dotx"),
                                  makeFile("tree/z.dotx")};
    for (const char* other : {"c.dotx.bak", "d", "x.txt", "dotx", "sub/f.dotxx"})
        makeFile(fs::path("tree") / other);
    fs::create_directory_symlink(root / "sub", root / "alink");
    fs::create_directory_symlink(root, root / "sub" / "loop");
    fs::create_symlink(root / "a.dotx", root / "flink.dotx");
    ASSERT_EQ(::mkfifo((root / "pipe.dotx").c_str(), 0600), 0);

    searchFolder(qpath(root));
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(page->FoundFiles(), expected);
    EXPECT_EQ(page->FoundFileCount(), 5);
    EXPECT_TRUE(boxes.shown().empty());
    auto* bar = child<QProgressBar>("IDC_PROGRESS");
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 5);
    expectIdle();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    const platform::FileDialogRequest request = dialogs.shown()[0].request;
    EXPECT_EQ(request.kind, platform::FileDialogRequest::Kind::PickFolder);
    EXPECT_EQ(request.owner.data(), page.data());
    EXPECT_EQ(request.title, QStringLiteral("Select folder to search file(s)"));

    // A second search empties the found files first; the running total goes
    // on; its finds are listed already. The bar still stands at its end.
    boxes.answer(platform::IDOK, false);
    boxes.answer(platform::IDOK, false);
    searchFolder(qpath(root / "sub"));
    EXPECT_EQ(page->FoundFiles(), (QStringList{expected[2], expected[3]}));
    EXPECT_EQ(page->FoundFileCount(), 7);
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{expected[2] + kListed, expected[3] + kListed}));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(rows(), expected);
}

TEST_F(FileListPageTest, SearchThatFindsNothingEndsIdle) {
    makeFile("empty/readme.txt");
    searchFolder(qpath(files.path() / "empty"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(child<QProgressBar>("IDC_PROGRESS")->maximum(), 0);
    EXPECT_TRUE(boxes.shown().empty());
    expectIdle();
}

// The picked path is used as it is when it names a folder (a name may end
// with a blank); otherwise white space around it is stripped.
TEST_F(FileListPageTest, SearchTakesThePickedPathAsItIsElseTrimmed) {
    const QString blank = makeFile("ends with blank /in.dotx");
    searchFolder(qpath(files.path() / "ends with blank "));
    EXPECT_EQ(rows(), QStringList{blank});
    const QString inner = makeFile("plain/in.dotx");
    searchFolder(QStringLiteral("  ") + qpath(files.path() / "plain") + QStringLiteral("\t "));
    EXPECT_EQ(rows(), (QStringList{blank, inner}));
}

// What is no regular file is no input: a FIFO (which would hold the save's
// worker for ever) or a folder chosen in the dialog, and a found file that a
// FIFO replaced before its turn came, are told and not listed.
TEST_F(FileListPageTest, AddAndSearchRefuseWhatIsNoRegularFile) {
    const fs::path fifo = files.path() / "in" / "x.dotx";
    fs::create_directories(fifo.parent_path());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = files.path() / "in" / "folder.dotx";
    fs::create_directories(folder);
    const QString good = makeFile("in/good.dotx");
    addFiles({qpath(fifo), qpath(folder), good});
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{kInvalid, kInvalid}));
    EXPECT_EQ(rows(), QStringList{good});

    const QString a = makeFile("tree/a.dotx");
    const QString b = makeFile("tree/b.dotx");
    addFiles({a});
    whileBoxOpen(a + kListed, [&] {
        fs::remove(b.toStdString());
        ASSERT_EQ(::mkfifo(b.toStdString().c_str(), 0600), 0);
    });
    searchFolder(qpath(files.path() / "tree"));
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{kInvalid, kInvalid, a + kListed, b + kInvalid}));
    EXPECT_EQ(rows(), (QStringList{good, a}));
}

// A found file that is gone when its turn comes is told with its path.
TEST_F(FileListPageTest, SearchTellsAFoundFileThatIsGone) {
    const QString a = makeFile("tree/a.dotx");
    const QString b = makeFile("tree/b.dotx");
    const QString c = makeFile("tree/c.dotx");
    addFiles({a});
    whileBoxOpen(a + kListed, [&] { fs::remove(b.toStdString()); });
    searchFolder(qpath(files.path() / "tree"));
    EXPECT_EQ(boxes.texts(), (std::vector<QString>{a + kListed, b + kInvalid}));
    EXPECT_EQ(boxes.shown()[1].owner, page->objectName());
    EXPECT_EQ(rows(), (QStringList{a, c}));
}

// Stop during the walk: the user-interface thread answers while the worker
// walks, and Yes ends the walk at once at every level; the loop then adds
// nothing. No lets the action run to its end.
class SearchStopTest : public FileListPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(SearchStopTest, StopDuringTheWalk) {
    const fs::path root = files.path() / "tree";
    QStringList all;
    for (int i = 0; i < 8; ++i) {
        const std::string folder = "f" + std::to_string(i);
        all << makeFile(fs::path("tree") / folder / "inner" / "y.dotx");
        all << makeFile(fs::path("tree") / folder / "x.dotx");
    }
    CQuorvelAddMultipleFilesDlg* p = page.data();
    CQuorvelAddMultipleFilesDlg::SetSearchObserver([p, root](const fs::path& folder) {
        if (folder == root / "f3" / "inner")
            platform::callOnUiThread([p] {
                EXPECT_EQ(p->IsRunning(), 1);
                p->OnBnClickedStop();
            });
    });
    boxes.answer(GetParam());
    searchFolder(qpath(root));

    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Do you want to stop the running process?"));
    EXPECT_EQ(boxes.shown()[0].type, platform::MB_YESNO | platform::MB_ICONQUESTION);
    EXPECT_EQ(boxes.shown()[0].owner, page->objectName());
    if (GetParam() == platform::IDYES) {
        EXPECT_EQ(page->FoundFiles(), all.mid(0, 6)); // f0 to f2
        EXPECT_TRUE(rows().isEmpty());
    } else {
        EXPECT_EQ(page->FoundFiles(), all);
        EXPECT_EQ(rows(), all);
    }
    expectIdle();
    EXPECT_TRUE(page->isVisible());

    // Idle again: Stop asks nothing.
    page->OnBnClickedStop();
    EXPECT_EQ(boxes.shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, SearchStopTest,
                         ::testing::Values(platform::IDNO, platform::IDYES), [](const auto& info) {
                             return info.param == platform::IDYES ? "Yes" : "No";
                         });

// Stop during the insertion loop: rows added so far stay, the next new file
// ends the loop, a duplicate met after the Stop is still told. Until the
// worker has really ended, Back is refused even though the flag is down.
TEST_F(FileListPageTest, StopDuringTheLoopKeepsTheRowsAddedSoFar) {
    const QString a = makeFile("tree/a.dotx");
    const QString b = makeFile("tree/b.dotx");
    const QString c = makeFile("tree/c.dotx");
    const QString d = makeFile("tree/d.dotx");
    addFiles({c});
    boxes.answer(platform::IDOK); // the duplicate c
    boxes.answer(platform::IDYES);
    whileBoxOpen(c + kListed, [&] {
        expectBusy();
        click("IDC_BTN_STOP");
        EXPECT_EQ(page->IsRunning(), 0);
        click("IDC_BTN_BACK");
    });
    searchFolder(qpath(files.path() / "tree"));
    EXPECT_EQ(rows(), (QStringList{c, a, b}));
    EXPECT_EQ(boxes.texts(),
              (std::vector<QString>{c + kListed,
                                    QStringLiteral("Do you want to stop the running process?"),
                                    kRefusal}));
    EXPECT_EQ(page->FoundFiles(), (QStringList{a, b, c, d}));
    expectIdle();
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(mode->isVisible());
}

// While an action is busy every action of the page but Help, minimise and
// Stop is refused with one notice and changes nothing; the action goes on.
TEST_F(FileListPageTest, EveryOtherActionIsRefusedWhileBusy) {
    const QString a = makeFile("a.dotx");
    const QString b = makeFile("b.dotx");
    addFiles({a});
    const char* refused[] = {"IDC_BTN_ADD_FILES",  "IDC_BTN_SEARCH_FILES", "IDC_BTN_REMOVE_FILES",
                             "IDC_BTN_REMOVE_ALL", "IDC_BTN_BACK",         "IDC_BTN_HOME",
                             "IDCANCEL",           "IDC_BTN_CLOSE_CAPTION"};
    whileBoxOpen(a + kListed, [&] {
        expectBusy();
        qttest::saveScreenshot(page, QStringLiteral("filelist_page_busy"));
        list()->topLevelItem(0)->setSelected(true);
        for (const char* id : refused)
            click(id);
        page->OnBnClickedNext(); // hidden, and refused all the same
    });
    addFiles({a, b});

    std::vector<QString> expected{a + kListed};
    expected.insert(expected.end(), std::size(refused) + 1, kRefusal);
    EXPECT_EQ(boxes.texts(), expected);
    for (std::size_t i = 1; i < boxes.shown().size(); ++i)
        EXPECT_EQ(boxes.shown()[i].owner, page->objectName());
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(rows(), (QStringList{a, b}));
    EXPECT_EQ(page->SavePage(), nullptr);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(home->isVisible());
    expectIdle();
}

// A file dialog that runs a function while it is "open", then answers.
class DialogsWhileOpen : public platform::FileDialogs {
public:
    explicit DialogsWhileOpen(std::function<QStringList()> open)
        : m_open(std::move(open)), m_previous(platform::installFileDialogs(this)) {}
    ~DialogsWhileOpen() override { platform::installFileDialogs(m_previous); }
    QStringList show(const platform::FileDialogRequest&) override { return m_open(); }

private:
    std::function<QStringList()> m_open;
    platform::FileDialogs* m_previous;
};

// While a worker's dialog is open the page is not busy yet (Next shown, Stop
// hidden, Stop asks nothing), but what could overlap the action or take the
// page away is refused until the worker has ended.
TEST_F(FileListPageTest, WhileAWorkersDialogIsOpenThePageRefusesButIsNotBusy) {
    const QString a = makeFile("a.dotx");
    DialogsWhileOpen open([&] {
        EXPECT_EQ(page->IsRunning(), 0);
        EXPECT_TRUE(page->IsWorkerAlive());
        EXPECT_TRUE(visible("IDC_BTN_NEXT"));
        EXPECT_FALSE(visible("IDC_BTN_STOP"));
        page->OnBnClickedStop();
        for (const char* id : {"IDC_BTN_SEARCH_FILES", "IDC_BTN_REMOVE_ALL", "IDC_BTN_NEXT",
                               "IDC_BTN_BACK", "IDCANCEL"})
            click(id);
        return QStringList{a};
    });
    click("IDC_BTN_ADD_FILES");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxes.texts(), std::vector<QString>(5, kRefusal));
    EXPECT_EQ(rows(), QStringList{a});
    EXPECT_EQ(page->SavePage(), nullptr);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(page->isVisible());
    expectIdle();
}

TEST_F(FileListPageTest, RemoveFilesDeletesTheSelectedRowsOnly) {
    click("IDC_BTN_REMOVE_FILES");
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("No file(s) is present in the list to remove.")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QStringList five;
    for (const char* name : {"1.dotx", "2.dotx", "3.dotx", "4.dotx", "5.dotx"})
        five << makeFile(name);
    addFiles(five);
    click("IDC_BTN_REMOVE_FILES");
    EXPECT_EQ(boxes.texts().back(), QStringLiteral("No file(s) selected to remove."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rows(), five);

    // Rows are chosen with the mouse: a click, then Ctrl+clicks; the page
    // stays where it is.
    const QPoint place = page->pos();
    clickRow(0);
    clickRow(2, Qt::ControlModifier);
    clickRow(3, Qt::ControlModifier);
    EXPECT_EQ(page->pos(), place);
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("filelist_page_selection")));
    click("IDC_BTN_REMOVE_FILES");
    EXPECT_EQ(rows(), (QStringList{five[1], five[4]}));
    EXPECT_EQ(countText(), QStringLiteral("2"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectIdle();

    clickRow(0);
    clickRow(1, Qt::ShiftModifier);
    click("IDC_BTN_REMOVE_FILES");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(boxes.texts().size(), 2u);
    expectIdle(); // label and number hidden, the number empty
}

// The keyboard alone: Tab reaches the list, whose focus shows; Up and Down
// move the selection, Shift with them extends it, Home and End go to the ends
// (the last row wholly in view); Tab and Space then press Remove files.
TEST_F(FileListPageTest, TheKeyboardMovesAndExtendsTheSelectionInTheList) {
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << makeFile("keys/" + std::to_string(100 + i) + ".dotx");
    addFiles(twenty);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    };
    const auto selectedRows = [this] {
        std::vector<int> selected;
        for (int row = list()->nextSelected(); row >= 0; row = list()->nextSelected(row))
            selected.push_back(row);
        return selected;
    };

    child("IDC_BTN_REMOVE_ALL")->setFocus(Qt::TabFocusReason);
    const QImage unfocused = list()->grab().toImage();
    press(Qt::Key_Tab);
    ASSERT_TRUE(list()->hasFocus());
    EXPECT_NE(list()->grab().toImage(), unfocused) << "the list shows that it has the focus";

    // The first row is the current one, not yet selected.
    EXPECT_TRUE(selectedRows().empty());
    press(Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    press(Qt::Key_Home);
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
    press(Qt::Key_Down);
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3}));
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("filelist_page_keyboard_selection")));
    press(Qt::Key_Up);
    EXPECT_EQ(selectedRows(), std::vector<int>{1});
    press(Qt::Key_End);
    EXPECT_EQ(selectedRows(), std::vector<int>{19});
    EXPECT_TRUE(
        list()->viewport()->rect().contains(list()->visualItemRect(list()->topLevelItem(19))));
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{18, 19}));

    // Back along the tab chain to Remove files, which Space presses.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), child("IDC_BTN_REMOVE_FILES"));
    press(Qt::Key_Space);
    EXPECT_EQ(rows(), twenty.mid(0, 18));
    EXPECT_TRUE(boxes.shown().empty());
    expectIdle();
}

TEST_F(FileListPageTest, RemoveAllEmptiesTheListAndTheFoundFiles) {
    click("IDC_BTN_REMOVE_ALL");
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("No file is present in the list to remove")});
    makeFile("tree/a.dotx");
    makeFile("tree/b.dotx");
    searchFolder(qpath(files.path() / "tree"));
    ASSERT_EQ(rows().size(), 2);
    click("IDC_BTN_REMOVE_ALL");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(page->FoundFiles().isEmpty());
    EXPECT_EQ(page->FoundFileCount(), 2);
    EXPECT_EQ(boxes.texts().size(), 1u);
    expectIdle();
}

TEST_F(FileListPageTest, NextWithAnEmptyListMakesNoSavePage) {
    click("IDC_BTN_NEXT");
    EXPECT_EQ(boxes.texts(), std::vector<QString>{QStringLiteral(
                                 "Please add file(s) to continue the recovery process.")});
    EXPECT_EQ(boxes.shown()[0].owner, page->objectName());
    EXPECT_EQ(page->SavePage(), nullptr);
    EXPECT_TRUE(page->isVisible());
}

// Next opens the save page in this page's place; its batch reads this page's
// list. Back there and Next again make a fresh save page.
TEST_F(FileListPageTest, NextOpensTheSavePageWhichReadsTheList) {
    const QStringList inputs = {makeFile("in/One.dotx", "not a package"),
                                makeFile("in/Two.dotx", "not one either")};
    addFiles(inputs);
    ASSERT_TRUE(qttest::saveScreenshot(page, QStringLiteral("filelist_page")));
    click("IDC_BTN_NEXT");
    QPointer<CQuorvelSaveFilesDlg> save = page->SavePage();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->parentWidget(), page.data());
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(page->isVisible());

    const fs::path dest = files.path() / "out";
    fs::create_directories(dest);
    save->findChild<QLineEdit*>(QStringLiteral("IDC_EDIT_DEST_FOLDER"))->setText(qpath(dest));
    QTest::mouseClick(save->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_SAVE")),
                      Qt::LeftButton);
    ASSERT_TRUE(qttest::waitUntil([&] { return !save->IsWorkerAlive(); }, 60000));
    // Neither input holds a ZIP entry: the run says so for each.
    EXPECT_EQ(boxes.texts().back(), QStringLiteral("0 of 2 Dotx file(s) have been recovered.\n\n"
                                                   "These file(s) could not be recovered:\n") +
                                        inputs[0] + QStringLiteral(": not a ZIP package\n") +
                                        inputs[1] + QStringLiteral(": not a ZIP package"));
    // Nothing was saved for either: no empty folder is left behind.
    EXPECT_TRUE(fs::is_empty(dest));

    QTest::mouseClick(save->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_BACK")),
                      Qt::LeftButton);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(rows(), inputs);
    click("IDC_BTN_NEXT");
    EXPECT_TRUE(save.isNull()); // the first save page was deleted first
    ASSERT_NE(page->SavePage(), nullptr);
    EXPECT_TRUE(page->SavePage()->isVisible());
}

TEST_F(FileListPageTest, BackAndHomeWhenIdle) {
    std::ofstream(fs::path(GetApp().GetTempFolder()) / "marker") << "work";
    click("IDC_BTN_BACK");
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(mode->isVisible());
    EXPECT_FALSE(platform::exists(fs::path(GetApp().GetTempFolder()) / "marker"));

    page->show();
    mode->hide();
    click("IDC_BTN_HOME");
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(mode->isVisible());
    EXPECT_TRUE(home->isVisible());

    page->show();
    boxes.answer(platform::IDYES);
    click("IDCANCEL");
    EXPECT_EQ(boxes.texts().back(), QStringLiteral("Do you want to close the application?"));
    EXPECT_EQ(quits, 1);
}

// The application's pointer never outlives the list: the page's destructor
// clears it while it still points at this page's list, and leaves it alone
// when a newer page has taken it.
TEST_F(FileListPageTest, TheSharedListPointerGoesWithThePage) {
    ASSERT_EQ(GetApp().m_pFileListCtrl, list());
    auto* newer = new CQuorvelAddMultipleFilesDlg(mode);
    ASSERT_TRUE(newer->Create());
    platform::ReportList* newerList =
        newer->findChild<platform::ReportList*>(QStringLiteral("IDC_LIST_FILES"));
    EXPECT_EQ(GetApp().m_pFileListCtrl, newerList);
    delete page.data();
    EXPECT_EQ(GetApp().m_pFileListCtrl, newerList);
    delete newer;
    EXPECT_EQ(GetApp().m_pFileListCtrl, nullptr);
}

// A long list scrolls to its end: the last file added is wholly in view,
// after Add and after a search alike, and the rows above it go out of view.
TEST_F(FileListPageTest, AddingManyRowsBringsTheLastRowWhollyIntoView) {
    const auto expectLastRowShown = [this](int rows) {
        ASSERT_EQ(list()->count(), rows);
        const QRect view = list()->viewport()->rect();
        const QRect last = list()->visualItemRect(list()->topLevelItem(rows - 1));
        EXPECT_TRUE(view.contains(last)) << rows << " rows: last row at " << last.y() << ".."
                                         << last.bottom() << ", view " << view.height();
        EXPECT_FALSE(view.intersects(list()->visualItemRect(list()->topLevelItem(0))));
    };
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty << makeFile("many/" + std::to_string(100 + i) + ".dotx");
    addFiles(forty);
    EXPECT_EQ(rows(), forty);
    expectLastRowShown(40);
    EXPECT_TRUE(qttest::saveScreenshot(page, QStringLiteral("filelist_page_40_files")));

    for (int i = 0; i < 5; ++i)
        makeFile("more/" + std::to_string(i) + ".dotx");
    searchFolder(qpath(files.path() / "more"));
    expectLastRowShown(45);
}

} // namespace
