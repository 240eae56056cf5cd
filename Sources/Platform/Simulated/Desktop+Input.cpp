/*
 * Sets whether event monitors are available and returns a copy of the recorded pointer warps, each
 * under the state's lock.
 */
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

void Desktop::setEventMonitorsAvailable(bool available) {
    std::lock_guard lock(state_->mutex);
    state_->eventMonitorsAvailable = available;
}

std::vector<Point> Desktop::pointerWarps() const {
    std::lock_guard lock(state_->mutex);
    return state_->pointerWarps;
}

}  // namespace ovra::sim
