// GoogleTest entry point with a watchdog: a test that hangs (a loop that never
// ends, a dialog that never closes) ends the process with a message instead of
// waiting for the CTest timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The private test environment: HOME, TMPDIR and XDG_RUNTIME_DIR in the build
// tree, headless Qt, and the corpus of real packages unless the caller named one.
void setTestEnvironment() {
    const std::string home = QDR_TEST_HOME;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QDR_CORPUS_DIR", QDR_CORPUS_DEFAULT, 0);
}

} // namespace

int main(int argc, char** argv) {
    setTestEnvironment();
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
