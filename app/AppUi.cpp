// The application's commands that touch the user interface: the Help menu's
// "Help" and "About".
#include "app/App.h"

#include "pages/AboutDlg.h"
#include "platform/Folders.h"
#include "platform/qt/MessageBoxes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace {

constexpr char kHelpFileName[] = "QuorvelTools Dotx Repair.html";
constexpr char kHelpMissing[] =
    "Quorvel Dotx Repair help file not found, please re-install the software.";

} // namespace

// The help page beside the program (the build puts it there) is handed to
// the desktop's handler for its type, a web browser; whether that can show it
// is not checked. Without the file, the user is told to re-install.
void CQuorvelToolsMSWordRepProjApp::ShowHelp() {
    const QString helpPath =
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelpFileName);
    if (!platform::exists(QFile::encodeName(helpPath).toStdString())) {
        platform::messageBox(nullptr, QString::fromLatin1(kHelpMissing),
                             platform::MB_ICONINFORMATION);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpPath));
}

void CQuorvelToolsMSWordRepProjApp::ShowAbout() {
    CQuorvelAboutDlg about;
    about.DoModal();
}
