/*
 * Keeps a button mask in step with the raw press and release events: the constructor seeds it from
 * the pointer's state, then two subscriptions that share the mask set or clear the bit that `bit`
 * gives.
 */
#include "Platform/X11/X11RawButtons.hpp"

#include <xcb/xinput.h>

namespace ovra::x11 {

X11RawButtons::X11RawButtons(std::shared_ptr<X11RootInputEvents> events, const X11Pointer& pointer) {
    if (const auto state = pointer.state()) *pressed_ = state->buttons;
    // Both handlers hold the shared mask, not `this`. With the primary held (1), a secondary press
    // makes 3 and a primary release leaves 2.
    auto follow = [pressed = pressed_](bool down) {
        return [pressed, down](const xcb_generic_event_t& event) {
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            const std::uint32_t mask = bit(raw.detail);
            *pressed = down ? (*pressed | mask) : (*pressed & ~mask);
        };
    };
    presses_ = events->subscribe(XCB_INPUT_RAW_BUTTON_PRESS, follow(true));
    releases_ = events->subscribe(XCB_INPUT_RAW_BUTTON_RELEASE, follow(false));
}

std::uint32_t X11RawButtons::bit(std::uint32_t button) {
    // X numbers the middle button 2 and the secondary 3; 4 to 7 are the wheel; 8 and 9 the
    // side buttons.
    switch (button) {
        case 1: return 1;
        case 3: return 2;
        case 2: return 4;
        case 8: return 8;
        case 9: return 16;
        default: return 0;
    }
}

}  // namespace ovra::x11
