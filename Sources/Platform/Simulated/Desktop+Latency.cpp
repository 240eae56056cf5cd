/*
 * Makes simulated applications and windows slow or unresponsive to certain requests. Each setter
 * takes the state's lock and stores a setting for one process or window; none of them posts a
 * notice. Times pass through a shared helper, except an endless focus lag.
 */
#include <algorithm>
#include <cmath>

#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

void Desktop::setNotificationDelay(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->setWaitingTime(processIdentifier, &ApplicationRecord::notificationDelay, seconds);
}

void Desktop::setWindowListDelay(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->setWaitingTime(processIdentifier, &ApplicationRecord::windowListDelay, seconds);
}

void Desktop::setIgnoresActivation(std::int32_t processIdentifier, bool ignores) {
    std::lock_guard lock(state_->mutex);
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
        application->ignoresActivation = ignores;
    }
}

void Desktop::setFocusRequestLag(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    // A process that is not running is ignored. Minus infinity and NaN go through waitingTime like
    // the finite values; only plus infinity is stored as it is.
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
        // Infinity is meaningful here: the request is never carried out.
        application->focusRequestLag = std::isinf(seconds) && seconds > 0 ? seconds : waitingTime(seconds);
    }
}

void Desktop::setResizeSteps(std::uint32_t windowNumber, int steps, double interval) {
    std::lock_guard lock(state_->mutex);
    if (WindowRecord* window = state_->findWindow(windowNumber)) {
        // A resize takes at least one step: 0 or -3 becomes 1.
        window->resizeSteps = std::max(1, steps);
        window->resizeStepInterval = waitingTime(interval);
    }
}

}  // namespace ovra::sim
