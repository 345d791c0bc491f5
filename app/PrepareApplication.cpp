#include "app/PrepareApplication.h"

#include <QCoreApplication>

#include <unistd.h>

// Chromium, under the preview's browser, refuses to run its sandbox for the
// root user (root in a user namespace too) and then ends the whole process. So
// when the effective user is root the sandbox is turned off here, before the
// browser's engine starts: the browser shows only the program's own pages
// (the waiting page, the rendition it has just written, the page that says
// why nothing was recovered, each with a policy that lets it run and load
// nothing; the failure page, which is plain text), JavaScript is off in it,
// and the view's request interceptor blocks every request that is not local
// (platform::SimpleBrowser). Every other user keeps the sandbox.
void PrepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
