/*
 * Runs the poll-based loop against the real clock, with posted work, timers, another thread and a
 * socket. The tests queue callbacks first and then enter the loop through the fixture's bounded
 * run; the callbacks append to a shared list without a lock and one of them stops the loop. The
 * order of that list is what the tests compare.
 */
#include "Platform/PollRunLoop.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ovra::platform {
namespace {

// Real time, so every run has a watchdog that stops it.
class PollRunLoopTests : public ::testing::Test {
protected:
    PollRunLoop loop;
    std::vector<std::string> ran;
    bool watchdogFired = false;

    void runBounded() {
        // Five seconds is far beyond the delays used below, so the flag is set only when the
        // expected stop did not come.
        auto watchdog = loop.postAfter(5, [this] {
            watchdogFired = true;
            loop.stop();
        });
        loop.run();
        // Cancelled so that the watchdog does not stay queued in the loop after a normal stop.
        watchdog->cancel();
    }
};

TEST_F(PollRunLoopTests, WaitsForDeadlinesAndRunsThemInOrder) {
    const double start = loop.clock().monotonicTime();
    // The latest deadline is registered first and the immediate work last, so the expected order
    // can come only from the deadlines, not from the order of registration.
    loop.postAfter(0.03, [this] {
        ran.push_back("late");
        loop.stop();
    });
    loop.scheduleTimer(0.01, false, TimerModes::defaultOnly, [this] { ran.push_back("early"); });
    loop.post([this] { ran.push_back("posted"); });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "early", "late"}));
    EXPECT_GE(loop.clock().monotonicTime() - start, 0.03);
}

TEST_F(PollRunLoopTests, PostFromAnotherThreadWakesTheLoop) {
    std::thread other([this] {
        // The pause gives the loop time to be waiting already when the post arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.post([this] {
            ran.push_back("from thread");
            loop.stop();
        });
    });
    runBounded();
    other.join();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"from thread"}));
}

TEST_F(PollRunLoopTests, WatchedDescriptorWakesTheLoop) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    auto watch = loop.watch(pair[0], FdEvent::readable, [&] {
        char byte = 0;
        if (recv(pair[0], &byte, 1, 0) == 1) ran.push_back(std::string(1, byte));
        loop.stop();
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        send(pair[1], "x", 1, 0);
    });
    runBounded();
    // Joined before the descriptors are closed, since the writer still uses pair[1].
    writer.join();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"x"}));
    close(pair[0]);
    close(pair[1]);
}

TEST_F(PollRunLoopTests, DefaultModeTimerWaitsDuringEventTracking) {
    loop.setMode(RunLoopMode::eventTracking);
    loop.scheduleTimer(0.005, false, TimerModes::defaultOnly, [this] { ran.push_back("default"); });
    loop.scheduleTimer(0.01, false, TimerModes::common, [this] { ran.push_back("common"); });
    loop.postAfter(0.03, [this] {
        loop.setMode(RunLoopMode::defaultMode);
        // The stop is posted, not called here, so that the default timer, overdue since 5 ms, gets
        // its turn once the mode is back.
        loop.post([this] { loop.stop(); });
    });
    runBounded();
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "default"}));
}

}  // namespace
}  // namespace ovra::platform
