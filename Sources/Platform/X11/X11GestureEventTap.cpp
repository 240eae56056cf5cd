/*
 * Delivers swipe gestures of the root window to a callback through a port that can be switched on
 * and off. One port subscribes to the begin, update and end events, passes each through its own
 * translation, and calls back while it is delivering.
 */
#include "Platform/X11/X11GestureEventTap.hpp"

#include <xcb/xinput.h>

#include "Platform/X11/X11SwipeGestureTranslation.hpp"
#include "Platform/X11/X11TapPort.hpp"

namespace ovra::x11 {
namespace {

constexpr int gestureMinorVersion = 4;

}  // namespace

class X11GestureEventTap::Port final : public X11TapPort<Callback> {
public:
    using X11TapPort::X11TapPort;

    void receive(const xcb_generic_event_t& event) {
        // Followed even while off, so that the centroid is right when it is turned on mid-swipe.
        auto translated = translation_.translate(event);
        if (translated && isDelivering()) callback()(*translated);
    }

private:
    // Carries state from one event of a swipe to the next, so each port has its own.
    X11SwipeGestureTranslation translation_;
};

X11GestureEventTap::X11GestureEventTap(std::shared_ptr<X11Connection> connection)
    : events_(X11RootInputEvents::of(connection)) {}

std::shared_ptr<platform::EventTapPort> X11GestureEventTap::createListenOnlyTap(std::uint64_t eventMask,
                                                                               Callback callback) {
    if (!callback || !(eventMask & platform::eventMaskBit(platform::EventType::gesture))) return nullptr;
    // A missing version counts as 0 and is refused like one that is too old.
    if (events_->minorVersion().value_or(0) < gestureMinorVersion) return nullptr;
    auto port = std::make_shared<Port>(std::move(callback));
    // The port keeps the subscriptions, so a strong pointer in their callbacks would form a cycle
    // and it would never be freed.
    std::weak_ptr<Port> weakPort = port;
    for (const std::uint16_t type :
         {XCB_INPUT_GESTURE_SWIPE_BEGIN, XCB_INPUT_GESTURE_SWIPE_UPDATE, XCB_INPUT_GESTURE_SWIPE_END}) {
        auto subscription = events_->subscribe(type, [weakPort](const xcb_generic_event_t& event) {
            if (auto port = weakPort.lock()) port->receive(event);
        });
        // Returning drops the port, and with it the subscriptions already added.
        if (!subscription) return nullptr;
        port->add(std::move(subscription));
    }
    return port;
}

}  // namespace ovra::x11
