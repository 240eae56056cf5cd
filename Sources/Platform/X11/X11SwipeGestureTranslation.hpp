#pragma once

#include <xcb/xcb.h>

#include <optional>

#include "Platform/GestureEventTap.hpp"

namespace ovra::x11 {

// Turns XInput 2.4 swipe gestures into the trackpad events a gesture tap sees. A swipe tells
// how many fingers there are and how far they moved, not where they are: the fingers are
// placed together at a centroid that starts in the middle of the trackpad and follows the
// unaccelerated motion. When the gesture ends, its fingers have ended (or were cancelled).
class X11SwipeGestureTranslation {
public:
    // The motion of one trackpad width. Touchpad motion comes in units of a 1000-dpi pointer;
    // a typical touchpad is some 100 mm, about 4000 of them, wide.
    static constexpr double trackpadWidth = 4000;

    // None for events that are no swipe gesture of XInput 2.
    std::optional<platform::TapEvent> translate(const xcb_generic_event_t& event);

private:
    double x_ = 0.5;
    double y_ = 0.5;
};

}  // namespace ovra::x11
