#pragma once
// Gives the keyboard back to the window that had it once a modal box or
// dialog has closed. A window manager does that by itself; without one (a
// bare X server, the headless platform) the keyboard is left with no window
// at all, and the page under the box takes no key until it is clicked:
// Up and Down no longer reach its list, Tab no longer moves.

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

// Made on the user-interface thread just before a box opens; its end
// activates again `window` (by default the window that is active now), if it
// is still shown.
class KeepActiveWindow {
public:
    explicit KeepActiveWindow(QWidget* window = QApplication::activeWindow())
        : m_window(window ? window->window() : nullptr) {}
    ~KeepActiveWindow() {
        if (m_window && m_window->isVisible() && QApplication::activeWindow() != m_window)
            m_window->activateWindow();
    }
    KeepActiveWindow(const KeepActiveWindow&) = delete;
    KeepActiveWindow& operator=(const KeepActiveWindow&) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace platform
