/*
 * Checks with real threads and real time that a hung application holds up its own worker and
 * neither the calling thread nor other applications. Tests queue work for a hung and a healthy
 * application, then measure how long calls such as waitUntilSent, remove or the destructor block.
 * The time limits are chosen between the quick outcome and the messaging timeout, so changing a
 * timeout or a sleep means checking the limits that depend on it. Handlers of reads still run on
 * the main loop, which the test turns by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <memory>

#include "Ovra/Accessibility/ApplicationRequestQueues.hpp"
#include "Platform/Clock.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {
namespace {

using namespace std::chrono_literals;

sim::WindowSpec windowSpec(std::optional<std::string> title, Rect frame) {
    sim::WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    return spec;
}

// Uses the steady clock, which does not jump when the system time is set.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Real worker threads against a simulated desktop whose applications really take their time.
// A hung application answers nothing until the messaging timeout, here 1 s.
struct ThreadedQueuesTests : ::testing::Test {
    // Members are destroyed in reverse order, so the queues go before the desktop and the main
    // loop they work with.
    platform::ManualRunLoop mainLoop;
    sim::Desktop desktop{mainLoop};
    std::shared_ptr<platform::Accessibility> accessibility = desktop.accessibility();
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    std::int32_t hung = desktop.launchApplication({"com.example.hung", "Hung", platform::ActivationPolicy::regular});
    std::int32_t healthy =
        desktop.launchApplication({"com.example.healthy", "Healthy", platform::ActivationPolicy::regular});
    std::uint32_t hungWindowNumber = desktop.createWindow(hung, windowSpec(std::nullopt, Rect(0, 0, 400, 300)));
    AccessibilityElement hungWindow{desktop.windowElement(hungWindowNumber)};
    ApplicationRequestQueues queues{mainLoop, platform::SystemClock::shared()};

    // The application is hung only after it was launched and its window created, so the setup
    // itself does not have to wait for it.
    void SetUp() override {
        accessibility->setMessagingTimeout(1.0);
        desktop.setHung(hung, true);
    }
    // Jobs may still use the fixture's members, such as hungWindow. Waiting up to 5 s lets them
    // finish before those members are destroyed.
    void TearDown() override { queues.waitUntilSent(5); }
};

TEST_F(ThreadedQueuesTests, AHungApplicationDelaysOnlyItsOwnQueue) {
    const auto start = std::chrono::steady_clock::now();
    // This write occupies the worker until the timeout, and the title request behind it has to
    // wait as well.
    queues[hung].setFrame(Rect(50, 50, 400, 300), hungWindow, FrameChange::move);
    queues[hung].send([this] { hungWindow.title(); });
    std::promise<void> healthyDone;
    queues[healthy].send([&] { healthyDone.set_value(); });
    EXPECT_LT(secondsSince(start), 0.2);  // the main thread never waits for an application

    EXPECT_EQ(healthyDone.get_future().wait_for(500ms), std::future_status::ready);
    // Past the 0.25 s threshold with room to spare on a loaded machine, and still inside the
    // hung request, which lasts the 1 s timeout.
    std::this_thread::sleep_for(550ms);
    // No request of the hung application has finished yet, so this answer comes from the time its
    // running request has taken so far.
    EXPECT_TRUE(queues[hung].isSlow());
    EXPECT_FALSE(queues[healthy].isSlow());
}

TEST_F(ThreadedQueuesTests, ReadsOnWorkerThreadsAnswerOnTheMainLoop) {
    const AccessibilityElement window{desktop.windowElement(desktop.createWindow(healthy, windowSpec("Inbox", Rect(0, 0, 400, 300))))};
    std::optional<std::string> title;
    // The window is captured by value because the read runs on a worker. The title is written by
    // the handler on the main loop, hence on this thread, and needs no lock.
    queues[healthy].read([window] { return window.title(); }, [&](std::optional<std::string> value) { title = value; });
    queues.waitUntilSent(2);
    // Waiting covers the work on the worker, not the handler, which stays queued until the main
    // loop is run.
    EXPECT_EQ(title, std::nullopt);
    mainLoop.runUntilIdle();
    EXPECT_EQ(title, "Inbox");
}

TEST_F(ThreadedQueuesTests, WaitUntilSentReturnsAtOnceWithoutQueues) {
    ApplicationRequestQueues none{mainLoop, platform::SystemClock::shared()};
    const auto start = std::chrono::steady_clock::now();
    none.waitUntilSent(2);
    EXPECT_LT(secondsSince(start), 0.1);
}

TEST_F(ThreadedQueuesTests, WaitUntilSentGivesUpAfterItsTimeoutOnAHungApplication) {
    queues[healthy].send([] {});
    queues[hung].setFrame(Rect(50, 50, 400, 300), hungWindow, FrameChange::move);
    const auto start = std::chrono::steady_clock::now();
    // The healthy queue is done quickly, so the full 0.2 s is spent on the hung one, whose write
    // lasts about 1 s.
    queues.waitUntilSent(0.2);
    const double waited = secondsSince(start);
    EXPECT_GE(waited, 0.2);
    EXPECT_LT(waited, 0.9);  // well before the hung write ends
}

TEST_F(ThreadedQueuesTests, WaitUntilSentWaitsForEverythingQueuedBefore) {
    desktop.setHung(hung, false);
    // Set before the write is queued, since the worker may start it at once.
    desktop.setResponseDelay(hung, 0.1);
    queues[hung].setFrame(Rect(50, 50, 400, 300), hungWindow, FrameChange::moveAndResize);
    const auto start = std::chrono::steady_clock::now();
    queues.waitUntilSent(2);
    // The worker may begin before the start time is taken, so the limit is a little less than the
    // full 0.3 s.
    EXPECT_GE(secondsSince(start), 0.25);  // three writes of 0.1 s
    EXPECT_EQ(desktop.window(hungWindowNumber)->frame, Rect(50, 50, 400, 300));
}

TEST_F(ThreadedQueuesTests, DroppingAHungApplicationsQueueDoesNotWaitForIt) {
    queues[hung].setFrame(Rect(50, 50, 400, 300), hungWindow, FrameChange::move);
    std::this_thread::sleep_for(50ms);  // the write is under way
    const auto start = std::chrono::steady_clock::now();
    // The write still has most of its 1 s to go, so returning within 0.2 s means that removal does
    // not wait for the worker.
    queues.remove(hung);
    queues[healthy].send([] {});  // later calls do not wait for the dropped queue either
    EXPECT_LT(secondsSince(start), 0.2);
    EXPECT_FALSE(queues.contains(hung));
}

TEST_F(ThreadedQueuesTests, DestroyingTheQueuesDropsTheBacklogOfAHungApplication) {
    // Shorter than in the other tests, so that the write under way surely ends within the sleeps
    // below: 0.05 s and 0.6 s against 0.3 s.
    accessibility->setMessagingTimeout(0.3);
    auto doomed = std::make_unique<ApplicationRequestQueues>(mainLoop, platform::SystemClock::shared());
    std::vector<AccessibilityElement> windows{hungWindow};
    for (int index = 0; index < 3; ++index) {
        // Frames for one window would merge into a single job. Four different windows give four
        // writes, which would take 1.2 s if they were all sent.
        windows.push_back({desktop.windowElement(desktop.createWindow(hung, windowSpec(std::nullopt, Rect(0, 0, 400, 300))))});
    }
    for (const auto& window : windows) (*doomed)[hung].setFrame(Rect(50, 50, 400, 300), window, FrameChange::move);
    std::this_thread::sleep_for(50ms);  // the first write is under way
    // The first write has already been recorded by now. Clearing leaves a record in which any
    // request from the hung application must come from the backlog.
    desktop.clearRequests();
    const auto start = std::chrono::steady_clock::now();
    doomed.reset();
    // The first write alone has about 0.25 s left, so the destructor may not wait even for that
    // one.
    EXPECT_LT(secondsSince(start), 0.2);  // not one timeout per queued write
    std::this_thread::sleep_for(600ms);  // long past the write under way
    std::size_t reachedTheApplication = 0;
    for (const auto& request : desktop.requests()) {
        if (request.processIdentifier == hung) ++reachedTheApplication;
    }
    EXPECT_EQ(reachedTheApplication, 0u);
}

}  // namespace
}  // namespace ovra
