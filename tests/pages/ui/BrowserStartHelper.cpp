// A program that starts as the real one does (PrepareApplication before the Qt
// application is made) and then shows a local page in the preview's browser.
// It prints whether start-up turned the browser's sandbox off, and the title
// of the page once the browser reports it loaded.
//
//   browser_start_helper <page file>
//
// Exit status: 0 when the page loaded, 1 when it did not (the render process
// ended, the load failed or took over a minute), 2 for a wrong command line.
// Should the browser's engine refuse to start, it ends the process itself.
#include "app/PrepareApplication.h"
#include "platform/qt/SimpleBrowser.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    PrepareApplication();
    QApplication app(argc, argv);
    std::printf("sandbox %s\n",
                qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ? "off" : "on");
    std::fflush(stdout);

    QWidget window;
    window.resize(520, 400);
    platform::SimpleBrowser browser(&window);
    window.show();
    if (!browser.create(QRect(0, 0, 500, 380), 60000)) {
        std::printf("about:blank did not load\n");
        return 1;
    }

    QEventLoop loop;
    bool loaded = false;
    bool ended = false;
    QObject::connect(&browser, &platform::SimpleBrowser::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QObject::connect(&browser, &platform::SimpleBrowser::renderProcessEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    browser.navigate(QString::fromLocal8Bit(argv[1]));
    loop.exec();

    if (ended)
        std::printf("the render process ended\n");
    else if (loaded)
        std::printf("loaded \"%s\"\n", browser.view()->title().toUtf8().constData());
    else
        std::printf("the page did not load\n");
    return loaded && !ended ? 0 : 1;
}
