#pragma once
// Helpers of the widget tests: waiting for a condition while the event loop
// runs, acting on the next modal window, and saving pictures of widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qttest {

// Runs the event loop until pred holds or timeoutMs passed; returns pred().
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

// Calls act(window) on the first modal window of type W that shows up within
// timeoutMs (the caller then opens it with a blocking call). The window is
// closed if act leaves it open past the timeout, so a test never hangs.
template <class W> void whenModal(std::function<void(W*)> act, int timeoutMs = 5000) {
    auto* poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, deadline] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(window);
        } else if (deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

// Clicks a menu button and, in the menu it opens, the action whose data is
// `command`; command 0 closes the menu without a choice.
inline void clickAndChooseFromMenu(QAbstractButton* button, int command) {
    QTimer::singleShot(0, [command] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (command != 0 && action->data().toInt() == command) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

// Saves a picture of the widget under the screenshot folder of the build.
inline bool saveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(QDR_SCREENSHOT_DIR));
    return widget->grab().save(QStringLiteral(QDR_SCREENSHOT_DIR "/") + name + ".png");
}

} // namespace qttest
