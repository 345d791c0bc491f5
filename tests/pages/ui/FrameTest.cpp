// The page frame on a page made of the frame alone: the close question and
// its answers, the refusal while a worker runs, the page chain of Next, Back
// and Home, minimise, the Help menu (help page and about box), the help page
// that the build puts beside the program, the frame's looks and texts.
#include "tests/pages/ui/FramePage.h"

#include "app/App.h"
#include "pages/AboutDlg.h"
#include "platform/Folders.h"
#include "platform/qt/SimpleBrowser.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A stand-in for the desktop's opener, first on PATH while it lives: it
// records what it is asked to open and exits with `status` (0: a program
// shows the page; 3: the opener found none).
class FakeOpener {
public:
    explicit FakeOpener(int status) {
        const fs::path script = dir.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string()
                              << "'\nexit " << status << "\n";
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::replace);
    }
    // What it was asked to open; empty before that.
    std::string opened() const {
        return fs::exists(record) ? testutil::readFile(record) : std::string();
    }

private:
    testutil::TempDir dir;
    fs::path record = dir.path() / "opened";
    std::string searchPath = dir.path().string() + ":" + std::getenv("PATH");
    testutil::ScopedEnv path{"PATH", searchPath.c_str()};
};

template <class W = QAbstractButton> W* child(QWidget* page, const char* name) {
    W* w = page->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        PageFrame::SetQuitHandler([this] { ++quits; });
        GetApp().m_bProcessRunning = 0;
        marker = fs::path(GetApp().GetTempFolder()) / "marker";
        std::ofstream(marker) << "work";
        ASSERT_TRUE(platform::exists(marker));
        page = std::make_unique<FramePage>();
        page->setObjectName(QStringLiteral("page"));
        ASSERT_TRUE(page->Create());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override {
        PageFrame::SetQuitHandler({});
        GetApp().m_bProcessRunning = 0;
        page.reset();
        GetApp().DeleteTempFolder();
    }
    bool workFolderKept() const { return platform::exists(marker); }

    // A work folder of this test's own: tests run side by side.
    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    qttest::ScriptedMessageBoxes boxes;
    std::unique_ptr<FramePage> page;
    fs::path marker;
    int quits = 0;
};

struct CloseCase {
    const char* button;
    int answer;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.button << (c.answer == platform::IDYES ? " Yes" : " No");
}

class FrameCloseTest : public FrameTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(FrameCloseTest, AsksTheCloseQuestionAndEndsOnlyOnYes) {
    boxes.answer(GetParam().answer);
    QTest::mouseClick(child(page.get(), GetParam().button), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const qttest::ShownBox box = boxes.shown()[0];
    EXPECT_EQ(box.text, QStringLiteral("Do you want to close the application?"));
    EXPECT_EQ(box.caption, QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(box.type, 0x24u);
    EXPECT_EQ(box.owner, QStringLiteral("page"));
    const bool yes = GetParam().answer == platform::IDYES;
    EXPECT_EQ(quits, yes ? 1 : 0);
    EXPECT_EQ(workFolderKept(), !yes);
    EXPECT_TRUE(page->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, FrameCloseTest,
                         ::testing::Values(CloseCase{"IDCANCEL", platform::IDYES},
                                           CloseCase{"IDCANCEL", platform::IDNO},
                                           CloseCase{"IDC_BTN_CLOSE_CAPTION", platform::IDYES},
                                           CloseCase{"IDC_BTN_CLOSE_CAPTION", platform::IDNO}),
                         [](const auto& info) {
                             return std::string(info.param.button) +
                                    (info.param.answer == platform::IDYES ? "_Yes" : "_No");
                         });

class FrameRefusalTest : public FrameTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FrameRefusalTest, WhileAWorkerRunsOnlyTheRefusalIsShown) {
    GetApp().m_bProcessRunning = 1;
    boxes.answer(platform::IDYES); // would answer a question, were one asked
    QTest::mouseClick(child(page.get(), GetParam()), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Please wait while process is running.")});
    EXPECT_EQ(boxes.shown()[0].type, 0x40u);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(workFolderKept());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(GetApp().m_bProcessRunning.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, FrameRefusalTest,
                         ::testing::Values("IDCANCEL", "IDC_BTN_CLOSE_CAPTION", "IDC_BTN_BACK",
                                           "IDC_BTN_HOME"));

TEST_F(FrameTest, APageWithoutARunningTestAsksEvenWhileTheFlagIsSet) {
    page->testsRunning = false;
    GetApp().m_bProcessRunning = 1;
    QTest::mouseClick(child(page.get(), "IDCANCEL"), Qt::LeftButton);
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Do you want to close the application?")});
}

TEST_F(FrameTest, EnterAndEscDoNothingAndTheWindowsCloseRequestIsTheCloseButton) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(page.get(), key);
        QTest::keyClick(child(page.get(), "IDC_BTN_NEXT"), key);
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->m_pNext);

    page->close(); // the window manager's close (Alt+F4); answered No
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Do you want to close the application?")});
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(quits, 0);
}

// Tab moves a focus that shows: every push button of a page, and those of
// the message boxes, look different while they have the keyboard focus.
TEST_F(FrameTest, EveryPushButtonShowsWhenItHasTheKeyboardFocus) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto expectFocusShows = [](QPushButton* button, QWidget* elsewhere) {
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << button->objectName().toStdString();
        const QImage focused = button->grab().toImage();
        EXPECT_NE(plain, focused) << button->objectName().toStdString();
    };
    int checked = 0;
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (!button->isVisible() || button->focusPolicy() == Qt::NoFocus)
            continue;
        QPushButton* other = child<QPushButton>(
            page.get(), button->objectName() == "IDCANCEL" ? "IDC_BTN_BACK" : "IDCANCEL");
        expectFocusShows(button, other);
        ++checked;
    }
    EXPECT_EQ(checked, 5); // Help, Home, Back, Next, Close
    child<QPushButton>(page.get(), "IDC_BTN_NEXT")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(qttest::saveScreenshot(page.get(), QStringLiteral("frame-focus-on-next")));

    platform::MessageBoxRequest request;
    request.owner = page.get();
    request.text = QStringLiteral("Do you want to close the application?");
    request.caption = QString::fromLatin1(platform::kMessageBoxCaption);
    request.type = platform::MB_YESNO | platform::MB_ICONQUESTION;
    const std::unique_ptr<QMessageBox> box = platform::makeMessageBox(request);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    box->activateWindow();
    ASSERT_TRUE(qttest::waitUntil([&] { return QApplication::activeWindow() == box.get(); }));
    auto* yes = qobject_cast<QPushButton*>(box->button(QMessageBox::Yes));
    auto* no = qobject_cast<QPushButton*>(box->button(QMessageBox::No));
    ASSERT_TRUE(yes && no);
    expectFocusShows(yes, no);
    expectFocusShows(no, yes);
    EXPECT_TRUE(qttest::saveScreenshot(box.get(), QStringLiteral("box-focus-on-no")));
}

TEST_F(FrameTest, MinimiseMinimisesThePage) {
    QTest::mouseClick(child(page.get(), "IDC_BTN_MINIMIZE"), Qt::LeftButton);
    EXPECT_TRUE(qttest::waitUntil([&] { return page->isMinimized(); }));
}

TEST_F(FrameTest, NextBackAndHomeFollowThePageChain) {
    FramePage* home = page.get();
    const int destroyedBefore = FramePage::destroyed;

    GetApp().m_bProcessRunning = 1; // every page constructor clears it
    home->testsRunning = false;
    QTest::mouseClick(child(home, "IDC_BTN_NEXT"), Qt::LeftButton);
    QPointer<FramePage> second = home->m_pNext;
    ASSERT_TRUE(second);
    EXPECT_EQ(GetApp().m_bProcessRunning.load(), 0);
    EXPECT_EQ(second->parentWidget(), home);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(home->isVisible());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(second->pos(), home->pos());

    QTest::mouseClick(child(second, "IDC_BTN_NEXT"), Qt::LeftButton);
    QPointer<FramePage> third = second->m_pNext;
    ASSERT_TRUE(third);
    EXPECT_FALSE(second->isVisible());

    // Back: work folder deleted, the parent shown, this page's window gone
    // while its object stays with the parent.
    QTest::mouseClick(child(third, "IDC_BTN_BACK"), Qt::LeftButton);
    EXPECT_FALSE(workFolderKept());
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(third->isVisible());
    EXPECT_TRUE(third);

    // Next again deletes that object first.
    QTest::mouseClick(child(second, "IDC_BTN_NEXT"), Qt::LeftButton);
    EXPECT_FALSE(third);
    third = second->m_pNext;
    ASSERT_TRUE(third);
    EXPECT_EQ(FramePage::destroyed, destroyedBefore + 1);

    // Home: the home page shown, the pages between hidden but alive.
    std::ofstream(marker) << "work";
    QTest::mouseClick(child(third, "IDC_BTN_HOME"), Qt::LeftButton);
    EXPECT_FALSE(workFolderKept());
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(third->isVisible());
    EXPECT_TRUE(second && third);

    // The home page's next Next deletes the old chain and makes a fresh page.
    QTest::mouseClick(child(home, "IDC_BTN_NEXT"), Qt::LeftButton);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_EQ(FramePage::destroyed, destroyedBefore + 3);
    ASSERT_TRUE(home->m_pNext);
    EXPECT_TRUE(home->m_pNext->isVisible());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(FrameLoop, TheHomePagesLoopOutlivesItsNextAndEndsWithClose) {
    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    qttest::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDYES);
    PageFrame::SetQuitHandler({}); // the real end: QCoreApplication::exit
    FramePage home;
    home.testsRunning = false;
    QPointer<FramePage> second;
    bool secondShownHomeHidden = false;
    QTimer::singleShot(0, &home, [&] {
        QTest::mouseClick(child(&home, "IDC_BTN_NEXT"), Qt::LeftButton);
        second = home.m_pNext;
        secondShownHomeHidden = second && second->isVisible() && !home.isVisible();
        // The loop still runs: Close on the second page ends it.
        QTimer::singleShot(50, second.data(),
                           [&] { QTest::mouseClick(child(second, "IDCANCEL"), Qt::LeftButton); });
    });
    EXPECT_EQ(home.DoModal(), 0);
    EXPECT_TRUE(secondShownHomeHidden);
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Do you want to close the application?")});

    // QCoreApplication::exit leaves the thread quitting: every loop started
    // after it (a modal box, a menu) would return at once, in the tests that
    // run after this one. The application's own loop clears that state when
    // it ends, so one empty turn of it gives them working loops again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    QEventLoop later;
    QTimer::singleShot(0, &later, [&later] { later.exit(7); });
    EXPECT_EQ(later.exec(), 7);
}

struct Look {
    const char* button;
    const char* tooltip;
};

TEST_F(FrameTest, ButtonsCarryTheFramesImagesAndTooltips) {
    const Look looks[] = {
        {"IDC_BTN_HELP", "Help for Quorvel Dotx Recovery"},
        {"IDCANCEL", "Close the application"},
        {"IDC_BTN_NEXT", "Click next button to continue the application"},
        {"IDC_BTN_BACK", "Click back button to get on the previous page"},
        {"IDC_BTN_HOME", "Click home button to get on the home page of the software"},
        {"IDC_BTN_STOP", "Stop the running process."},
        {"IDC_BTN_MINIMIZE", "Minimize the application"},
        {"IDC_BTN_CLOSE_CAPTION", "Close the application"},
    };
    for (const Look& look : looks) {
        QAbstractButton* button = child(page.get(), look.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(look.tooltip)) << look.button;
        EXPECT_FALSE(button->icon().isNull()) << look.button;
    }
    EXPECT_EQ(child(page.get(), "IDC_BTN_HELP")->iconSize(), QSize(24, 24));
    EXPECT_EQ(child(page.get(), "IDC_BTN_MINIMIZE")->iconSize(), QSize(25, 18));
    EXPECT_FALSE(child(page.get(), "IDC_BTN_STOP")->isVisible());
    EXPECT_EQ(page->size(), QSize(780, 488));
    auto* banner = child<QLabel>(page.get(), "IDB_BANNER");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 780, 80));
    EXPECT_EQ(banner->pixmap().size(), QSize(780, 80));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_TRUE(qttest::saveScreenshot(page.get(), QStringLiteral("frame-page")));
}

TEST_F(FrameTest, TheHelpMenusHelpOpensTheHelpFileBesideTheProgramOrSaysItIsMissing) {
    FakeOpener opener(0);
    const fs::path help = fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                          "QuorvelTools Dotx Repair.html";
    fs::remove(help);

    auto* helpButton = child(page.get(), "IDC_BTN_HELP");
    qttest::clickAndChooseFromMenu(helpButton, 0); // dismissed: nothing
    EXPECT_TRUE(boxes.shown().empty());

    qttest::clickAndChooseFromMenu(helpButton, ID_MENU_HELP);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(
        boxes.shown()[0].text,
        QStringLiteral("Quorvel Dotx Repair help file not found, please re-install the software."));
    EXPECT_EQ(boxes.shown()[0].type, 0x40u);
    EXPECT_FALSE(boxes.shown()[0].hadOwner);

    std::ofstream(help) << "help";
    qttest::clickAndChooseFromMenu(helpButton, ID_MENU_HELP);
    EXPECT_TRUE(qttest::waitUntil([&] { return !opener.opened().empty(); }, 10000));
    QTest::qWait(300); // the opener's end comes in
    fs::remove(help);
    EXPECT_EQ(opener.opened(), help.string());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

struct OpenerFailure {
    int status;       // the opener's exit status
    const char* text; // what Help then says, before the help file's path
};

class HelpOpenerTest : public FrameTest, public ::testing::WithParamInterface<OpenerFailure> {};

// The opener finds no program for web pages (3: xdg-open's "a required tool
// could not be found"; 127: no opener at all), or the one set fails (4): Help
// says which and names the help file's full path.
TEST_P(HelpOpenerTest, HelpThatNoBrowserCouldShowSaysSoAndWhereTheHelpFileIs) {
    FakeOpener opener(GetParam().status);
    const fs::path help = fs::path(QCoreApplication::applicationDirPath().toStdString()) /
                          "QuorvelTools Dotx Repair.html";
    std::ofstream(help) << "help";
    qttest::clickAndChooseFromMenu(child(page.get(), "IDC_BTN_HELP"), ID_MENU_HELP);
    EXPECT_TRUE(qttest::waitUntil([&] { return !boxes.shown().empty(); }, 10000));
    fs::remove(help);
    EXPECT_EQ(opener.opened(), help.string());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              QString::fromLatin1(GetParam().text) + QString::fromStdString(help.string()));
    EXPECT_EQ(boxes.shown()[0].type, 0x40u);
    EXPECT_FALSE(boxes.shown()[0].hadOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HelpOpenerTest,
    ::testing::Values(
        OpenerFailure{3, "No program is set to open web pages, so the help could not be shown. "
                         "The help file is:\n"},
        OpenerFailure{127, "No program is set to open web pages, so the help could not be "
                           "shown. The help file is:\n"},
        OpenerFailure{4, "The program set to open web pages could not show the help. The help "
                         "file is:\n"}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

// The build puts our own help page beside the program, where Help finds it;
// it is a page the browser shows, about this program's pages and modes.
TEST(HelpPage, TheBuildPutsItBesideTheProgram) {
    const fs::path help = fs::path(QDR_PROGRAM_DIR) / "QuorvelTools Dotx Repair.html";
    ASSERT_TRUE(fs::is_regular_file(help));
    EXPECT_TRUE(fs::is_regular_file(fs::path(QDR_PROGRAM_DIR) / "quorvel-dotx-repair"));
    platform::SimpleBrowser browser;
    browser.resize(900, 700);
    ASSERT_TRUE(browser.create(QRect(0, 0, 900, 700)));
    browser.show();
    bool loaded = false;
    QObject::connect(&browser, &platform::SimpleBrowser::loadFinished, &browser,
                     [&](bool ok) { loaded = ok; });
    browser.navigate(QString::fromStdString(help.string()));
    ASSERT_TRUE(qttest::waitUntil([&] { return loaded; }, 20000));
    EXPECT_EQ(browser.view()->title(), QStringLiteral("Quorvel Dotx Repair - Help"));
    QString text;
    browser.view()->page()->toPlainText([&](const QString& t) { text = t; });
    ASSERT_TRUE(qttest::waitUntil([&] { return !text.isEmpty(); }, 10000));
    for (const char* part :
         {"Standard Mode", "Advanced Mode", "Home page", "Recovery mode", "Preview (one file)",
          "File list (several files)", "Save", "output.html", "Images", "word/document.xml",
          "no document found in the package", "not a ZIP package"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part;
    QTest::qWait(300);
    EXPECT_TRUE(qttest::saveScreenshot(&browser, QStringLiteral("help-page")));
}

TEST_F(FrameTest, TheHelpMenusAboutShowsTheAboutBoxModally) {
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    bool checked = false;
    qttest::whenModal<CQuorvelAboutDlg>([&](CQuorvelAboutDlg* about) {
        auto* ok = child<platform::KitButton>(about, "IDOK");
        if (!ok)
            return about->reject();
        checked = about->isVisible() && about->isModal() && about->size() == QSize(330, 202) &&
                  ok->geometry() == QRect(141, 158, 75, 22) && ok->text() == QStringLiteral("OK") &&
                  ok->toolTip() == QStringLiteral("OK") && ok->iconSize() == QSize(20, 20) &&
                  about->parentWidget() == nullptr;
        qttest::saveScreenshot(about, QStringLiteral("about-box"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    qttest::clickAndChooseFromMenu(child(page.get(), "IDC_BTN_HELP"), ID_MENU_ABOUT);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The page has the keyboard again.
    EXPECT_TRUE(qttest::waitUntil([&] { return QApplication::activeWindow() == page.get(); }));
}

class AboutKeyTest : public FrameTest, public ::testing::WithParamInterface<Qt::Key> {};

// Enter and Esc close the about box, whether the box or its OK button has the
// focus (on the pages they still do nothing).
TEST_P(AboutKeyTest, TheKeyClosesTheAboutBox) {
    for (const bool onButton : {false, true}) {
        bool pressed = false;
        qttest::whenModal<CQuorvelAboutDlg>([&](CQuorvelAboutDlg* about) {
            QWidget* target = about;
            if (onButton) {
                auto* ok = child<platform::KitButton>(about, "IDOK");
                if (!ok)
                    return about->reject();
                ok->setFocus();
                target = ok;
            }
            pressed = true;
            QTest::keyClick(target, GetParam());
            if (about->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                about->reject();
            }
        });
        CQuorvelAboutDlg about;
        about.DoModal();
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(about.isVisible());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeyTest,
                         ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape),
                         [](const auto& info) {
                             return info.param == Qt::Key_Escape  ? "Escape"
                                    : info.param == Qt::Key_Enter ? "Enter"
                                                                  : "Return";
                         });

} // namespace
