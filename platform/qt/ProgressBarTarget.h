#pragma once
// The progress target of a page: applies WM_PROGRESS_SETRANGE and
// WM_PROGRESS_SETPOS to the page's progress bar.
//
// The salvage and the engine send a message every few hundred bytes; a
// repaint for each would cost more than the work. So sendMessage only records
// the bar's new state (a lock and a clock read) and at most one update at a
// time is queued to the user-interface thread, no sooner than `interval` after
// the last one: the bar repaints about 30 times a second at most, and always
// ends where the last message puts it. Nothing here blocks the sender.
//
// Messages as the bar sees them: SETRANGE(lowest, highest) puts the bar at 0
// (clamped into the range) and sets the range; SETPOS(position) moves it there
// unless the position is 0. Positions outside the range are clamped into it.

#include "platform/ProgressTarget.h"

#include <chrono>
#include <memory>

class QProgressBar;

namespace platform {

class ProgressBarTarget final : public ProgressTarget {
public:
    explicit ProgressBarTarget(QProgressBar* bar,
                               std::chrono::milliseconds interval = std::chrono::milliseconds(33));
    ~ProgressBarTarget() override;
    ProgressBarTarget(const ProgressBarTarget&) = delete;
    ProgressBarTarget& operator=(const ProgressBarTarget&) = delete;

    // Any thread.
    void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Applies what the messages so far have left unapplied, at once, and
    // returns when the bar shows it. Any thread. A page calls it before it
    // changes the bar itself, so that no late update overrides its change.
    void flush();

    // Number of times the bar was actually changed (for tests and benchmarks).
    unsigned long applyCount() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
