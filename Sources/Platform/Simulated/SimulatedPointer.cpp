/*
 * Reads and moves the pointer kept in the shared desktop state, one lock per call.
 */
#include "Platform/Simulated/SimulatedPointer.hpp"

namespace ovra::sim {

SimulatedPointer::SimulatedPointer(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

Point SimulatedPointer::location() const {
    std::lock_guard lock(state_->mutex);
    // Flipped to y growing upwards: a stored y of 100 on a primary height of 900 is reported as
    // 800.
    return {state_->pointerLocation.x, state_->primaryHeight() - state_->pointerLocation.y};
}

std::uint32_t SimulatedPointer::pressedButtons() const {
    std::lock_guard lock(state_->mutex);
    return state_->pressedButtons;
}

void SimulatedPointer::warp(Point location) {
    std::lock_guard lock(state_->mutex);
    // Stored without a flip, so the point is given in the desktop's top-down coordinates.
    state_->pointerLocation = location;
    state_->pointerWarps.push_back(location);
}

}  // namespace ovra::sim
