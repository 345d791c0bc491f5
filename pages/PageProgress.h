#pragma once
// The progress side of a page whose worker runs the salvage or the document
// engine: the page is the window that they send WM_PROGRESS_SETRANGE and
// WM_PROGRESS_SETPOS to, and the messages go on to the page's progress bar
// through a coalescing ProgressBarTarget. Any thread.

#include "platform/ProgressTarget.h"
#include "platform/qt/ProgressBarTarget.h"

#include <cstdint>
#include <memory>

class QProgressBar;

class PageProgress : public platform::ProgressTarget {
public:
    // Applies WM_PROGRESS_SETRANGE and WM_PROGRESS_SETPOS to the bar.
    void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Handlers.
    void OnProgressSetRange(std::uintptr_t lowest, std::intptr_t highest);
    void OnProgressSetPos(std::uintptr_t position);

protected:
    // The bar the messages go to; called once, in the page's constructor.
    void SetProgressBar(QProgressBar* bar);

    std::unique_ptr<platform::ProgressBarTarget> m_progressTarget;
};
