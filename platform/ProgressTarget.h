#pragma once
// The receiver of progress messages from the salvage and the document engine.
// A sender holds a pointer to a target (null: nothing is sent) and calls
// sendMessage synchronously from its own thread.

#include <cstdint>

inline constexpr unsigned WM_USER = 0x0400;
// wParam: lowest position, lParam: highest position. The bar restarts at 0.
inline constexpr unsigned WM_PROGRESS_SETRANGE = WM_USER + 151;
// wParam: position. The bar moves there unless the position is 0.
inline constexpr unsigned WM_PROGRESS_SETPOS = WM_USER + 152;

namespace platform {

class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

} // namespace platform
