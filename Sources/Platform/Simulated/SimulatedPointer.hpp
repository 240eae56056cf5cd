#pragma once

#include <memory>

#include "Platform/Pointer.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The simulated pointer, reported in screen coordinates like the real framework does.
class SimulatedPointer final : public platform::Pointer {
public:
    explicit SimulatedPointer(std::shared_ptr<DesktopState> state);
    Point location() const override;
    std::uint32_t pressedButtons() const override;
    // Recorded for tests; posts no event, as a real warp does not.
    void warp(Point location) override;

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
