#include "pages/PageProgress.h"

void PageProgress::SetProgressBar(QProgressBar* bar) {
    m_progressTarget = std::make_unique<platform::ProgressBarTarget>(bar);
}

void PageProgress::sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == WM_PROGRESS_SETRANGE)
        OnProgressSetRange(wParam, lParam);
    else if (message == WM_PROGRESS_SETPOS)
        OnProgressSetPos(wParam);
}

// The bar goes to 0 and takes the range; coalesced on its way to the bar.
void PageProgress::OnProgressSetRange(std::uintptr_t lowest, std::intptr_t highest) {
    m_progressTarget->sendMessage(WM_PROGRESS_SETRANGE, lowest, highest);
}

// Position 0 changes nothing.
void PageProgress::OnProgressSetPos(std::uintptr_t position) {
    m_progressTarget->sendMessage(WM_PROGRESS_SETPOS, position, 0);
}
