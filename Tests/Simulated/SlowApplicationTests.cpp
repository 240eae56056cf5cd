/*
 * Checks accessibility calls to an application that answers late or not at all. In the fixture's
 * tests time is simulated: each wait is recorded in waits, so durations can be compared exactly. A
 * delay within the messaging timeout is waited out and the call succeeds; a hang or a longer delay
 * costs just the timeout and gives cannotComplete. The last test measures real time on two threads
 * instead, to show that one application's hang does not hold up another.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXCopyOptions;
using platform::AXError;
using platform::AXValue;

class SlowApplicationTests : public DesktopTests {};

TEST_F(SlowApplicationTests, ASlowApplicationAnswersAfterItsDelay) {
    const auto window = addWindow("Slow", Rect(0, 30, 400, 300));
    desktop.setResponseDelay(application, 0.3);
    const double start = clock->monotonicTime();

    const auto reply = element(window).copyAttributeValue("AXTitle");
    EXPECT_EQ(reply.value, AXValue::text("Slow"));
    EXPECT_NEAR(clock->monotonicTime() - start, 0.3, 1e-9);
    // One combined read is one call, so one delay.
    element(window).copyMultipleAttributeValues({"AXTitle", "AXSize"}, AXCopyOptions::none);
    // One entry for the single read and one for the combined read of two attributes; a delay per
    // attribute would give three.
    EXPECT_EQ(waits, (std::vector<double>{0.3, 0.3}));
}

TEST_F(SlowApplicationTests, AHungApplicationFailsEveryCallAfterTheMessagingTimeout) {
    const auto window = addWindow("Hung", Rect(0, 30, 400, 300));
    desktop.setHung(application, true);
    EXPECT_DOUBLE_EQ(accessibility->messagingTimeout(), 0.5);

    EXPECT_EQ(element(window).copyAttributeValue("AXTitle").error, AXError::cannotComplete);
    EXPECT_EQ(element(window).copyMultipleAttributeValues({"AXTitle"}, AXCopyOptions::none).error,
              AXError::cannotComplete);
    EXPECT_EQ(element(window).setAttributeValue("AXPosition", AXValue::point({5, 40})), AXError::cannotComplete);
    EXPECT_EQ(element(window).performAction("AXRaise"), AXError::cannotComplete);
    EXPECT_EQ(element(window).isAttributeSettable("AXSize").error, AXError::cannotComplete);
    // Five calls, each waiting out the 0.5 s timeout once, with no retry.
    EXPECT_EQ(waits, (std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5}));
    // Read from the desktop itself, not through accessibility: the failed write to (5, 40) left
    // the window where it was.
    EXPECT_EQ(desktop.window(window)->frame.origin, (Point{0, 30}));

    // A shorter timeout gives up sooner; so does a merely slow application beyond it.
    accessibility->setMessagingTimeout(0.2);
    // Drops the five earlier waits, so that the list below holds only the two calls that follow.
    waits.clear();
    element(window).copyAttributeValue("AXTitle");
    desktop.setHung(application, false);
    desktop.setResponseDelay(application, 0.25);
    EXPECT_EQ(element(window).copyAttributeValue("AXTitle").error, AXError::cannotComplete);
    // The second wait is 0.2 and not 0.25: the caller stops at the timeout, not when the answer
    // would have come.
    EXPECT_EQ(waits, (std::vector<double>{0.2, 0.2}));

    desktop.setResponseDelay(application, 0);
    EXPECT_EQ(element(window).copyAttributeValue("AXTitle").value, AXValue::text("Hung"));
}

// Real threads and real (short) delays: a hung application holds no lock while it hangs, so
// another application answers at once while it hangs on a worker thread.
TEST(SlowApplicationThreadsTests, AHungApplicationDelaysOnlyItsOwnCallers) {
    platform::ManualRunLoop loop;
    Desktop desktop(loop);
    desktop.addDisplay({"Display", Rect(0, 0, 1440, 900), std::nullopt});
    const auto hung = desktop.launchApplication({"com.example.Hung", "Hung"});
    const auto healthy = desktop.launchApplication({"com.example.Healthy", "Healthy"});
    WindowSpec spec;
    spec.frame = Rect(0, 30, 400, 300);
    const auto hungWindow = desktop.windowElement(desktop.createWindow(hung, spec));
    const auto healthyWindow = desktop.windowElement(desktop.createWindow(healthy, spec));
    desktop.accessibility()->setMessagingTimeout(0.4);
    desktop.setHung(hung, true);

    using Clock = std::chrono::steady_clock;
    // Atomic because this thread polls it while the worker sets it. hungResult can be a plain
    // variable, as it is read only after the join.
    std::atomic<bool> started{false};
    AXError hungResult = AXError::success;
    const auto begin = Clock::now();
    std::thread worker([&] {
        started = true;
        hungResult = hungWindow.copyAttributeValue("AXPosition").error;
    });
    while (!started) std::this_thread::yield();
    // started is set just before the call, so this pause gives the worker time to get into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const auto healthyBegin = Clock::now();
    const auto answer = healthyWindow.setAttributeValue("AXPosition", AXValue::point({50, 60}));
    const auto healthyTook = Clock::now() - healthyBegin;
    worker.join();
    const auto hungTook = Clock::now() - begin;

    EXPECT_EQ(answer, AXError::success);
    // If the healthy call had to wait for the hung one, it would take about 380 ms, the 400 ms
    // timeout less the 20 ms pause. The limit of 200 ms tells the two cases apart.
    EXPECT_LT(healthyTook, std::chrono::milliseconds(200));
    EXPECT_EQ(hungResult, AXError::cannotComplete);
    EXPECT_GE(hungTook, std::chrono::milliseconds(400));
    loop.runUntilIdle();
}

}  // namespace
}  // namespace ovra::sim::testing
