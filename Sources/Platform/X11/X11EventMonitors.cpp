/*
 * Turns raw pointer events of the root into global mouse events with a screen location. Each
 * monitor subscribes to the one raw type that fits its kind, drops what does not belong to it,
 * then asks the pointer for its position and calls the handler. The root events, the pointer and
 * the button tracker are shared by all monitors of one object.
 */
#include "Platform/X11/X11EventMonitors.hpp"

#include <xcb/xinput.h>

namespace ovra::x11 {
namespace {

constexpr std::uint32_t primaryButton = 1;

std::uint16_t rawEventType(platform::MouseEventKind kind) {
    switch (kind) {
        case platform::MouseEventKind::leftMouseDown: return XCB_INPUT_RAW_BUTTON_PRESS;
        case platform::MouseEventKind::leftMouseUp: return XCB_INPUT_RAW_BUTTON_RELEASE;
        case platform::MouseEventKind::mouseMoved: return XCB_INPUT_RAW_MOTION;
    }
    return XCB_INPUT_RAW_MOTION;
}

}  // namespace

X11EventMonitors::X11EventMonitors(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay)
    : events_(X11RootInputEvents::of(connection)),
      pointer_(std::make_shared<X11Pointer>(std::move(connection), std::move(primaryDisplay))),
      buttons_(std::make_shared<X11RawButtons>(events_, *pointer_)) {}

std::optional<platform::Subscription> X11EventMonitors::addGlobalMonitor(platform::MouseEventKind kind,
                                                                         Handler handler) {
    // Weak, so a subscription that outlives this object holds neither alive; its events are then
    // ignored.
    std::weak_ptr<X11Pointer> weakPointer = pointer_;
    std::weak_ptr<X11RawButtons> weakButtons = buttons_;
    auto token = events_->subscribe(rawEventType(kind), [kind, handler, weakPointer,
                                                         weakButtons](const xcb_generic_event_t& event) {
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        const bool isButton = kind != platform::MouseEventKind::mouseMoved;
        // For button events `detail` is the button number, so presses of other buttons stop here.
        if (isButton && raw.detail != primaryButton) return;
        auto pointer = weakPointer.lock();
        auto buttons = weakButtons.lock();
        // A move with the primary button down is a drag.
        if (!pointer || !buttons || (!isButton && (buttons->pressed() & 1))) return;
        const auto state = pointer->state();
        // Without a pointer state there is no location to report, and the event is dropped.
        if (!state) return;
        handler({kind, pointer->screenLocation(state->location)});
    });
    if (!token) return std::nullopt;
    return platform::Subscription(std::move(token));
}

}  // namespace ovra::x11
