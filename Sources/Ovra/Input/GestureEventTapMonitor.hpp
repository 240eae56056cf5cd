#pragma once

#include <cstdint>
#include <memory>

#include "Ovra/Input/SwipeTracker.hpp"
#include "Platform/GestureEventTap.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// Listens, without consuming anything, to the trackpad gesture events of the login session
// and hands each one to the tracker as a finger count and centroid. Main thread only.
class GestureEventTapMonitor {
public:
    static constexpr std::uint64_t gestureEventMask = platform::eventMaskBit(platform::EventType::gesture);

    // The run loop must outlive the monitor.
    GestureEventTapMonitor(std::shared_ptr<SwipeTracker> tracker, std::shared_ptr<platform::EventTaps> taps,
                           platform::RunLoop& mainRunLoop, std::shared_ptr<platform::LogSink> log);
    // Removes the tap.
    ~GestureEventTapMonitor();
    GestureEventTapMonitor(const GestureEventTapMonitor&) = delete;
    GestureEventTapMonitor& operator=(const GestureEventTapMonitor&) = delete;

    // True when the tap runs afterwards; a tap that cannot be created is logged.
    bool start();
    // Removes the tap; a horizontal swipe in progress ends (onEnd), so no strip is left
    // halfway through a scroll. start() may be called again.
    void stop();
    bool isRunning() const { return tap_ != nullptr; }

    const std::shared_ptr<SwipeTracker>& tracker() const { return tracker_; }

private:
    void handle(const platform::TapEvent& event);
    void receive(const platform::TapEvent& event);
    void removeTap();

    std::shared_ptr<SwipeTracker> tracker_;
    std::shared_ptr<platform::EventTaps> taps_;
    platform::RunLoop& runLoop_;
    std::shared_ptr<platform::LogSink> log_;
    std::shared_ptr<platform::EventTapPort> tap_;
    // The tap's callback holds the monitor through this token, weakly.
    platform::LifetimeToken<GestureEventTapMonitor> lifetime_{*this};
};

}  // namespace ovra
