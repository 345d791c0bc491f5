// The program's start-up: a copy that finds the guard's lock held says so
// without an owner and shows no page; otherwise the home page runs until Close
// ends its loop. And the real program, started as a user starts it: it holds
// the guard's lock while it runs, a second copy never gets it, and the lock is
// free once it has ended. And the program's start-up code lets the browser
// show a page whoever runs it, root included.
#include "app/App.h"
#include "app/InstanceGuard.h"
#include "pages/PageFrame.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// This binary's guard, as start-up reads it. Its folder does not exist, so it
// holds no lock (the copy would run without the guard); the tests set the kept
// code themselves.
CInstanceGuard g_instanceGuard{std::filesystem::path(QDR_NO_GUARD_FOLDER)};

namespace {

namespace fs = std::filesystem;

// Keeps the guard's code for one test.
class GuardCode {
public:
    explicit GuardCode(unsigned long code) : m_saved(g_instanceGuard.m_dwCreateError) {
        g_instanceGuard.m_dwCreateError = code;
    }
    ~GuardCode() { g_instanceGuard.m_dwCreateError = m_saved; }

private:
    unsigned long m_saved;
};

// Once the program's loop has been ended, every later loop of this thread
// would end at once; the application's own loop starts them afresh when it
// returns, as a new program would.
void startLoopsAfresh() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

bool anyPageVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PageFrame*>(w) && w->isVisible())
            return true;
    return false;
}

TEST(StartUp, AnotherCopyIsRefusedWithoutOwnerAndNoPageShows) {
    GuardCode code(ERROR_ALREADY_EXISTS);
    qttest::ScriptedMessageBoxes boxes;
    bool pageWhileAsked = true;
    boxes.whileOpen = [&](const qttest::ShownBox&) { pageWhileAsked = anyPageVisible(); };

    EXPECT_FALSE(GetApp().InitInstance());
    ASSERT_EQ(boxes.shown().size(), 1u);
    const qttest::ShownBox box = boxes.shown()[0];
    EXPECT_EQ(box.text, QStringLiteral("Another instance of application is already running"));
    EXPECT_EQ(box.caption, QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(box.type, 0x40u);
    EXPECT_FALSE(box.hadOwner);
    EXPECT_TRUE(box.onUiThread);
    EXPECT_FALSE(pageWhileAsked);
    EXPECT_FALSE(anyPageVisible());
    EXPECT_EQ(GetApp().ExitInstance(), 0);
}

class StartUpRunTest : public ::testing::TestWithParam<unsigned long> {};

// The guard holds the lock (0), or could not have it for another reason: the
// home page runs, its Next does not end the loop, and Close does.
TEST_P(StartUpRunTest, TheHomePageRunsUntilCloseEndsItsLoop) {
    GuardCode code(GetParam());
    testutil::TempDir runtime;
    testutil::ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    qttest::ScriptedMessageBoxes boxes;
    PageFrame::SetQuitHandler({}); // the real end of the loop
    QObject scope;                 // the test's timers go with it
    QPointer<PageFrame> home;
    bool homeShownAlone = false;
    bool modePageShown = false;

    auto* poll = new QTimer(&scope);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("IDD_MAIN_DIALOG") && w->isVisible())
                home = qobject_cast<PageFrame*>(w);
        if (!home)
            return;
        poll->stop();
        poll->deleteLater();
        homeShownAlone = home->parentWidget() == nullptr && !QApplication::activeModalWidget();
        // Several files, Next: the recovery-mode page, in the same loop.
        QTest::mouseClick(home->findChild<QAbstractButton*>("IDC_RADIO_MULTIPLE_FILES"),
                          Qt::LeftButton);
        QTest::mouseClick(home->findChild<QAbstractButton*>("IDC_BTN_NEXT"), Qt::LeftButton);
        QTimer::singleShot(50, &scope, [&] {
            QWidget* mode =
                home ? home->findChild<PageFrame*>("IDD_RECOVERY_MODE_DIALOG") : nullptr;
            modePageShown = mode && mode->isVisible() && !home->isVisible();
            if (!mode)
                return QCoreApplication::exit(1);
            boxes.answer(platform::IDYES);
            QTest::mouseClick(mode->findChild<QAbstractButton*>("IDCANCEL"), Qt::LeftButton);
        });
    });
    poll->start(10);
    // Ends the loop should the page never show.
    QTimer::singleShot(20000, &scope, [] { QCoreApplication::exit(2); });

    EXPECT_FALSE(GetApp().InitInstance());
    startLoopsAfresh();
    EXPECT_TRUE(homeShownAlone);
    EXPECT_TRUE(modePageShown);
    EXPECT_FALSE(home); // gone with InitInstance, and the recovery-mode page with it
    EXPECT_EQ(boxes.texts(),
              std::vector<QString>{QStringLiteral("Do you want to close the application?")});
    EXPECT_EQ(GetApp().ExitInstance(), 0);
}

INSTANTIATE_TEST_SUITE_P(GuardCodes, StartUpRunTest,
                         ::testing::Values(0ul, static_cast<unsigned long>(EACCES)),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "LockHeld" : "NoLock");
                         });

// Whether process `pid` holds a flock on the file with inode `inode`.
bool holdsLock(qint64 pid, ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, device;
        qint64 holder = 0;
        fields >> id >> kind >> mode >> access >> holder >> device;
        const auto colon = device.rfind(':');
        if (kind == "FLOCK" && holder == pid && colon != std::string::npos &&
            std::stoull(device.substr(colon + 1)) == inode)
            return true;
    }
    return false;
}

// The variables that would set the browser's engine up from outside: a user
// who starts the program has none of them.
void removeEngineVariables(QProcessEnvironment& env) {
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
}

// The real program in a private environment, its lock folder ($TMPDIR) `tmp`,
// started as a user starts it.
class Program {
public:
    Program(const fs::path& home, const fs::path& tmp, const fs::path& runtime) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("TMPDIR", QString::fromStdString(tmp.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        removeEngineVariables(env);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(QDR_PROGRAM), {});
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool started() { return m_process.waitForStarted(10000); }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    void end() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

TEST(StartUp, TheProgramHoldsTheGuardsLockWhileItRunsAndASecondCopyNeverGetsIt) {
    testutil::TempDir dir;
    const fs::path home = dir.path() / "home", tmp = dir.path() / "tmp",
                   runtime = dir.path() / "runtime";
    for (const fs::path& p : {home, tmp, runtime})
        fs::create_directories(p);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path lockFile = tmp / CInstanceGuard::LockFileName();

    Program first(home, tmp, runtime);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(qttest::waitUntil(
        [&] {
            struct stat st {};
            return ::stat(lockFile.c_str(), &st) == 0 && holdsLock(first.pid(), st.st_ino);
        },
        30000))
        << "the program never took the lock";
    struct stat st {};
    ASSERT_EQ(::stat(lockFile.c_str(), &st), 0);

    // What a second copy's guard finds.
    {
        CInstanceGuard probe(tmp);
        EXPECT_EQ(probe.m_dwCreateError, ERROR_ALREADY_EXISTS);
    }
    // A second copy (it then waits at its refusal box) never takes the lock.
    Program second(home, tmp, runtime);
    ASSERT_TRUE(second.started());
    QTest::qWait(1500);
    EXPECT_TRUE(second.running());
    EXPECT_FALSE(holdsLock(second.pid(), st.st_ino));
    EXPECT_TRUE(holdsLock(first.pid(), st.st_ino));
    EXPECT_TRUE(first.running()) << "the home page's loop ended by itself";
    second.end();

    first.end();
    CInstanceGuard after(tmp);
    EXPECT_EQ(after.m_dwCreateError, 0u);
}

// The program's own start-up code, then a browser view that shows a page, in
// a process without any variable of the browser's engine. As root Chromium
// refuses to run its sandbox and ends the whole process, unless start-up has
// turned it off. Where the tests do not run as root, root in a user namespace
// (unshare -r) meets the same refusal; without either the test cannot show
// what a user as root meets, and fails.
TEST(StartUp, AfterTheProgramsStartUpTheBrowserLoadsAPageWithoutAnyEngineVariable) {
    testutil::TempDir dir;
    const fs::path page = dir.path() / "page.html";
    std::ofstream(page) << "<html><head><title>Loaded after start-up</title></head>"
                           "<body><p>Recovered text</p></body></html>";

    QString program = QStringLiteral(QDR_BROWSER_START_HELPER);
    QStringList arguments{QString::fromStdString(page.string())};
    if (::geteuid() != 0) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        ASSERT_FALSE(unshare.isEmpty()) << "not root, and no unshare to be root in a namespace";
        QProcess probe;
        probe.start(unshare, {QStringLiteral("-r"), QStringLiteral("true")});
        ASSERT_TRUE(probe.waitForFinished(10000));
        ASSERT_EQ(probe.exitCode(), 0) << "not root, and unshare -r cannot make a user namespace: "
                                       << probe.readAllStandardError().toStdString();
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("-r"));
        program = unshare;
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    removeEngineVariables(env);
    child.setProcessEnvironment(env);
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForFinished(90000)) << "the browser never reported";
    const std::string out = child.readAllStandardOutput().toStdString();
    const std::string err = child.readAllStandardError().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out << err;
    EXPECT_EQ(child.exitCode(), 0) << out << err;
    EXPECT_NE(out.find("sandbox off"), std::string::npos) << out;
    EXPECT_NE(out.find("loaded \"Loaded after start-up\""), std::string::npos) << out << err;
}

} // namespace
