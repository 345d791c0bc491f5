#pragma once
// The worker thread of a page, one at a time. The worker changes controls and
// asks questions through blocking calls onto the user-interface thread, so
// that thread never waits for a running worker: the page refuses what could
// take it away while alive() holds, the worker says it is done as its last
// act, and the page joins it only then (a queued call, or the next start).

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

class PageWorker {
public:
    // `page` receives the queued join; the worker is a member of that page.
    explicit PageWorker(QObject* page) : m_page(page) {}
    // Joins the last worker; waitForEnd must have run if it may be alive.
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Runs `body` on a new thread unless a worker is alive. False when
    // nothing was started.
    bool start(std::function<void()> body);
    // True from start until the worker has ended.
    bool alive() const { return m_alive.load(); }
    // For a page that goes while its worker runs, after it has asked the
    // worker to stop: runs the event loop until the worker has ended, since
    // the worker may be waiting for this thread.
    void waitForEnd();
    // The same for a page's destructor: when a worker is alive, lowers
    // `running` (the flag that the worker polls) and waits for its end.
    void stopAndWait(std::atomic<int>& running);

private:
    void joinFinished();

    QObject* m_page;
    std::thread m_thread;
    std::atomic<bool> m_alive{false};
};
