// The progress target of the pages: what each message does to the bar, and
// the coalescing that keeps a flood of messages from a worker to a few
// repaints while the bar still ends where the last message put it.
#include "platform/qt/ProgressBarTarget.h"
#include "platform/qt/UiThread.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QProgressBar>

#include <atomic>
#include <climits>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Message {
    unsigned id;
    std::uintptr_t w;
    std::intptr_t l;
};

struct MessageCase {
    const char* name;
    std::vector<Message> messages;
    int minimum, maximum, value;
};
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ProgressMessages, LeaveTheBarWhereTheySay) {
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(40);
    platform::ProgressBarTarget target(&bar);
    for (const Message& m : GetParam().messages)
        target.sendMessage(m.id, m.w, m.l);
    target.flush();
    EXPECT_EQ(bar.minimum(), GetParam().minimum);
    EXPECT_EQ(bar.maximum(), GetParam().maximum);
    EXPECT_EQ(bar.value(), GetParam().value);
}

constexpr unsigned R = WM_PROGRESS_SETRANGE;
constexpr unsigned P = WM_PROGRESS_SETPOS;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressMessages,
    ::testing::Values(
        MessageCase{"RangeRestartsAtZero", {{R, 0, 1000}}, 0, 1000, 0},
        MessageCase{"PositionMoves", {{R, 0, 1000}, {P, 250, 0}, {P, 700, 0}}, 0, 1000, 700},
        MessageCase{"PositionZeroIsIgnored", {{P, 60, 0}, {P, 0, 0}}, 0, 100, 60},
        MessageCase{"RangeAfterPositions", {{P, 90, 0}, {R, 0, 500}}, 0, 500, 0},
        MessageCase{"ZeroClampedIntoARangeAboveIt", {{R, 10, 20}}, 10, 20, 10},
        MessageCase{"PositionBeyondTheRangeIsClamped", {{R, 0, 100}, {P, 5000, 0}}, 0, 100, 100},
        MessageCase{"HugeRangeIsScaled",
                    {{R, 0, std::intptr_t(1) << 33}, {P, std::uintptr_t(1) << 32, 0}},
                    0,
                    int((std::int64_t(1) << 33) >> 3),
                    int((std::int64_t(1) << 32) >> 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressBarTarget, AFloodFromAWorkerRepaintsRarelyAndEndsAtTheLastPosition) {
    QProgressBar bar;
    platform::ProgressBarTarget target(&bar);
    constexpr int kMessages = 400000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        target.sendMessage(WM_PROGRESS_SETRANGE, 0, kMessages);
        for (int i = 1; i <= kMessages; ++i)
            target.sendMessage(WM_PROGRESS_SETPOS, std::uintptr_t(i), 0);
        target.sendMessage(WM_PROGRESS_SETPOS, kMessages - 7, 0);
        done = true;
    });
    ASSERT_TRUE(qttest::waitUntil([&] { return done.load(); }, 20000));
    worker.join();
    // No flush: the queued update alone brings the bar to the last position.
    EXPECT_TRUE(qttest::waitUntil([&] { return bar.value() == kMessages - 7; }, 2000));
    EXPECT_EQ(bar.maximum(), kMessages);
    // At most one update per interval, and one more for the end.
    EXPECT_LT(target.applyCount(), 1000u);
}

TEST(ProgressBarTarget, AfterFlushNoLateUpdateOverridesThePagesOwnChange) {
    QProgressBar bar;
    platform::ProgressBarTarget target(&bar, 50ms);
    target.sendMessage(WM_PROGRESS_SETRANGE, 0, 1000);
    qttest::waitUntil([&] { return bar.maximum() == 1000; });
    // Within the interval: the update waits for its timer.
    target.sendMessage(WM_PROGRESS_SETPOS, 800, 0);
    target.flush();
    EXPECT_EQ(bar.value(), 800);
    bar.setValue(0); // the page resets the bar itself (an aborted run)
    QTest::qWait(120);
    EXPECT_EQ(bar.value(), 0);
}

TEST(ProgressBarTarget, FlushFromAWorkerWaitsUntilTheBarShowsIt) {
    QProgressBar bar;
    platform::ProgressBarTarget target(&bar, 1000ms);
    std::atomic<int> seen{-1};
    std::thread worker([&] {
        target.sendMessage(WM_PROGRESS_SETRANGE, 0, 10);
        target.sendMessage(WM_PROGRESS_SETPOS, 9, 0);
        target.flush();
        seen = platform::callOnUiThread([&] { return bar.value(); });
    });
    ASSERT_TRUE(qttest::waitUntil([&] { return seen.load() != -1; }));
    worker.join();
    EXPECT_EQ(seen.load(), 9);
}

TEST(ProgressBarTarget, MessagesAfterTheBarIsGoneAreHarmless) {
    auto bar = std::make_unique<QProgressBar>();
    platform::ProgressBarTarget target(bar.get());
    target.sendMessage(WM_PROGRESS_SETRANGE, 0, 10);
    bar.reset();
    target.sendMessage(WM_PROGRESS_SETPOS, 5, 0);
    target.flush();
    QTest::qWait(50);
    SUCCEED();
}

} // namespace
