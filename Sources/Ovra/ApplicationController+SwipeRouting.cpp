// Where the swipe tracker's steps go, when the gesture tap runs, and which way the user last
// switched Spaces by swiping.
#include "Ovra/ApplicationController.hpp"

namespace ovra {

void ApplicationController::applySwipeMonitorRule() {
    // The trust state now, not the published flag, which may lag behind.
    if (isTrusted() && swipeTracker->fingerCount >= 1) {
        if (!swipeMonitor_) {
            swipeMonitor_ = std::make_unique<GestureEventTapMonitor>(swipeTracker, services.eventTaps,
                                                                     services.engine.mainRunLoop, services.engine.log);
        }
        swipeMonitor_->start();
    } else if (swipeMonitor_) {
        swipeMonitor_->stop();
    }
}

void ApplicationController::setSwipeFingerCount(std::int64_t count) {
    swipeTracker->fingerCount = count;
    applySwipeMonitorRule();
}

void ApplicationController::handleScroll(double fraction, double velocity) {
    // The first step decides the target for the whole gesture, so a practice strip that comes
    // or goes midway cannot split one swipe between two strips.
    if (!latchedSwipe_) {
        auto strip = practiceStrip();
        latchedSwipe_ = strip ? LatchedSwipe{SwipeTarget::practiceStrip, strip} : LatchedSwipe{};
    }
    if (latchedSwipe_->target == SwipeTarget::practiceStrip) {
        if (auto strip = latchedSwipe_->strip.lock()) strip->scroll(fraction);
        return;
    }
    engine_->pointerGestures().scroll(fraction, velocity);
}

void ApplicationController::handleSwipeEnd() {
    auto latched = std::exchange(latchedSwipe_, std::nullopt);
    if (!latched) {
        // An end without any step: the target is what it is now.
        auto strip = practiceStrip();
        latched = strip ? LatchedSwipe{SwipeTarget::practiceStrip, strip} : LatchedSwipe{};
    }
    if (latched->target == SwipeTarget::practiceStrip) {
        if (auto strip = latched->strip.lock()) strip->settleAfterSwipe();
        return;
    }
    engine_->pointerGestures().endScroll();
}

std::optional<HorizontalDirection> ApplicationController::recentSpaceSwipeDirection() const {
    const auto& swipe = swipeTracker->lastOtherSwipe();
    if (!swipe) return std::nullopt;
    const double age = services.engine.clock->monotonicTime() - swipe->time;
    if (age < SwipeTracker::otherSwipeWindow) return swipe->direction;
    return std::nullopt;
}

}  // namespace ovra
