#include "pages/PageWorker.h"

#include "platform/qt/UiThread.h"

#include <QCoreApplication>

PageWorker::~PageWorker() {
    waitForEnd();
    if (m_thread.joinable())
        m_thread.join();
}

bool PageWorker::start(std::function<void()> body) {
    if (m_alive)
        return false;
    joinFinished();
    m_alive = true;
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            body();
            // Posted first: once the flag is down the page may go, and the
            // worker touches nothing of it after that.
            QMetaObject::invokeMethod(
                m_page, [this] { joinFinished(); }, Qt::QueuedConnection);
            m_alive = false;
        });
    } catch (...) {
        m_alive = false; // no thread could be had
        return false;
    }
    return true;
}

void PageWorker::waitForEnd() {
    while (m_alive && platform::onUiThread() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void PageWorker::stopAndWait(std::atomic<int>& running) {
    if (!m_alive)
        return;
    running = 0;
    waitForEnd();
}

// A worker that has said it is done needs nothing of this thread any more, so
// the join cannot wait for long.
void PageWorker::joinFinished() {
    if (!m_alive && m_thread.joinable())
        m_thread.join();
}
