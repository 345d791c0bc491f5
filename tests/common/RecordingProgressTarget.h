#pragma once
// A progress target that records every message, for checking exact sequences.

#include "platform/ProgressTarget.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace testutil {

struct ProgressMessage {
    unsigned message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const ProgressMessage&) const = default;
};

class RecordingProgressTarget : public platform::ProgressTarget {
public:
    void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        messages.push_back({message, wParam, lParam});
        if (onMessage)
            onMessage(messages.back());
    }
    std::vector<ProgressMessage> messages;
    // Called after each message is recorded (a test may clear the running flag here).
    std::function<void(const ProgressMessage&)> onMessage;
};

} // namespace testutil
