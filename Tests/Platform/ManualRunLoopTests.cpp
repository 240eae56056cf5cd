/*
 * Drives a run loop whose time moves only when a test calls advance, which stops at each deadline
 * on the way. runUntilIdle runs what is due now and leaves the time alone. Handlers note their
 * names or the clock's reading, and the tests compare these with the expected order and times.
 * Timers, delayed work, cancellation, run loop modes and watched descriptors are covered.
 */
#include "Platform/ManualRunLoop.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ovra::platform {
namespace {

class ManualRunLoopTests : public ::testing::Test {
protected:
    ManualRunLoop loop;
    std::vector<std::string> ran;

    // The closure keeps its own copy of the name but only a pointer to the fixture, which outlives
    // the test body.
    std::function<void()> record(std::string name) {
        return [this, name] { ran.push_back(name); };
    }
};

TEST_F(ManualRunLoopTests, PostedWorkRunsOnALaterTurnInPostingOrder) {
    loop.post([this] {
        ran.push_back("a");
        loop.post(record("c"));
    });
    loop.post(record("b"));
    EXPECT_TRUE(ran.empty());
    // The third item was posted by the first, so it queues behind "b" yet still runs within this
    // call.
    EXPECT_EQ(loop.runUntilIdle(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ManualRunLoopTests, DelayedWorkRunsInDeadlineOrderWithTiesInSchedulingOrder) {
    loop.postAfter(2.0, record("late"));
    loop.postAfter(1.0, record("tie-first"));
    // Timers and delayed work share one order, so this tie at 1.0 goes by the time of scheduling
    // and not by kind.
    loop.scheduleTimer(1.0, false, TimerModes::defaultOnly, record("tie-second"));
    loop.postAfter(0.5, record("early"));
    loop.post(record("posted"));

    loop.advance(0.4);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted"}));
    const double start = loop.clock().monotonicTime() - 0.4;
    loop.advance(5);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "early", "tie-first", "tie-second", "late"}));
    // The clock ends at 0.4 + 5 = 5.4, the full span asked for, not at 2.0 where the last item
    // ran.
    EXPECT_DOUBLE_EQ(loop.clock().monotonicTime(), start + 5.4);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTests, AdvanceRunsEachItemAtItsOwnDeadline) {
    std::vector<double> times;
    const double start = loop.clock().monotonicTime();
    for (double delay : {0.3, 0.1, 0.2}) {
        loop.postAfter(delay, [&] { times.push_back(loop.clock().monotonicTime() - start); });
    }
    // Work scheduled by work that ran mid-advance is still run within the same advance.
    loop.postAfter(0.25, [&] {
        // The delay counts from the moment the outer work runs: 0.25 + 0.5 = 0.75, still within
        // the advance to 1.0.
        loop.postAfter(0.5, [&] { times.push_back(loop.clock().monotonicTime() - start); });
    });
    loop.advance(1.0);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_NEAR(times[0], 0.1, 1e-9);
    EXPECT_NEAR(times[1], 0.2, 1e-9);
    EXPECT_NEAR(times[2], 0.3, 1e-9);
    EXPECT_NEAR(times[3], 0.75, 1e-9);
}

TEST_F(ManualRunLoopTests, CancellationBeforeAndFromInsideWork) {
    auto cancelled = loop.postAfter(1.0, record("cancelled"));
    std::shared_ptr<Cancellable> self;
    // The handler captures the handle by reference, since it is assigned only when scheduleTimer
    // returns; the loop has not turned by then.
    self = loop.scheduleTimer(1.0, true, TimerModes::common, [&] {
        ran.push_back("tick");
        self->cancel();
        self->cancel();  // idempotent
    });
    std::shared_ptr<Cancellable> second = loop.postAfter(1.0, record("second"));
    // A handler that cancels work due in the same turn keeps it from running.
    loop.postAfter(0.5, [&] { second->cancel(); });
    cancelled->cancel();
    EXPECT_TRUE(cancelled->isCancelled());
    // Left are the repeating timer, "second" and the item that will cancel it; a cancelled item
    // leaves the count at once.
    EXPECT_EQ(loop.pendingCount(), 3u);

    loop.advance(5);
    // One tick in five seconds: a repeating timer that cancels itself is not scheduled again.
    EXPECT_EQ(ran, (std::vector<std::string>{"tick"}));
    EXPECT_TRUE(self->isCancelled());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(ManualRunLoopTests, FinishedWorkReleasesWhatItCaptured) {
    auto owner = std::make_shared<int>(1);
    // Both handles stay alive to the end, so the captures must be released by finishing or
    // cancelling the work, not by dropping the handle.
    auto item = loop.postAfter(0.1, [owner] {});
    auto timer = loop.scheduleTimer(0.1, true, TimerModes::common, [owner] {});
    loop.advance(0.2);
    timer->cancel();
    loop.runUntilIdle();
    EXPECT_EQ(owner.use_count(), 1);
}

TEST_F(ManualRunLoopTests, DefaultModeTimersWaitDuringEventTracking) {
    loop.scheduleTimer(1.0, false, TimerModes::defaultOnly, record("default"));
    loop.scheduleTimer(1.0, false, TimerModes::common, record("common"));
    loop.postAfter(1.0, record("delayed"));
    loop.setMode(RunLoopMode::eventTracking);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::eventTracking);

    loop.advance(3);
    // The default-only timer is two seconds overdue but only held back, and runs on the first turn
    // after the mode returns, without the clock moving.
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "delayed"}));
    loop.setMode(RunLoopMode::defaultMode);
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "delayed", "default"}));
}

TEST_F(ManualRunLoopTests, RepeatingTimerKeepsItsPeriodAndDoesNotCatchUp) {
    const double start = loop.clock().monotonicTime();
    std::vector<double> fires;
    auto timer = loop.scheduleTimer(1.0, true, TimerModes::defaultOnly,
                                    [&] { fires.push_back(loop.clock().monotonicTime() - start); });
    // Fires at 1, 2 and 3; the next is due at 4.
    loop.advance(3.5);
    ASSERT_EQ(fires.size(), 3u);
    EXPECT_NEAR(fires[2], 3.0, 1e-9);

    // Held back by tracking for 3.2 s: fires once on return, then on its old schedule.
    loop.setMode(RunLoopMode::eventTracking);
    // The time goes from 3.5 to 6.7, past the deadlines at 4, 5 and 6, which together give one
    // late call.
    loop.advance(3.2);
    EXPECT_EQ(fires.size(), 3u);
    loop.setMode(RunLoopMode::defaultMode);
    loop.runUntilIdle();
    ASSERT_EQ(fires.size(), 4u);
    EXPECT_NEAR(fires[3], 6.7, 1e-9);
    // This reaches 7.2. The next call comes at 7.0, on the whole-second schedule, not at 7.7, one
    // period after the late one.
    loop.advance(0.5);
    ASSERT_EQ(fires.size(), 5u);
    EXPECT_NEAR(fires[4], 7.0, 1e-9);
    timer->cancel();
    loop.advance(10);
    EXPECT_EQ(fires.size(), 5u);
}

TEST_F(ManualRunLoopTests, NonsenseIntervalsAreTamed) {
    int zeroTicks = 0;
    loop.scheduleTimer(0, true, TimerModes::common, [&] { ++zeroTicks; });
    loop.postAfter(-5, record("negative"));
    loop.postAfter(std::nan(""), record("nan"));
    // Work with an infinite delay stays pending and does not run.
    loop.postAfter(std::numeric_limits<double>::infinity(), record("never"));
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "nan"}));
    EXPECT_LE(zeroTicks, 1);
    loop.advance(0.01);
    // About 100 ticks in 0.01 seconds means the zero interval was raised to roughly 0.0001, which
    // lets runUntilIdle and advance come to an end.
    EXPECT_NEAR(zeroTicks, 100, 2);
    EXPECT_EQ(loop.pendingCount(), 2u);
}

TEST_F(ManualRunLoopTests, WatchCallsTheHandlerWhileTheDescriptorIsReady) {
    int pair[2];
    // Datagram sockets keep message borders, so "one" and "two" arrive as two reads. Non-blocking
    // mode lets recv fail at once if nothing is queued.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    std::vector<std::string> received;
    auto watch = loop.watch(pair[0], FdEvent::readable, [&] {
        char buffer[64];
        // One datagram a call: the loop keeps calling while more are queued.
        const ssize_t length = recv(pair[0], buffer, sizeof buffer, 0);
        if (length > 0) received.emplace_back(buffer, static_cast<std::size_t>(length));
    });
    int writableCalls = 0;
    auto writable = loop.watch(pair[1], FdEvent::writable, [&] { ++writableCalls; });

    // An idle socket has room to send and stays writable, so this call must return although the
    // descriptor is still ready.
    loop.runUntilIdle();
    EXPECT_GT(writableCalls, 0);
    EXPECT_TRUE(received.empty());
    writable->cancel();
    // With the writable watch cancelled and nothing to read, no handler is left to call.
    EXPECT_EQ(loop.runUntilIdle(), 0u);

    ASSERT_EQ(send(pair[1], "one", 3, 0), 3);
    ASSERT_EQ(send(pair[1], "two", 3, 0), 3);
    loop.runUntilIdle();
    EXPECT_EQ(received, (std::vector<std::string>{"one", "two"}));

    watch->cancel();
    ASSERT_EQ(send(pair[1], "three", 5, 0), 5);
    loop.runUntilIdle();
    // "three" stays unread in the socket, because the cancelled watch is no longer called.
    EXPECT_EQ(received.size(), 2u);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(ManualRunLoopTests, AHandlerThatNeverDrainsItsDescriptorDoesNotHangTheLoop) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(send(pair[1], "x", 1, 0), 1);
    int calls = 0;
    // Nothing reads the datagram, so the descriptor stays ready; the loop may call again, but only
    // a limited number of times.
    auto watch = loop.watch(pair[0], FdEvent::readable, [&] { ++calls; });
    loop.runUntilIdle();
    EXPECT_GT(calls, 1);
    close(pair[0]);
    // A closed descriptor is never ready.
    calls = 0;
    // The watch was not cancelled before its descriptor was closed, so the loop still has it and
    // must pass over it.
    loop.runUntilIdle();
    EXPECT_EQ(calls, 0);
    close(pair[1]);
}

}  // namespace
}  // namespace ovra::platform
