#pragma once

#include <memory>

#include "Platform/PointerEventTaps.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The pointer taps of the simulated desktop. The user's pointer moves reach every enabled,
// scheduled tap whose mask holds the event's type, on the desktop's main run loop, and each
// tap may change the event before the next one sees it.
class SimulatedPointerEventTaps final : public platform::PointerEventTaps {
public:
    explicit SimulatedPointerEventTaps(std::shared_ptr<DesktopState> state);
    std::shared_ptr<platform::EventTapPort> createActiveTap(std::uint64_t eventMask, Callback callback) override;
    // Records the interval it is given.
    std::unique_ptr<platform::EventSource> makeCombinedSessionEventSource() override;
    void associateMouseAndCursor(bool associated) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
