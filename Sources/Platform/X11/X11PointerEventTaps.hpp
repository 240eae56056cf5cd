#pragma once

#include <functional>
#include <memory>

#include "Platform/PointerEventTaps.hpp"
#include "Platform/X11/X11Pointer.hpp"
#include "Platform/X11/X11RootInputEvents.hpp"

namespace ovra::x11 {

// Pointer taps over the raw XInput 2 motion of the root. The X server lets no client hold
// back or rewrite another client's events: a tap sees each movement after the pointer moved,
// and a location the callback changes is put into effect by warping the pointer there. The
// server never turns a tap off. Main thread only.
class X11PointerEventTaps final : public platform::PointerEventTaps {
public:
    X11PointerEventTaps(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay);

    // None without XInput 2.
    std::shared_ptr<platform::EventTapPort> createActiveTap(std::uint64_t eventMask, Callback callback) override;
    // The server holds nothing back after a warp: the interval has nothing to set.
    std::unique_ptr<platform::EventSource> makeCombinedSessionEventSource() override;
    // The pointer follows the mouse again at once after a warp on X.
    void associateMouseAndCursor(bool associated) override;

private:
    class Motion;
    class Port;

    std::shared_ptr<X11RootInputEvents> events_;
    // Shared with the taps, which may outlive this.
    std::shared_ptr<Motion> motion_;
};

}  // namespace ovra::x11
