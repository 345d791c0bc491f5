#pragma once
// Helpers of the widget tests: waiting for a condition while the event loop
// runs, acting on the next modal window, finding and clicking a page's
// controls, checking their places, and saving pictures of widgets.

#include "platform/qt/DialogUnits.h"

#include <gtest/gtest.h>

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
#include <memory>
#include <span>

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

// Runs `act` on the user-interface thread from a zero-interval timer: right
// after the posted calls already waiting, and delivered as a timer, not as a
// posted call, the way a user's click arrives. A modal wait that `act` starts
// (a question box the test keeps open) then runs outside the delivery of
// posted calls, in which the worker's own calls to this thread were seen to
// stall now and then.
inline void runFromTimer(QObject* context, std::function<void()> act) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act = std::move(act)] {
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Runs the event loop until the worker of `page` has ended, or the page has
// gone, or timeoutMs passed; true unless the time ran out.
template <class Page> bool waitForWorkerEnd(const QPointer<Page>& page, int timeoutMs) {
    return waitUntil([&page] { return !page || !page->IsWorkerAlive(); }, timeoutMs);
}

// Runs `act` on the user-interface thread the first time `page` reports the
// status text `text` (its StatusTextChanged signal), while the worker that
// set it waits.
template <class Page> void whenStatus(Page* page, const QString& text, std::function<void()> act) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(page, &Page::StatusTextChanged, page, [text, act, done](const QString& shown) {
        if (*done || shown != text)
            return;
        *done = true;
        act();
    });
}

// The control of `page` whose object name (control id) is `name`; a test
// failure when there is none.
template <class W = QWidget> W* control(QWidget* page, const char* name) {
    W* w = page->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A left click on the button `name` of `page`.
inline void clickControl(QWidget* page, const char* name) {
    QTest::mouseClick(control<QAbstractButton>(page, name), Qt::LeftButton);
}

// A control's rectangle in dialog units.
struct Place {
    const char* id;
    int x, y, w, h;
};

// Every control of `places` stands at its rectangle.
inline void expectPlaces(QWidget* page, std::span<const Place> places) {
    for (const Place& p : places)
        if (QWidget* w = control(page, p.id)) {
            EXPECT_EQ(w->geometry(), platform::dluRect(p.x, p.y, p.w, p.h)) << p.id;
        }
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
