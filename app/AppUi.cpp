// The application's commands that touch the user interface: the Help menu's
// "Help" and "About".
#include "app/App.h"

#include "pages/AboutDlg.h"
#include "platform/Folders.h"
#include "platform/qt/MessageBoxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

constexpr char kHelpFileName[] = "QuorvelTools Dotx Repair.html";
constexpr char kHelpMissing[] =
    "Quorvel Dotx Repair help file not found, please re-install the software.";
constexpr char kHelpNoBrowser[] =
    "No program is set to open web pages, so the help could not be shown. The help file "
    "is:\n%1";
constexpr char kHelpBrowserFailed[] =
    "The program set to open web pages could not show the help. The help file is:\n%1";

// The opener's exit status when it found no program for the page (xdg-open's
// "a required tool could not be found"), and the shell's for a missing opener.
constexpr int kOpenerFoundNone = 3;
constexpr int kNoOpener = 127;

// How long the opener's failure is still taken for an answer to Help: an opener
// that starts a browser in the foreground ends only with it, much later, and
// says nothing more about Help then.
constexpr qint64 kOpenerAnswerMs = 15000;

// Hands the help page to the desktop's opener, xdg-open, which asks the
// program set to open web pages to show it, and returns at once. When the
// opener fails, the user is told so with the help file's full path: that no
// such program is set (or there is no opener at all), or that the one set
// could not show the page (a browser that refuses to run for root, say). The
// opener runs in the background of a shell that waits for it: the program's
// end ends the shell only, never the browser that the opener started.
void openHelpPage(const QString& helpPath) {
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("/bin/sh"));
    opener->setArguments({QStringLiteral("-c"), QStringLiteral("xdg-open \"$1\" & wait $!"),
                          QStringLiteral("sh"), helpPath});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer since;
    since.start();
    const auto tell = [helpPath](const char* text) {
        platform::messageBox(nullptr, QString::fromLatin1(text).arg(helpPath),
                             platform::MB_ICONINFORMATION);
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, since, tell](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if ((status == QProcess::NormalExit && code == 0) ||
                             since.elapsed() >= kOpenerAnswerMs)
                             return;
                         const bool none = status == QProcess::NormalExit &&
                                           (code == kOpenerFoundNone || code == kNoOpener);
                         tell(none ? kHelpNoBrowser : kHelpBrowserFailed);
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, tell](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         tell(kHelpNoBrowser);
                     });
    opener->start();
}

} // namespace

// The help page beside the program (the build puts it there) goes to the
// desktop's opener for web pages; when none can show it, the user is told
// where the file is. Without the file, the user is told to re-install.
void CQuorvelToolsMSWordRepProjApp::ShowHelp() {
    const QString helpPath =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelpFileName);
    if (!platform::exists(QFile::encodeName(helpPath).toStdString())) {
        platform::messageBox(nullptr, QString::fromLatin1(kHelpMissing),
                             platform::MB_ICONINFORMATION);
        return;
    }
    openHelpPage(helpPath);
}

void CQuorvelToolsMSWordRepProjApp::ShowAbout() {
    CQuorvelAboutDlg about;
    about.DoModal();
}
