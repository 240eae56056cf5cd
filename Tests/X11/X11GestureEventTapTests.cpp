/*
 * Follows swipes from XInput 2 events to scrolling, and checks that the tap selects those events
 * on the root window. Hand-built events go through X11SwipeGestureTranslation, first alone and
 * then into the callback that GestureEventTapMonitor gave to a capturing tap, which leads on to a
 * SwipeTracker. The translation carries the fingers' position from one event to the next, so a
 * gesture must be fed in order from its begin to its end. The last test uses a real display and
 * reads the selected events back from the server, with the tap in place and after it is given up.
 */
#include "Platform/X11/X11GestureEventTap.hpp"

#include <gtest/gtest.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Ovra/Input/GestureEventTapMonitor.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/X11/X11SwipeGestureTranslation.hpp"
#include "Support/DiscardedLog.hpp"
#include "X11/InputSupport/InputTestDisplay.hpp"

namespace ovra::x11 {
namespace {

using platform::TouchPhase;

// A swipe event as the server sends it; Xvfb has no touchpad, so these are built by hand.
xcb_input_gesture_swipe_begin_event_t swipe(std::uint16_t type, std::uint32_t fingers, double dx, double dy,
                                            std::uint32_t milliseconds, std::uint32_t flags = 0) {
    // xcb gives swipe updates and ends the same layout as begins, so one struct serves for them
    // and event_type tells them apart.
    xcb_input_gesture_swipe_begin_event_t event{};
    event.response_type = XCB_GE_GENERIC;
    event.event_type = type;
    event.detail = fingers;
    event.time = milliseconds;
    // XInput's 16.16 fixed point: 65536 stands for 1, so a motion of 0.5 is stored as 32768.
    event.delta_unaccel_x = static_cast<xcb_input_fp1616_t>(dx * 65536);
    event.delta_unaccel_y = static_cast<xcb_input_fp1616_t>(dy * 65536);
    // What the touchpad driver made of it after acceleration, which the translation leaves.
    event.delta_x = event.delta_unaccel_x * 3;
    event.delta_y = event.delta_unaccel_y * 3;
    event.flags = flags;
    return event;
}

// The reference points into the caller's event. A temporary passed in lives until the end of the
// full expression, long enough for a translate call around it but not for storing the result.
const xcb_generic_event_t& generic(const xcb_input_gesture_swipe_begin_event_t& event) {
    return reinterpret_cast<const xcb_generic_event_t&>(event);
}

TEST(X11SwipeGestureTranslationTests, PutsTheFingersAtACentroidThatFollowsTheUnacceleratedMotion) {
    // One translation serves every step, because each expected position builds on the one before.
    X11SwipeGestureTranslation translation;
    // Motion of this length crosses the whole trackpad, so 0.02 * width moves the fingers by 0.02
    // in normalized coordinates.
    constexpr double width = X11SwipeGestureTranslation::trackpadWidth;
    struct Step {
        xcb_input_gesture_swipe_begin_event_t event;
        std::size_t fingers;
        double x;
        double y;
        TouchPhase phase;
    };
    // Starting at 0.5, 0.5, the first update adds 0.02 to x and takes 0.01 from y, as y runs up on
    // the trackpad: 0.52, 0.49. The next would reach 2.52 and is held at 1.0. An end keeps the
    // last position, and the cancelled flag changes just its phase.
    const std::vector<Step> steps = {
        {swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 0, 1000), 3, 0.5, 0.5, TouchPhase::began},
        // Right and down on the screen: right and towards the bottom edge on the trackpad.
        {swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 3, 0.02 * width, 0.01 * width, 1010), 3, 0.52, 0.49, TouchPhase::moved},
        {swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 3, 2 * width, 0, 1020), 3, 1.0, 0.49, TouchPhase::moved},
        {swipe(XCB_INPUT_GESTURE_SWIPE_END, 3, 0, 0, 1030), 3, 1.0, 0.49, TouchPhase::ended},
        // A new gesture starts in the middle again.
        {swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 4, 0, 0, 2000), 4, 0.5, 0.5, TouchPhase::began},
        {swipe(XCB_INPUT_GESTURE_SWIPE_END, 4, 0, 0, 2010,
               XCB_INPUT_GESTURE_SWIPE_EVENT_FLAGS_GESTURE_SWIPE_CANCELLED),
         4, 0.5, 0.5, TouchPhase::cancelled},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto& step = steps[index];
        const auto translated = translation.translate(generic(step.event));
        ASSERT_TRUE(translated) << index;
        EXPECT_EQ(translated->type, platform::EventType::gesture);
        // The server counts milliseconds and the translated event seconds: 1010 becomes 1.01.
        EXPECT_DOUBLE_EQ(translated->timestamp, step.event.time / 1000.0);
        ASSERT_TRUE(translated->touches);
        ASSERT_EQ(translated->touches->size(), step.fingers) << index;
        for (const auto& touch : *translated->touches) {
            // Every finger is placed at the centroid itself. Had the accelerated deltas been read,
            // which are three times as large, the first update would give 0.56 and fail here.
            EXPECT_NEAR(touch.normalizedX, step.x, 1e-9) << index;
            EXPECT_NEAR(touch.normalizedY, step.y, 1e-9) << index;
            EXPECT_EQ(touch.phase, step.phase) << index;
        }
    }
    // Pinches and everything else are no swipes.
    EXPECT_FALSE(translation.translate(generic(swipe(XCB_INPUT_GESTURE_PINCH_BEGIN, 2, 0, 0, 3000))));
}

// Hands the tap's callback out, so that translated events can be fed to the real monitor.
class CapturingTaps final : public platform::EventTaps {
public:
    // A port with no effect that always reports itself enabled; the test calls the callback
    // directly, so no real tap has to deliver anything.
    class Port final : public platform::EventTapPort {
    public:
        void setEnabled(bool) override {}
        bool isEnabled() const override { return true; }
        void schedule(platform::RunLoop&) override {}
        void unschedule() override {}
        void invalidate() override {}
    };
    std::shared_ptr<platform::EventTapPort> createListenOnlyTap(std::uint64_t, Callback callback) override {
        // The parameter hides the member of the same name, hence this->. The member stays empty
        // until a tap is created, and a later tap would replace it.
        this->callback = std::move(callback);
        return std::make_shared<Port>();
    }
    Callback callback;
};

TEST(X11SwipeGestureTranslationTests, AThreeFingerSwipeScrollsAndEndsThroughTheMonitorAndTracker) {
    auto clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop runLoop(clock);
    auto tracker = std::make_shared<SwipeTracker>(clock);
    std::vector<std::pair<double, double>> scrolls;
    int ends = 0;
    tracker->onScroll = [&](double delta, double velocity) { scrolls.emplace_back(delta, velocity); };
    tracker->onEnd = [&] { ++ends; };
    auto taps = std::make_shared<CapturingTaps>();
    GestureEventTapMonitor monitor(tracker, taps, runLoop, test::discardedLog());
    // Must come before the events, since starting is what puts the monitor's callback into taps.
    ASSERT_TRUE(monitor.start());

    constexpr double width = X11SwipeGestureTranslation::trackpadWidth;
    X11SwipeGestureTranslation translation;
    // Fingers moving left by 2 % of the trackpad decide the axis, then 1 % in 10 ms.
    for (const auto& event : {swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 3, 0, 0, 1000),
                              swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 3, -0.02 * width, 0, 1010),
                              swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, 3, -0.01 * width, 0, 1020),
                              swipe(XCB_INPUT_GESTURE_SWIPE_END, 3, 0, 0, 1030)}) {
        // Each of these four events is a swipe, so translate has a value to dereference.
        taps->callback(*translation.translate(generic(event)));
    }
    // The monitor was given this loop, so it is drained before the results are read.
    runLoop.runUntilIdle();
    ASSERT_EQ(scrolls.size(), 2u);
    // The update that decides the axis scrolls by nothing; distance counts from there on.
    EXPECT_EQ(scrolls[0], (std::pair<double, double>{0, 0}));
    // The second update is 1 % of the trackpad and scrolls by 0.016, a factor of 1.6 with the sign
    // turned. Over its 10 ms that is 0.016 / 0.01 = 1.6 per second.
    EXPECT_NEAR(scrolls[1].first, 0.016, 1e-6) << "fingers moving left scroll forwards";
    EXPECT_NEAR(scrolls[1].second, 1.6, 1e-3);
    EXPECT_EQ(ends, 1);
}

// The XInput 2 events the server has selected for the connection on the root.
std::uint64_t selectedOnRoot(test::InputTestDisplay& display) {
    xcb_connection_t* connection = display.connection()->raw();
    // Waits for the server's answer, which also means that requests sent earlier on this
    // connection have been handled. The reply belongs to the caller and is freed below.
    auto* reply = xcb_input_xi_get_selected_events_reply(
        connection, xcb_input_xi_get_selected_events(connection, display.connection()->root()), nullptr);
    std::uint64_t selected = 0;
    if (!reply) return selected;
    for (auto masks = xcb_input_xi_get_selected_events_masks_iterator(reply); masks.rem;
         xcb_input_event_mask_next(&masks)) {
        // Masks are kept per device; just the entry for all master devices is counted.
        if (masks.data->deviceid != XCB_INPUT_DEVICE_ALL_MASTER) continue;
        const std::uint32_t* words = xcb_input_event_mask_mask(masks.data);
        // The mask comes in 32-bit words, and two fill the result. Shifting a third by 64 would be
        // undefined.
        for (int word = 0; word < std::min<int>(masks.data->mask_len, 2); ++word) {
            // Widened before the shift, so that the second word lands in bits 32 to 63. The
            // swipe's end is event 32 and needs that word.
            selected |= std::uint64_t{words[word]} << (32 * word);
        }
    }
    std::free(reply);
    return selected;
}

TEST(X11GestureEventTapTests, SelectsTheSwipesOfTheRootWhereTheServerHasXInput24) {
    test::InputTestDisplay display;
    ASSERT_EQ(display.failure(), "");
    X11GestureEventTap taps(display.connection());
    // A mask without gestures gets no tap.
    EXPECT_FALSE(taps.createListenOnlyTap(platform::eventMaskBit(5), [](const platform::TapEvent&) {}));
    auto tap = taps.createListenOnlyTap(GestureEventTapMonitor::gestureEventMask, [](const platform::TapEvent&) {});
    ASSERT_TRUE(tap) << "Xvfb speaks XInput 2.4";

    const std::uint64_t swipes = std::uint64_t{1} << XCB_INPUT_GESTURE_SWIPE_BEGIN |
                                 std::uint64_t{1} << XCB_INPUT_GESTURE_SWIPE_UPDATE |
                                 std::uint64_t{1} << XCB_INPUT_GESTURE_SWIPE_END;
    // The server reports what the asking client selected, so this has to go through the same
    // connection as the tap. Other selected events are masked out.
    EXPECT_EQ(selectedOnRoot(display) & swipes, swipes);

    // Given up with the tap.
    tap->invalidate();
    tap.reset();
    EXPECT_EQ(selectedOnRoot(display) & swipes, 0u);
}

}  // namespace
}  // namespace ovra::x11
