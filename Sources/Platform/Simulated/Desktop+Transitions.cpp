#include <cmath>

#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {
namespace {

double waitingTime(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

}  // namespace

void Desktop::setSheetOpen(std::uint32_t windowNumber, bool open) {
    std::lock_guard lock(state_->mutex);
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->hasSheet = open;
}

void Desktop::setMinimizeDuration(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
        application->minimizeDuration = waitingTime(seconds);
    }
}

void Desktop::setTabSwitchLag(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
        application->tabSwitchLag = waitingTime(seconds);
    }
}

}  // namespace ovra::sim
