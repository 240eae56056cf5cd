#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/GestureEventTap.hpp"

namespace ovra::sim {

// The trackpad of the simulated desktop and the session's event taps that see it. Fingers
// produce gesture events, delivered to every enabled, scheduled tap whose mask holds the
// gesture type, on that tap's run loop. Main thread only.
class SimulatedTrackpad final : public platform::EventTaps {
public:
    SimulatedTrackpad();
    ~SimulatedTrackpad() override;

    std::shared_ptr<platform::EventTapPort> createListenOnlyTap(std::uint64_t eventMask, Callback callback) override;

    // One gesture event: the fingers at these normalised positions, all in `phase`.
    void touch(const std::vector<Point>& fingers, platform::TouchPhase phase, double timestamp);
    // Any event, also one of another type or one that cannot be read.
    void send(const platform::TapEvent& event);
    // The system turns every tap off for being slow, and tells each one.
    void timeOutTaps();

    // Tap creation fails while set.
    void setRefusesTaps(bool refuses);
    // Taps that exist and are not invalidated.
    std::size_t liveTapCount() const;
    std::size_t enabledTapCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ovra::sim
