/*
 * Feeds touches and raw events to listen-only event taps and checks which of them arrive. A tap
 * hears an event only if it is scheduled, enabled and has the event's type in its mask. The event
 * is then queued, and the callback adds it to received when the run loop turns, so tests call
 * runUntilIdle() before they look.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/SimulatedTrackpad.hpp"

namespace ovra::sim {
namespace {

using platform::EventType;
using platform::TapEvent;

class TrackpadTests : public ::testing::Test {
protected:
    // The result is null while the trackpad refuses taps, so tests check it where that matters.
    std::shared_ptr<platform::EventTapPort> makeTap(std::uint64_t mask) {
        return trackpad.createListenOnlyTap(mask, [this](const TapEvent& event) { received.push_back(event); });
    }

    platform::ManualRunLoop loop;
    SimulatedTrackpad trackpad;
    std::vector<TapEvent> received;
};

TEST_F(TrackpadTests, FingersReachAnEnabledScheduledTapOnItsRunLoop) {
    auto tap = makeTap(platform::eventMaskBit(EventType::gesture));
    ASSERT_TRUE(tap);
    // This touch meets a tap that is neither scheduled nor enabled; the next meets one that is
    // scheduled but still disabled.
    trackpad.touch({{0.2, 0.3}, {0.4, 0.5}}, platform::TouchPhase::began, 1.5);
    tap->schedule(loop);
    trackpad.touch({{0.2, 0.3}}, platform::TouchPhase::moved, 1.6);
    loop.runUntilIdle();
    EXPECT_TRUE(received.empty()) << "neither unscheduled nor disabled taps hear anything";

    tap->setEnabled(true);
    trackpad.touch({{0.2, 0.3}, {0.4, 0.5}}, platform::TouchPhase::moved, 1.7);
    trackpad.send({5, 1.8, std::nullopt});  // not in the mask
    EXPECT_TRUE(received.empty());
    loop.runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, EventType::gesture);
    EXPECT_EQ(received[0].timestamp, 1.7);
    // Each finger carries the phase given for the whole touch() call.
    EXPECT_EQ(received[0].touches, (std::vector<platform::Touch>{{0.2, 0.3, platform::TouchPhase::moved},
                                                                 {0.4, 0.5, platform::TouchPhase::moved}}));
}

TEST_F(TrackpadTests, ATimedOutTapIsDisabledAndTold) {
    auto tap = makeTap(platform::eventMaskBit(EventType::gesture));
    tap->schedule(loop);
    tap->setEnabled(true);
    trackpad.timeOutTaps();
    EXPECT_FALSE(tap->isEnabled());
    trackpad.touch({{0.5, 0.5}}, platform::TouchPhase::moved, 2);
    loop.runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    // The notice arrives although the mask asks for gestures only, and the touch after the timeout
    // is not heard.
    EXPECT_EQ(received[0].type, EventType::tapDisabledByTimeout);
}

TEST_F(TrackpadTests, RefusedAndInvalidatedTapsDeliverNothing) {
    trackpad.setRefusesTaps(true);
    // All mask bits are set, so an unwanted event type cannot be the reason for the refusal.
    EXPECT_FALSE(makeTap(~std::uint64_t{0}));
    trackpad.setRefusesTaps(false);
    auto tap = makeTap(~std::uint64_t{0});
    tap->schedule(loop);
    tap->setEnabled(true);
    EXPECT_EQ(trackpad.liveTapCount(), 1u);
    trackpad.touch({{0.5, 0.5}}, platform::TouchPhase::moved, 2);
    // The touch above is already queued; invalidating drops it before the loop turns. Enabling the
    // tap afterwards does not revive it.
    tap->invalidate();
    tap->setEnabled(true);
    EXPECT_FALSE(tap->isEnabled());
    EXPECT_EQ(trackpad.liveTapCount(), 0u);
    loop.runUntilIdle();
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace ovra::sim
