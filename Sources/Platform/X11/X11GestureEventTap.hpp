#pragma once

#include <memory>

#include "Platform/GestureEventTap.hpp"
#include "Platform/X11/X11RootInputEvents.hpp"

namespace ovra::x11 {

// Listen-only taps of trackpad swipes, from the XInput 2.4 swipe gestures of the root window.
// The server has no raw gestures: the root hears a swipe only where no window under the
// pointer takes gestures itself. Main thread only.
class X11GestureEventTap final : public platform::EventTaps {
public:
    explicit X11GestureEventTap(std::shared_ptr<X11Connection> connection);

    // None when the server has no XInput 2.4, or the mask holds no gestures.
    std::shared_ptr<platform::EventTapPort> createListenOnlyTap(std::uint64_t eventMask, Callback callback) override;

private:
    class Port;

    std::shared_ptr<X11RootInputEvents> events_;
};

}  // namespace ovra::x11
