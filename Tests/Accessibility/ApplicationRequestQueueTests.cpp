/*
 * Checks how ApplicationRequestQueue orders, merges and times the requests to one application, and
 * how ApplicationRequestQueues hands out one such queue per process. Frames, sends and reads
 * become jobs on a manual serial queue, which run when the test calls runNext or runAll. Jobs
 * spend virtual time, from which the queue derives isSlow, and the desktop records the requests
 * that reached the editor. Values that were read take one more step: their handlers wait for the
 * main loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ovra/Accessibility/ApplicationRequestQueues.hpp"
#include "Platform/SerialQueue.hpp"
#include "SimulatedDesktopFixture.hpp"

namespace ovra {
namespace {

using platform::AXValue;
using platform::ManualSerialQueue;
using sim::RequestKind;

// The editor's request queue on a manual serial queue: the test decides when jobs run, and the
// simulated editor takes its time on the virtual clock.
struct RequestQueueTests : ::testing::Test {
    // Members are initialised in this order and depend on it: the queue takes the editor, the
    // clock and the serial queue, and the element needs the window number.
    testing::SimulatedDesktop sim;
    std::shared_ptr<ManualSerialQueue> serial = std::make_shared<ManualSerialQueue>();
    ApplicationRequestQueue queue{sim.editor, serial, sim.mainLoop, sim.clock};
    std::uint32_t window = sim.createWindow();
    AccessibilityElement element{sim.desktop.windowElement(window)};

    // The writes that reached the editor, as "name value" texts.
    std::vector<std::string> writes() const {
        // Actions appear as their bare name, and reads are skipped. Coordinates are cut to whole
        // numbers, so a size of 700 by 400 becomes "AXSize 700x400" and a point "AXPosition
        // 30,30".
        std::vector<std::string> result;
        for (const auto& request : sim.desktop.requests()) {
            if (request.kind == RequestKind::action) result.push_back(request.names.at(0));
            if (request.kind != RequestKind::write || !request.value) continue;
            const auto& value = *request.value;
            std::string text = request.names.at(0);
            if (auto point = value.asPoint()) text += " " + std::to_string(int(point->x)) + "," + std::to_string(int(point->y));
            if (auto size = value.asSize()) text += " " + std::to_string(int(size->width)) + "x" + std::to_string(int(size->height));
            result.push_back(text);
        }
        return result;
    }

    // The job does nothing but move the clock, so the queue measures exactly this many seconds for
    // it.
    void sendTaking(double seconds) {
        queue.send([this, seconds] { sim.clock->advance(seconds); });
    }
};

using Writes = std::vector<std::string>;

TEST_F(RequestQueueTests, ABurstOfFrameWritesBecomesOneWriteOfTheNewestFrame) {
    // Drops what was recorded while the fixture was set up, so writes() shows this test's requests
    // alone.
    sim.desktop.clearRequests();
    queue.setFrame(Rect(10, 30, 500, 400), element, FrameChange::move);
    queue.setFrame(Rect(20, 30, 600, 400), element, FrameChange::moveAndResize);
    // This call asks for a move, but the pending job is already a resize, so only its frame is
    // replaced. The job then writes size, position and size again, all with the values of this
    // last frame.
    queue.setFrame(Rect(30, 30, 700, 400), element, FrameChange::move);
    EXPECT_EQ(serial->pendingCount(), 1u);  // one job per burst, not per frame
    serial->runAll();
    // The resize of the second request is kept: a pending resize is never downgraded.
    EXPECT_EQ(writes(), (Writes{"AXSize 700x400", "AXPosition 30,30", "AXSize 700x400"}));
    EXPECT_EQ(sim.desktop.window(window)->frame, Rect(30, 30, 700, 400));
}

TEST_F(RequestQueueTests, ASendBetweenFramesOfOneBurstRunsAfterTheFrameWrite) {
    sim.desktop.clearRequests();
    queue.setFrame(Rect(10, 10, 500, 400), element, FrameChange::move);
    // The frame job keeps the place it got from the first setFrame. The later frame 20,10 is
    // filled into that place and so reaches the editor before the raise, although it was requested
    // after it.
    queue.send([this] { element.element.performAction("AXRaise"); });
    queue.setFrame(Rect(20, 10, 500, 400), element, FrameChange::move);
    EXPECT_EQ(serial->pendingCount(), 2u);
    serial->runAll();
    EXPECT_EQ(writes(), (Writes{"AXPosition 20,10", "AXRaise"}));
}

TEST_F(RequestQueueTests, AFrameAfterTheWriteStartedBeginsANewBurstAtTheEnd) {
    sim.desktop.clearRequests();
    queue.setFrame(Rect(10, 10, 500, 400), element, FrameChange::move);
    // Running the job takes the pending frame and closes the burst. The next setFrame finds
    // nothing to join and queues a job of its own, behind the raise.
    serial->runNext();
    queue.send([this] { element.element.performAction("AXRaise"); });
    queue.setFrame(Rect(20, 10, 500, 400), element, FrameChange::move);
    serial->runAll();
    EXPECT_EQ(writes(), (Writes{"AXPosition 10,10", "AXRaise", "AXPosition 20,10"}));
}

TEST_F(RequestQueueTests, BurstsOfDifferentWindowsAreIndependent) {
    // Created before the record is cleared. Pending frames are kept per window: three requests for
    // two windows make two jobs, and the third request updates the first job without moving it
    // behind the other window's.
    const AccessibilityElement other{sim.desktop.windowElement(sim.createWindow("Other", Rect(0, 0, 300, 300)))};
    sim.desktop.clearRequests();
    queue.setFrame(Rect(10, 10, 500, 400), element, FrameChange::move);
    queue.setFrame(Rect(40, 40, 300, 300), other, FrameChange::move);
    queue.setFrame(Rect(20, 10, 500, 400), element, FrameChange::move);
    EXPECT_EQ(serial->pendingCount(), 2u);
    serial->runAll();
    EXPECT_EQ(writes(), (Writes{"AXPosition 20,10", "AXPosition 40,40"}));
}

TEST_F(RequestQueueTests, TheLastFinishedRequestDecidesSlowness) {
    struct Step {
        double seconds;
        bool slowAfter;
    };
    // 0.25 s exactly counts as slow; one fast request makes the application responsive again.
    const Step steps[] = {{0.1, false}, {0.25, true}, {0.1, false}, {0.249, false}, {1.0, true}, {0, false}};
    // The steps share one queue, so each result also shows that the state left by the step before
    // was replaced. 0.249 s stays just under the limit that 0.25 s reaches.
    for (const auto& step : steps) {
        sendTaking(step.seconds);
        serial->runAll();
        EXPECT_EQ(queue.isSlow(), step.slowAfter) << step.seconds;
    }
}

TEST_F(RequestQueueTests, ARequestRunningForAQuarterSecondCountsAsSlowAlready) {
    std::vector<bool> seen;
    queue.send([&] {
        sim.clock->advance(0.2);
        // Asked from inside the running job, so the answer has to include the time this job has
        // taken so far: 0.2 s is below the limit of 0.25 s, 0.3 s is above it.
        seen.push_back(queue.isSlow());
        sim.clock->advance(0.1);  // 0.3 s into the request; the last one finished was fast
        seen.push_back(queue.isSlow());
    });
    serial->runAll();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(RequestQueueTests, FrameWritesAndReadsAreTimedToo) {
    // The delay applies to each write. A single write of 0.1 s would not be slow, so this result
    // shows that the three are timed together as one job.
    sim.desktop.setResponseDelay(sim.editor, 0.1);  // three writes: 0.3 s in all
    queue.setFrame(Rect(10, 10, 500, 400), element, FrameChange::moveAndResize);
    serial->runAll();
    EXPECT_TRUE(queue.isSlow());

    sim.desktop.setResponseDelay(sim.editor, 0);
    queue.setFrame(Rect(20, 10, 500, 400), element, FrameChange::move);
    serial->runAll();
    EXPECT_FALSE(queue.isSlow());

    sim.desktop.setResponseDelay(sim.editor, 0.3);
    // The handler is empty because only the time of the read matters. Slowness is known once the
    // job has run, before the main loop gets the value.
    queue.read([this] { return element.title(); }, [](std::optional<std::string>) {});
    serial->runAll();
    EXPECT_TRUE(queue.isSlow());
}

TEST_F(RequestQueueTests, ReadHandsItsValueToTheMainLoop) {
    std::vector<std::optional<WindowState>> received;
    queue.read([this] { return element.state(); }, [&](std::optional<WindowState> state) { received.push_back(state); });
    serial->runAll();
    EXPECT_TRUE(received.empty());  // computed, but the handler waits for the main loop
    sim.mainLoop.runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    ASSERT_TRUE(received[0]);
    EXPECT_EQ(received[0]->title, "Notes");
}

TEST(ApplicationRequestQueuesTests, OneQueuePerApplicationLabelledWithItsProcess) {
    testing::SimulatedDesktop sim;
    std::vector<std::string> labels;
    // The factory runs when a process id is seen for the first time, so the list of labels also
    // counts how many queues were made.
    ApplicationRequestQueues queues(sim.mainLoop, sim.clock, [&](const std::string& label) {
        labels.push_back(label);
        return std::make_shared<ManualSerialQueue>();
    });
    auto& first = queues[501];
    EXPECT_EQ(&queues[501], &first);
    EXPECT_NE(&queues[502], &first);
    // Read after the queue for 502 was added, so a reference from operator[] must stay valid while
    // other queues are inserted.
    EXPECT_EQ(first.processIdentifier(), 501);
    EXPECT_EQ(labels, (std::vector<std::string>{"com.tolvanix.Ovra.application.501",
                                                "com.tolvanix.Ovra.application.502"}));
    // The reference taken above is not used from here on, since the queue it names has been
    // removed.
    queues.remove(501);
    EXPECT_FALSE(queues.contains(501));
    EXPECT_TRUE(queues.contains(502));
    // A plain lookup creates the queue, whereas contains only asks.
    queues[501];
    EXPECT_EQ(labels.size(), 3u);  // made anew after its removal
}

TEST(ApplicationRequestQueuesTests, JobsQueuedBeforeRemovalStillRun) {
    testing::SimulatedDesktop sim;
    auto serial = std::make_shared<ManualSerialQueue>();
    // The factory hands out the test's own serial queue, so its jobs can still be run after the
    // application's queue is removed.
    ApplicationRequestQueues queues(sim.mainLoop, sim.clock, [&](const std::string&) { return serial; });
    int ran = 0;
    queues[501].send([&] { ++ran; });
    // Removal forgets the queue but does not take back a send that the serial queue already holds.
    queues.remove(501);
    serial->runAll();
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace ovra
