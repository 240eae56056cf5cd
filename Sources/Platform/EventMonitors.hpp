#pragma once

#include <functional>
#include <optional>

#include "Foundation/Geometry.hpp"
#include "Platform/Published.hpp"

namespace ovra::platform {

// The mouse events a global monitor can watch. A move with the primary button down is a drag,
// not a mouse-moved event.
enum class MouseEventKind { leftMouseDown, leftMouseUp, mouseMoved };

struct MouseEvent {
    MouseEventKind kind = MouseEventKind::mouseMoved;
    // Screen coordinates: origin at the bottom-left of the primary display, y upwards.
    Point location;

    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Global monitors of mouse events: they see the events sent to other applications, not those
// sent to this application's own windows, and cannot change them. Main thread only.
class EventMonitors {
public:
    using Handler = std::function<void(const MouseEvent& event)>;

    virtual ~EventMonitors() = default;
    // Delivers on the main run loop until the subscription is cancelled or destroyed; none when
    // the monitor cannot be created.
    virtual std::optional<Subscription> addGlobalMonitor(MouseEventKind kind, Handler handler) = 0;
};

}  // namespace ovra::platform
