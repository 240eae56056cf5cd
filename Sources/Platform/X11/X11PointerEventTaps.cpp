/*
 * Turns raw motion events into pointer events for taps. Each tap has its own subscription, whose
 * callback asks the server where the pointer is, adds the buttons and the distance moved, and
 * calls the tap if its mask wants that type. If the tap changed the location, the pointer is
 * warped there. The taps share one Motion, which keeps the buttons and what is known of each
 * device, while the last location is kept per tap.
 */
#include "Platform/X11/X11PointerEventTaps.hpp"

#include <xcb/xinput.h>

#include "Platform/X11/X11RawButtons.hpp"
#include "Platform/X11/X11TapPort.hpp"

#include <cmath>
#include <cstdlib>
#include <map>

namespace ovra::x11 {
namespace {

// The whole part is signed and the fraction counts in units of 1/2^32, always upwards: -2 with a
// fraction of 2147483648 is -1.5.
double value(const xcb_input_fp3232_t& fixed) { return fixed.integral + fixed.frac / 4294967296.0; }

// The lowest button wins when several are down: 5, the primary and middle buttons, is a left drag,
// and 4 alone is an other drag.
std::uint32_t eventType(std::uint32_t buttons) {
    if (buttons & 1) return platform::PointerEventType::leftMouseDragged;
    if (buttons & 2) return platform::PointerEventType::rightMouseDragged;
    if (buttons != 0) return platform::PointerEventType::otherMouseDragged;
    return platform::PointerEventType::mouseMoved;
}

class NoSuppression final : public platform::EventSource {
public:
    void setLocalEventsSuppressionInterval(double) override {}
};

}  // namespace

class X11PointerEventTaps::Port final : public X11TapPort<Callback> {
public:
    Port(std::uint64_t mask, Callback callback) : X11TapPort(std::move(callback)), mask_(mask) {}

    // The mask is tested against the type worked out for this event, so a tap that asks only for
    // drags hears nothing while no button is down.
    bool delivers(std::uint32_t type) const { return isDelivering() && (mask_ & platform::eventMaskBit(type)); }
    void deliver(platform::PointerEvent& event) { callback()(event); }

private:
    std::uint64_t mask_;
};

// Turns raw motion into the events the taps see.
class X11PointerEventTaps::Motion {
public:
    // Members are built in the order they are declared: connection_ copies the pointer before
    // pointer_ takes it, and buttons_ is handed a finished pointer_.
    Motion(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay,
           std::shared_ptr<X11RootInputEvents> events)
        : connection_(connection),
          pointer_(std::move(connection), std::move(primaryDisplay)),
          buttons_(std::move(events), pointer_) {}

    X11Pointer& pointer() { return pointer_; }
    std::uint32_t pressedButtons() const { return buttons_.pressed(); }

    // How far the user moved: the accelerated relative axes of a mouse or touchpad, which
    // move on where the pointer stops at an edge; none for absolute devices.
    std::optional<Point> relativeMotion(const xcb_generic_event_t& event) {
        // Raw motion and raw button events have the same layout in XInput 2, so the button
        // accessors read both. The source id names the physical device, not the master pointer it
        // drives.
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        if (!movesRelatively(raw.sourceid)) return std::nullopt;
        const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&raw);
        const int maskLength = xcb_input_raw_button_press_valuator_mask_length(&raw);
        const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues(&raw);
        const int valueCount = xcb_input_raw_button_press_axisvalues_length(&raw);
        // Values come only for the axes whose bit is set, in axis order; x and y are 0 and 1.
        Point delta;
        int index = 0;
        for (int axis = 0; axis < 2 && maskLength > 0; ++axis) {
            // An unset axis uses up no value. With a mask of 2, only y moved, so the first value
            // goes to y and x stays 0.
            if (!(mask[0] & (1u << axis))) continue;
            if (index >= valueCount) break;
            (axis == 0 ? delta.x : delta.y) = value(values[index++]);
        }
        return delta;
    }

private:
    bool movesRelatively(std::uint16_t device) {
        // Asked once per device, since a round trip for each motion event would be costly. A query
        // that fails is remembered as not relative, so that device's distance then comes from the
        // pointer's locations.
        if (auto known = relativeDevices_.find(device); known != relativeDevices_.end()) return known->second;
        bool relative = false;
        auto* reply = xcb_input_xi_query_device_reply(connection_->raw(),
                                                      xcb_input_xi_query_device(connection_->raw(), device), nullptr);
        if (reply) {
            for (auto infos = xcb_input_xi_query_device_infos_iterator(reply); infos.rem;
                 xcb_input_xi_device_info_next(&infos)) {
                for (auto classes = xcb_input_xi_device_info_classes_iterator(infos.data); classes.rem;
                     xcb_input_device_class_next(&classes)) {
                    if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
                    const auto* valuator = reinterpret_cast<const xcb_input_valuator_class_t*>(classes.data);
                    // Axis 0 speaks for the whole device; a device without it counts as not
                    // relative.
                    if (valuator->number == 0) relative = valuator->mode == XCB_INPUT_VALUATOR_MODE_RELATIVE;
                }
            }
        }
        std::free(reply);
        relativeDevices_[device] = relative;
        return relative;
    }

    std::shared_ptr<X11Connection> connection_;
    X11Pointer pointer_;
    X11RawButtons buttons_;
    std::map<std::uint16_t, bool> relativeDevices_;
};

// events_ is declared before motion_, so it is set from the connection before that is moved away,
// and is ready when Motion receives it.
X11PointerEventTaps::X11PointerEventTaps(std::shared_ptr<X11Connection> connection,
                                         std::function<Rect()> primaryDisplay)
    : events_(X11RootInputEvents::of(connection)),
      motion_(std::make_shared<Motion>(std::move(connection), std::move(primaryDisplay), events_)) {}

std::shared_ptr<platform::EventTapPort> X11PointerEventTaps::createActiveTap(std::uint64_t eventMask,
                                                                            Callback callback) {
    if (!callback) return nullptr;
    auto port = std::make_shared<Port>(eventMask, std::move(callback));
    // The port is given the subscription below, so a strong pointer in the subscription's callback
    // would keep both alive for ever.
    std::weak_ptr<Port> weakPort = port;
    // The last location this tap saw, for the distance an absolute device moved.
    auto last = std::make_shared<std::optional<Point>>();
    auto subscription = events_->subscribe(
        XCB_INPUT_RAW_MOTION, [motion = motion_, weakPort, last](const xcb_generic_event_t& raw) {
            // Holding the port for the whole call keeps it alive even if the tap's callback lets
            // go of it.
            auto port = weakPort.lock();
            const auto state = motion->pointer().state();
            if (!port || !state) return;
            platform::PointerEvent event;
            event.type = eventType(motion->pressedButtons());
            event.location = state->location;
            const auto relative = motion->relativeMotion(raw);
            // Without relative axes the distance is the change since the last location, and zero
            // for the first event, which has nothing to compare with.
            const Point delta = relative ? *relative
                                : *last  ? Point{state->location.x - (*last)->x, state->location.y - (*last)->y}
                                         : Point{};
            event.deltaX = delta.x;
            event.deltaY = delta.y;
            // X time is in milliseconds and this is in nanoseconds, so 5 becomes 5,000,000. It is
            // widened first because the product would overflow 32 bits.
            event.timestamp =
                std::uint64_t{reinterpret_cast<const xcb_input_raw_button_press_event_t&>(raw).time} * 1'000'000;
            *last = state->location;
            // Checked after the location was recorded, so movements this tap does not receive are
            // not added to its next distance.
            if (!port->delivers(event.type)) return;
            port->deliver(event);
            // The warp target becomes the last location, so the jump is not counted as movement by
            // the user the next time.
            if (event.location != state->location) {
                motion->pointer().warp(event.location);
                *last = event.location;
            }
        });
    if (!subscription) return nullptr;
    port->add(std::move(subscription));
    return port;
}

std::unique_ptr<platform::EventSource> X11PointerEventTaps::makeCombinedSessionEventSource() {
    return std::make_unique<NoSuppression>();
}

void X11PointerEventTaps::associateMouseAndCursor(bool) {}

}  // namespace ovra::x11
