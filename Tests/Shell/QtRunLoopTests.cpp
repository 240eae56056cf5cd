/*
 * Exercises QtRunLoop on a live Qt event loop: posted work, one-shot and repeating timers, watched
 * sockets, modes, stopping and destruction. A typical test queues its work first, lets the
 * handlers append to ran, and blocks in a run until one of them calls stop(). The order in ran and
 * the watchdog flag are then checked. Delays are a few milliseconds, so they must stay ordered
 * among themselves and far below the five seconds of the watchdog.
 */
#include "Ovra/Shell/QtRunLoop.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ovra {
namespace {

using platform::FdEvent;
using platform::RunLoopMode;
using platform::TimerModes;

// Real time on the real Qt event loop, so every run has a watchdog that stops it.
class QtRunLoopTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance()) return;
        // QCoreApplication keeps a reference to argc and the argv pointer instead of copying them,
        // so these are static and outlive this function.
        static int argc = 1;
        static char name[] = "ShellTests";
        static char* argv[] = {name, nullptr};
        // Lives for the whole test program.
        new QCoreApplication(argc, argv);
    }

    QtRunLoop loop;
    std::vector<std::string> ran;
    bool watchdogFired = false;

    // Blocks until a handler stops the loop or five seconds pass. The flag tells the two apart, so
    // callers check it after the run. The watchdog is cancelled afterwards, otherwise it could
    // still be queued and stop a later run on the same loop.
    void runBounded() {
        auto watchdog = loop.postAfter(5, [this] {
            watchdogFired = true;
            loop.stop();
        });
        loop.run();
        watchdog->cancel();
    }
};

TEST_F(QtRunLoopTests, PostedWorkRunsLaterThenTimersInDeadlineOrder) {
    const double start = loop.clock().monotonicTime();
    loop.postAfter(0.03, [this] {
        ran.push_back("late");
        loop.stop();
    });
    // Scheduled after the 0.03 second work but due at 0.01, so the expected order can only come
    // from the deadlines, not from the order of the calls.
    loop.scheduleTimer(0.01, false, TimerModes::defaultOnly, [this] { ran.push_back("early"); });
    loop.post([this] {
        ran.push_back("posted");
        loop.post([this] { ran.push_back("posted by posted"); });
    });
    // Posting must queue the work even on the loop's own thread; nothing may run inside post().
    EXPECT_TRUE(ran.empty());
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "posted by posted", "early", "late"}));
    EXPECT_GE(loop.clock().monotonicTime() - start, 0.03);
}

TEST_F(QtRunLoopTests, RepeatingTimerFiresUntilCancelledAndCancelledWorkNeverRuns) {
    auto never = loop.postAfter(0.005, [this] { ran.push_back("cancelled"); });
    never->cancel();
    int ticks = 0;
    std::shared_ptr<platform::Cancellable> timer;
    // The handler captures timer by reference because the variable is assigned only after the
    // lambda is built. It is set by the time the loop calls the handler.
    timer = loop.scheduleTimer(0.002, true, TimerModes::common, [&] {
        if (++ticks == 3) {
            timer->cancel();
            // Ten milliseconds are five periods of the 2 ms timer, long enough for a fourth tick
            // to show up if cancelling from inside the handler had not worked.
            loop.postAfter(0.01, [this] { loop.stop(); });
        }
    });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(ran.empty());
}

TEST_F(QtRunLoopTests, PostFromAnotherThreadWakesTheLoop) {
    std::thread other;
    loop.postAfter(0.01, [&] {
        // The loop waits in Qt after this, with nothing due for seconds but the watchdog.
        other = std::thread([this] {
            loop.post([this] {
                ran.push_back("from thread");
                loop.stop();
            });
        });
    });
    runBounded();
    // The thread may still be returning from post() when the loop stops, and destroying a joinable
    // std::thread would end the program.
    other.join();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"from thread"}));
}

TEST_F(QtRunLoopTests, WatchedDescriptorWakesTheLoopUntilCancelled) {
    int pair[2];
    // Datagrams keep x and y as two messages, so each one-byte read takes exactly one. Being
    // non-blocking, a read with nothing waiting fails instead of hanging the loop.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    std::shared_ptr<platform::Cancellable> source;
    source = loop.watch(pair[0], FdEvent::readable, [&] {
        char byte = 0;
        if (recv(pair[0], &byte, 1, 0) == 1) ran.push_back(std::string(1, byte));
        if (ran.size() == 2) {
            source->cancel();
            // Left unread: a cancelled source must not be called for it.
            send(pair[1], "z", 1, 0);
            loop.postAfter(0.02, [this] { loop.stop(); });
        }
    });
    loop.postAfter(0.01, [&] {
        send(pair[1], "x", 1, 0);
        send(pair[1], "y", 1, 0);
    });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"x", "y"}));
    close(pair[0]);
    close(pair[1]);
}

TEST_F(QtRunLoopTests, APeerThatHangsUpWakesAReadingSource) {
    int pair[2];
    // On a stream socket a closed peer makes recv return 0, which is how the handler tells the
    // hang-up from data or an error.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    std::shared_ptr<platform::Cancellable> source;
    source = loop.watch(pair[0], FdEvent::readable, [&] {
        char byte = 0;
        // The handler learns of the hang-up from its read.
        if (recv(pair[0], &byte, 1, 0) == 0) ran.push_back("closed");
        source->cancel();
        loop.stop();
    });
    loop.postAfter(0.01, [&] { close(pair[1]); });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"closed"}));
    close(pair[0]);
}

TEST_F(QtRunLoopTests, WritableDescriptorAndInvalidSources) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // A bad descriptor or an empty handler still yields an object, not null, and it reports itself
    // cancelled, so callers can use the result without a check.
    EXPECT_TRUE(loop.watch(-1, FdEvent::readable, [] {})->isCancelled());
    EXPECT_TRUE(loop.watch(pair[0], FdEvent::readable, nullptr)->isCancelled());
    std::shared_ptr<platform::Cancellable> source;
    // A new socket has room in its send buffer, so it is writable at once. It would stay so, which
    // is why the handler cancels the source.
    source = loop.watch(pair[0], FdEvent::writable, [&] {
        ran.push_back("writable");
        source->cancel();
        loop.stop();
    });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"writable"}));
    close(pair[0]);
    close(pair[1]);
}

TEST_F(QtRunLoopTests, DefaultModeTimerWaitsDuringEventTracking) {
    loop.setMode(RunLoopMode::eventTracking);
    EXPECT_EQ(loop.currentMode(), RunLoopMode::eventTracking);
    // Due at 5 ms but held back while the loop is tracking events. It runs once the 30 ms timer
    // restores the default mode, and so lands last in ran although its deadline was the earliest.
    loop.scheduleTimer(0.005, false, TimerModes::defaultOnly, [this] { ran.push_back("default"); });
    loop.scheduleTimer(0.01, false, TimerModes::common, [this] { ran.push_back("common"); });
    loop.scheduleTimer(0.03, false, TimerModes::common, [this] {
        ran.push_back("tracking ends");
        loop.setMode(RunLoopMode::defaultMode);
        loop.postAfter(0.02, [this] { loop.stop(); });
    });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"common", "tracking ends", "default"}));
}

TEST_F(QtRunLoopTests, StopBeforeRunReturnsAfterPendingWork) {
    loop.post([this] { ran.push_back("posted"); });
    // A stop requested before the run is remembered, yet work already posted still runs before
    // run() returns.
    loop.stop();
    loop.run();
    EXPECT_EQ(ran, (std::vector<std::string>{"posted"}));
    // The stop is used up: a later run waits again until stopped.
    loop.postAfter(0.01, [this] {
        ran.push_back("second run");
        loop.stop();
    });
    runBounded();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(ran, (std::vector<std::string>{"posted", "second run"}));
}

TEST_F(QtRunLoopTests, DestroyedLoopDropsWhatIsStillQueued) {
    bool ranLate = false;
    {
        QtRunLoop doomed;
        doomed.post([&] { ranLate = true; });
        doomed.postAfter(0, [&] { ranLate = true; });
    }
    // The other loop runs the same Qt event loop on this thread for 10 ms, so anything the
    // destroyed loop had left behind in Qt would get its chance to run here.
    loop.postAfter(0.01, [this] { loop.stop(); });
    runBounded();
    EXPECT_FALSE(ranLate);
}

}  // namespace
}  // namespace ovra
