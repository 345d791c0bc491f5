// The program: the Qt application with the program's look and icon, then the
// application object's start-up and exit. The single-instance guard took its
// lock during static initialisation, before this runs.
#include "app/App.h"
#include "app/PrepareApplication.h"

#include "platform/qt/BlackStyle.h"
#include "resources/images/Images.h"

#include <QApplication>

int main(int argc, char** argv) {
    PrepareApplication();
    QApplication app(argc, argv);
    platform::applyBlackStyle(app);
    QApplication::setWindowIcon(loadIcon(IDI_MAIN));

    CQuorvelToolsMSWordRepProjApp& theApp = GetApp();
    theApp.InitInstance();
    return theApp.ExitInstance();
}
