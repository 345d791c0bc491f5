/*
 * Turns progress messages into positions on a bar. Outside a run's scale, set-range and
 * set-position messages go straight to the bar's target. Between BeginRunScale and EndRunScale the
 * bar keeps the range 0 to kRunScale: each file gets an equal share, each stage an equal part of
 * its file's share, and a stage's own range is mapped into its part. The shown position only
 * rises. The scale state is guarded by m_scaleMutex, and SetProgressBar must come before any
 * message, since the target is used without a check.
 */
#include "pages/PageProgress.h"

#include <algorithm>

void PageProgress::SetProgressBar(QProgressBar* bar) {
    m_progressTarget = std::make_unique<platform::ProgressBarTarget>(bar);
}

void PageProgress::sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == WM_PROGRESS_SETRANGE)
        OnProgressSetRange(wParam, lParam);
    else if (message == WM_PROGRESS_SETPOS)
        OnProgressSetPos(wParam);
}

// The bar goes to 0 and takes the range; coalesced on its way to the bar. On
// a run's scale the range is only the stage's own.
void PageProgress::OnProgressSetRange(std::uintptr_t lowest, std::intptr_t highest) {
    {
        std::lock_guard lock(m_scaleMutex);
        if (m_bScaled) {
            // On a run's scale the range is only stored for mapping positions; the bar is neither
            // reset nor given a new range.
            m_lowest = static_cast<long long>(lowest);
            m_highest = static_cast<long long>(highest);
            return;
        }
    }
    m_progressTarget->sendMessage(WM_PROGRESS_SETRANGE, lowest, highest);
}

// Position 0 changes nothing.
void PageProgress::OnProgressSetPos(std::uintptr_t position) {
    {
        std::lock_guard lock(m_scaleMutex);
        if (m_bScaled) {
            // Position 0 is ignored, as is an empty or reversed stage range, which would otherwise
            // divide by zero below.
            if (position == 0 || m_highest <= m_lowest)
                return;
            const long long within =
                std::clamp<long long>(static_cast<long long>(position), m_lowest, m_highest) -
                m_lowest;
            const long long share = kRunScale / m_nFiles / m_nStages;
            // With a stage range of 0 to 200 and position 50, within is 50 and the bar moves to
            // the stage's start plus a quarter of its share; integer division rounds down.
            MoveOnScale(StageStart() + within * share / (m_highest - m_lowest));
            return;
        }
    }
    m_progressTarget->sendMessage(WM_PROGRESS_SETPOS, position, 0);
}

void PageProgress::BeginRunScale(int files) {
    std::lock_guard lock(m_scaleMutex);
    m_bScaled = true;
    // At least one file, so the shares below never divide by zero.
    m_nFiles = std::max(1, files);
    m_nFile = 0;
    m_nStage = 0;
    m_nStages = 1;
    m_lowest = m_highest = 0;
    m_shown = 0;
    m_progressTarget->sendMessage(WM_PROGRESS_SETRANGE, 0, kRunScale);
}

void PageProgress::BeginFileScale(int index) {
    std::lock_guard lock(m_scaleMutex);
    if (!m_bScaled)
        return;
    // An index past the run's files is clamped to the last file.
    m_nFile = std::clamp(index, 0, m_nFiles - 1);
    m_nStage = 0;
    m_nStages = 1;
    m_lowest = m_highest = 0;
    MoveOnScale(StageStart());
}

void PageProgress::BeginStageScale(int stage, int stages) {
    std::lock_guard lock(m_scaleMutex);
    if (!m_bScaled)
        return;
    m_nStages = std::max(1, stages);
    m_nStage = std::clamp(stage, 0, m_nStages - 1);
    m_lowest = m_highest = 0;
    MoveOnScale(StageStart());
}

void PageProgress::EndRunScale(bool full) {
    std::lock_guard lock(m_scaleMutex);
    // When full, the bar jumps to the end; otherwise it stays where it is.
    if (m_bScaled && full)
        MoveOnScale(kRunScale);
    // After this, messages reach the bar directly again.
    m_bScaled = false;
}

// The caller holds m_scaleMutex.
void PageProgress::MoveOnScale(long long position) {
    // A position at or below the shown one is dropped, so a new stage that starts lower never
    // moves the bar back.
    if (position <= m_shown)
        return;
    m_shown = std::min<long long>(position, kRunScale);
    m_progressTarget->sendMessage(WM_PROGRESS_SETPOS, static_cast<std::uintptr_t>(m_shown), 0);
}

// The caller holds m_scaleMutex.
long long PageProgress::StageStart() const {
    // With 4 files and 2 stages, file 2 stage 1 starts at 2/4 of kRunScale plus half of a quarter,
    // that is 5/8, rounded down by integer division.
    const long long file = static_cast<long long>(kRunScale) * m_nFile / m_nFiles;
    const long long fileShare = static_cast<long long>(kRunScale) / m_nFiles;
    return file + fileShare * m_nStage / m_nStages;
}
