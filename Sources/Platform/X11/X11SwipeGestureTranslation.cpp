/*
 * Keeps a running centroid across the events of one swipe and emits a touch event for each begin,
 * update and end. Events must come in order, since an update moves on from the position the last
 * one left.
 */
#include "Platform/X11/X11SwipeGestureTranslation.hpp"

#include <xcb/xinput.h>

#include <algorithm>

namespace ovra::x11 {
namespace {

// 16.16 fixed point: 98304 is 1.5.
double value(xcb_input_fp1616_t fixed) { return fixed / 65536.0; }

}  // namespace

std::optional<platform::TapEvent> X11SwipeGestureTranslation::translate(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return std::nullopt;
    const auto& swipe = reinterpret_cast<const xcb_input_gesture_swipe_begin_event_t&>(event);
    platform::TouchPhase phase = platform::TouchPhase::moved;
    switch (swipe.event_type) {
        case XCB_INPUT_GESTURE_SWIPE_BEGIN:
            x_ = y_ = 0.5;
            phase = platform::TouchPhase::began;
            break;
        case XCB_INPUT_GESTURE_SWIPE_UPDATE:
            break;
        case XCB_INPUT_GESTURE_SWIPE_END:
            phase = swipe.flags & XCB_INPUT_GESTURE_SWIPE_EVENT_FLAGS_GESTURE_SWIPE_CANCELLED
                        ? platform::TouchPhase::cancelled
                        : platform::TouchPhase::ended;
            break;
        default:
            return std::nullopt;
    }
    // Trackpad positions grow to the right and upwards; the server's deltas grow downwards.
    x_ = std::clamp(x_ + value(swipe.delta_unaccel_x) / trackpadWidth, 0.0, 1.0);
    y_ = std::clamp(y_ - value(swipe.delta_unaccel_y) / trackpadWidth, 0.0, 1.0);
    platform::TapEvent translated;
    translated.type = platform::EventType::gesture;
    // The server's time is in milliseconds: 12500 becomes 12.5.
    translated.timestamp = swipe.time / 1000.0;
    // `detail` is the finger count, so three fingers give three equal touches.
    translated.touches = std::vector<platform::Touch>(swipe.detail, platform::Touch{x_, y_, phase});
    return translated;
}

}  // namespace ovra::x11
