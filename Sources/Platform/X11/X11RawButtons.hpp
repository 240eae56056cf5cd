#pragma once

#include <cstdint>
#include <memory>

#include "Platform/X11/X11Pointer.hpp"
#include "Platform/X11/X11RootInputEvents.hpp"

namespace ovra::x11 {

// Which pointer buttons are down at the point of the raw event stream being handled: asking
// the server would tell the state of now, after presses and releases still on their way.
// Bits as `Pointer::pressedButtons`. Main thread only.
class X11RawButtons {
public:
    // Subscribe before anything that reads the buttons, so a press is counted before they read.
    X11RawButtons(std::shared_ptr<X11RootInputEvents> events, const X11Pointer& pointer);

    std::uint32_t pressed() const { return *pressed_; }
    // The bit of an X button number; 0 for the wheel and unknown buttons.
    static std::uint32_t bit(std::uint32_t button);

private:
    std::shared_ptr<std::uint32_t> pressed_ = std::make_shared<std::uint32_t>(0);
    std::shared_ptr<void> presses_;
    std::shared_ptr<void> releases_;
};

}  // namespace ovra::x11
