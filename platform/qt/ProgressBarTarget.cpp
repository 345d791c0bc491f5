/*
 * Senders on any thread write the wanted range and position into a shared State under its mutex,
 * and at most one apply is queued at a time. apply runs on the user-interface thread: it takes the
 * dirty flags and values under the lock and sets the bar outside it. The lambdas hold the State by
 * shared pointer, so a queued update outlives the target.
 */
#include "platform/qt/ProgressBarTarget.h"

#include "platform/qt/UiThread.h"

#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>

namespace platform {

using Clock = std::chrono::steady_clock;

struct ProgressBarTarget::State {
    QPointer<QProgressBar> bar;
    std::chrono::milliseconds interval;

    std::mutex mutex;
    // What the messages ask for and has not reached the bar yet.
    bool rangeDirty = false;
    bool posDirty = false;
    long long lowest = 0;
    long long highest = 0;
    long long position = 0;
    bool updateQueued = false;
    Clock::time_point lastApply{};
    // This counts only the applies that changed something, which is what applyCount reports.
    unsigned long applies = 0;

    // User-interface thread only.
    void apply() {
        bool setRange = false, setPos = false;
        long long lo = 0, hi = 0, pos = 0;
        {
            std::lock_guard lock(mutex);
            // It is cleared before the values are read, so a message arriving after this lock
            // queues a fresh apply instead of being lost.
            updateQueued = false;
            lastApply = Clock::now();
            std::swap(setRange, rangeDirty);
            std::swap(setPos, posDirty);
            lo = lowest;
            hi = highest;
            pos = position;
            if (setRange || setPos)
                ++applies;
        }
        QProgressBar* target = bar.data();
        if (!target || !(setRange || setPos))
            return;
        // The bar counts in int; a range beyond it (a document over 2 GB) is
        // scaled down, positions with it.
        int shift = 0;
        // This finds the smallest shift that fits both ends: a highest of 3,000,000,000 needs
        // shift 1, giving 1,500,000,000, and positions use the same shift.
        while ((hi >> shift) > INT_MAX || (lo >> shift) < INT_MIN)
            ++shift;
        if (setRange)
            target->setRange(int(lo >> shift), int(hi >> shift));
        if (setPos) {
            const long long scaled = pos >> shift;
            // The value is clamped to the bar's current range, which setRange may just have
            // changed.
            target->setValue(
                int(std::clamp<long long>(scaled, target->minimum(), target->maximum())));
        }
    }
};

ProgressBarTarget::ProgressBarTarget(QProgressBar* bar, std::chrono::milliseconds interval)
    : m_state(std::make_shared<State>()) {
    m_state->bar = bar;
    m_state->interval = interval;
}

ProgressBarTarget::~ProgressBarTarget() = default;

void ProgressBarTarget::sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(m_state->mutex);
        if (message == WM_PROGRESS_SETRANGE) {
            m_state->lowest = static_cast<long long>(wParam);
            m_state->highest = static_cast<long long>(lParam);
            m_state->position = 0;
            m_state->rangeDirty = true;
            m_state->posDirty = true;
        } else if (message == WM_PROGRESS_SETPOS) {
            // A zero position is ignored and queues nothing.
            if (wParam == 0)
                return;
            m_state->position = static_cast<long long>(wParam);
            m_state->posDirty = true;
        } else {
            return;
        }
        // An apply that is already queued will pick up these values.
        if (m_state->updateQueued)
            return;
        m_state->updateQueued = true;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - m_state->lastApply);
        // For example, with a 33 ms interval and the last apply 10 ms ago, the delay is 23 ms; the
        // zero lastApply at start makes the first delay 0.
        delay = std::max(std::chrono::milliseconds(0), m_state->interval - since);
    }
    // Queued to the user-interface thread, which alone looks at the bar (it
    // may have gone meanwhile).
    std::shared_ptr<State> state = m_state;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, delay] {
            // With no bar there is nothing to own a timer, so apply runs at once and just clears
            // updateQueued.
            if (delay.count() == 0 || !state->bar)
                state->apply();
            else
                QTimer::singleShot(delay, state->bar.data(), [state] { state->apply(); });
        },
        Qt::QueuedConnection);
}

void ProgressBarTarget::flush() {
    std::shared_ptr<State> state = m_state;
    callOnUiThread([state] { state->apply(); });
}

unsigned long ProgressBarTarget::applyCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->applies;
}

} // namespace platform
