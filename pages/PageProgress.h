#pragma once
// The progress side of a page whose worker runs the salvage or the document
// engine: the page is the window that they send WM_PROGRESS_SETRANGE and
// WM_PROGRESS_SETPOS to, and the messages go on to the page's progress bar
// through a coalescing ProgressBarTarget. Any thread.
//
// Each stage of the salvage and the engine sends a range of its own, which
// puts a bar back to 0; the Advanced step's last range (the preparation's)
// sends no position at all, and its rebuild and packing none either, so a bar
// that followed the messages as they come stood at 0 for the most of every
// file. A save run therefore puts the bar on a scale of its own: the range is
// the whole run, every file takes an equal share of it, every stage of a file
// an equal share of the file's, and the messages move the bar only within the
// stage that sends them. On that scale the bar never goes back.

#include "platform/ProgressTarget.h"
#include "platform/qt/ProgressBarTarget.h"

#include <cstdint>
#include <memory>
#include <mutex>

class QProgressBar;

class PageProgress : public platform::ProgressTarget {
public:
    // Applies WM_PROGRESS_SETRANGE and WM_PROGRESS_SETPOS to the bar.
    void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Handlers.
    void OnProgressSetRange(std::uintptr_t lowest, std::intptr_t highest);
    void OnProgressSetPos(std::uintptr_t position);

    // The bar's range over a run.
    static constexpr int kRunScale = 10000;

protected:
    // The bar the messages go to; called once, in the page's constructor.
    void SetProgressBar(QProgressBar* bar);

    // A run over `files` files (at least 1 counts): the bar takes the range
    // 0 ... kRunScale at 0, and the messages move it on the run's scale until
    // EndRunScale.
    void BeginRunScale(int files);
    // File `index` (from 0) begins: the bar stands at least at its share's start.
    void BeginFileScale(int index);
    // Stage `stage` of `stages` of the current file begins.
    void BeginStageScale(int stage, int stages);
    // The run has ended: the messages move the bar as they come again; with
    // `full` the bar stands at its end first.
    void EndRunScale(bool full);

    std::unique_ptr<platform::ProgressBarTarget> m_progressTarget;

private:
    // Moves the bar to `position` on the run's scale unless it stands further.
    void MoveOnScale(long long position);
    long long StageStart() const;

    std::mutex m_scaleMutex;
    bool m_bScaled = false;
    int m_nFiles = 1;
    int m_nFile = 0;
    int m_nStage = 0;
    int m_nStages = 1;
    long long m_lowest = 0; // the range the current stage's messages use
    long long m_highest = 0;
    long long m_shown = 0; // the furthest position sent on the scale
};
