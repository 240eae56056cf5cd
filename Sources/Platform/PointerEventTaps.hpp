#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Geometry.hpp"
#include "Platform/GestureEventTap.hpp"

namespace ovra::platform {

// The pointer event types a tap can ask for (the tap's own notifications that the system
// turned it off are those of `EventType`).
struct PointerEventType {
    static constexpr std::uint32_t mouseMoved = 5;
    static constexpr std::uint32_t leftMouseDragged = 6;
    static constexpr std::uint32_t rightMouseDragged = 7;
    static constexpr std::uint32_t otherMouseDragged = 27;
};

// One pointer event as an active tap sees it; the tap may change its location before it is
// passed on.
struct PointerEvent {
    std::uint32_t type = PointerEventType::mouseMoved;
    // Where the window server put the pointer, global top-left coordinates.
    Point location;
    // How far the user moved the mouse, whether or not the pointer could follow.
    double deltaX = 0;
    double deltaY = 0;
    // Nanoseconds on the system's event clock.
    std::uint64_t timestamp = 0;

    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// A source of synthetic events for the combined session state; its suppression interval is
// how long the user's own pointer events are held back after a synthetic one (a warp).
class EventSource {
public:
    virtual ~EventSource() = default;
    virtual void setLocalEventsSuppressionInterval(double seconds) = 0;
};

// Session-wide taps that may change the pointer events they see, and what a tap needs to put
// the pointer elsewhere. Main thread only.
class PointerEventTaps {
public:
    using Callback = std::function<void(PointerEvent& event)>;

    virtual ~PointerEventTaps() = default;
    // An active tap at the session level, at the head of the taps, for the events of
    // `eventMask`; none when the system refuses. The callback also receives the tap's
    // disabled notifications (with only their type set).
    virtual std::shared_ptr<EventTapPort> createActiveTap(std::uint64_t eventMask, Callback callback) = 0;
    // None when it cannot be made.
    virtual std::unique_ptr<EventSource> makeCombinedSessionEventSource() = 0;
    // After a warp the mouse moves the pointer again at once.
    virtual void associateMouseAndCursor(bool associated) = 0;
};

}  // namespace ovra::platform
