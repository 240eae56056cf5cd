#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// The event types a session event tap sees; the two last are the tap's own notifications
// that the system turned it off.
struct EventType {
    static constexpr std::uint32_t gesture = 29;
    static constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
    static constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
};

// The event mask bit of one event type.
constexpr std::uint64_t eventMaskBit(std::uint32_t type) { return type < 64 ? std::uint64_t{1} << type : 0; }

// The phase of one finger on the trackpad, as the event model numbers it.
enum class TouchPhase : std::uint32_t { began = 1, moved = 2, stationary = 4, ended = 8, cancelled = 16 };

// One finger, in the trackpad's normalised coordinates (0 to 1 from the left and from the
// bottom edge).
struct Touch {
    double normalizedX = 0;
    double normalizedY = 0;
    TouchPhase phase = TouchPhase::moved;
    friend bool operator==(const Touch&, const Touch&) = default;
};

// One event as a tap sees it. `touches` is none when the event cannot be read as an
// application event.
struct TapEvent {
    std::uint32_t type = EventType::gesture;
    // Seconds, on the system's event clock.
    double timestamp = 0;
    std::optional<std::vector<Touch>> touches;
};

// A tap's port. It delivers only while enabled and scheduled on a run loop.
class EventTapPort {
public:
    virtual ~EventTapPort() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // Events arrive on this run loop (in its common modes), which must outlive the schedule.
    virtual void schedule(RunLoop& runLoop) = 0;
    virtual void unschedule() = 0;
    // For good: nothing is delivered afterwards.
    virtual void invalidate() = 0;
};

// Session-wide event taps that listen without consuming anything.
class EventTaps {
public:
    using Callback = std::function<void(const TapEvent& event)>;

    virtual ~EventTaps() = default;
    // A listen-only tap at the session level, at the head of the taps, for the events of
    // `eventMask`; none when the system refuses (for example without the permission).
    virtual std::shared_ptr<EventTapPort> createListenOnlyTap(std::uint64_t eventMask, Callback callback) = 0;
};

}  // namespace ovra::platform
