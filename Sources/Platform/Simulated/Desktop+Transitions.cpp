/*
 * Stores, under the state's lock, whether a window has a sheet open and how long an application
 * takes to minimize windows and switch tabs. The sheet setter ignores an unknown window, and none
 * of the setters posts a notice.
 */
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

void Desktop::setSheetOpen(std::uint32_t windowNumber, bool open) {
    std::lock_guard lock(state_->mutex);
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->hasSheet = open;
}

void Desktop::setMinimizeDuration(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->setWaitingTime(processIdentifier, &ApplicationRecord::minimizeDuration, seconds);
}

void Desktop::setTabSwitchLag(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->setWaitingTime(processIdentifier, &ApplicationRecord::tabSwitchLag, seconds);
}

}  // namespace ovra::sim
