/*
 * Checks the helpers that other engine tests rely on to observe an application: the frames it
 * received, the windows activated in it, and a request queue that can be held and released.
 * Requests pass through the queue before the simulated desktop records them.
 */
#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using EngineFixtureTests = EngineFixture;

// Both calls carry the same size, so the flag comes from the kind of change requested and not from
// comparing frames.
TEST_F(EngineFixtureTests, ReadsTheFramesAnApplicationReceivedWithTheirResizeFlag) {
    const auto editor = launch("com.example.Editor");
    const auto notes = open(editor, "Notes", Rect(100, 100, 600, 500));
    const AccessibilityElement element{desktop.windowElement(notes)};
    element.setFrame(Rect(10, 30, 700, 400), FrameChange::moveAndResize);
    element.setFrame(Rect(50, 30, 700, 400), FrameChange::move);
    EXPECT_EQ(receivedFrames(notes),
              (std::vector<ReceivedFrame>{{Rect(10, 30, 700, 400), true}, {Rect(50, 30, 700, 400), false}}));
}

TEST_F(EngineFixtureTests, ReadsActivationsAndRunsRequestQueuesWithTheMainLoop) {
    const auto editor = launch("com.example.Editor");
    const auto notes = open(editor, "Notes", Rect(100, 100, 600, 500));
    open(editor, "Drafts", Rect(200, 100, 600, 500));
    start();
    auto& requests = queue(editor);
    // Must come before requestFocus, or settle() would already deliver the activation.
    requests.hold();
    engine().requestFocus(*identifier(notes));
    settle();
    EXPECT_TRUE(activatedWindows().empty());  // still in the held queue
    requests.release();
    settle();
    EXPECT_EQ(activatedWindows(), std::vector<std::uint32_t>{notes});
}

}  // namespace
}  // namespace ovra::test
