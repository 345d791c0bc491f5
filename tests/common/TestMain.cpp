// GoogleTest entry point with a watchdog: a test that hangs (a loop that never
// ends, a dialog that never closes) ends the process with a message instead of
// waiting for the CTest timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int seconds = 300;
    if (const char* env = std::getenv("QDR_WATCHDOG_SECONDS"))
        seconds = std::max(1, std::atoi(env) - 5);
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "watchdog: test still running after %d s, aborting\n", seconds);
        std::fflush(stderr);
        std::_Exit(3);
    }).detach();
    return RUN_ALL_TESTS();
}
