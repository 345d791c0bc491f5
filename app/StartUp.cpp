// Start-up and exit of the program: the single-instance test, then the home
// page's loop, which is the program's only message loop. Kept apart from the
// Help menu's commands because it reaches the program's guard object, which
// only the executable defines.
#include "app/App.h"
#include "app/InstanceGuard.h"

#include "pages/ToolsMSWordRepProjDlg.h"
#include "platform/qt/MessageBoxes.h"

#include <QApplication>

namespace {

constexpr char kAnotherInstance[] = "Another instance of application is already running";

} // namespace

// The Qt application, its look and its icon exist already (main). A copy that
// finds the guard's lock held by another live copy says so, without an owner
// window, and shows no page. Otherwise the home page runs until Close ends its
// loop; the pages after it are its children and go with it. Always false, so
// the caller goes straight on to ExitInstance.
bool CQuorvelToolsMSWordRepProjApp::InitInstance() {
    // Only Close ends the program: hiding or closing the last visible window
    // (Next hides the home page, a message box closes) must not.
    QApplication::setQuitOnLastWindowClosed(false);

    // The code kept at static initialisation; the lock is not tried again.
    if (g_instanceGuard.m_dwCreateError == ERROR_ALREADY_EXISTS) {
        platform::messageBox(nullptr, QString::fromLatin1(kAnotherInstance),
                             platform::MB_ICONINFORMATION);
        return false;
    }

    CQuorvelToolsMSWordRepProjDlg home;
    home.DoModal();
    return false;
}

// Nothing of the kit to release; the exit code of a normal end.
int CQuorvelToolsMSWordRepProjApp::ExitInstance() {
    return 0;
}
