/*
 * Follows one gesture from sample to sample: the first sample sets the origin, later ones decide
 * the axis, and horizontal ones become scroll steps. Swipes with other finger counts run through a
 * separate origin, so neither kind disturbs the other's state.
 */
#include "Ovra/Input/SwipeTracker.hpp"

#include <algorithm>
#include <cmath>

namespace ovra {

SwipeTracker::SwipeTracker(std::shared_ptr<const platform::Clock> clock) : clock_(std::move(clock)) {}

void SwipeTracker::track(std::int64_t count, std::optional<Centroid> centroid, double timestamp) {
    if (!std::isfinite(timestamp) || (centroid && (!std::isfinite(centroid->x) || !std::isfinite(centroid->y)))) {
        return;
    }
    // Must come before the finger count check, which returns for just the counts recorded here.
    recordOtherSwipe(count, centroid);

    if (fingerCount < 1 || count != fingerCount || !centroid) {
        endGesture();
        return;
    }
    if (!origin_) {
        origin_ = centroid;
        previous_ = Previous{centroid->x, timestamp};
        return;
    }
    if (axis_ == Axis::undetermined) {
        const float dx = std::fabs(centroid->x - origin_->x);
        const float dy = std::fabs(centroid->y - origin_->y);
        if (std::max(dx, dy) <= axisThreshold) return;
        // Equal movement on both axes counts as vertical.
        axis_ = dy < dx ? Axis::horizontal : Axis::vertical;
        // Travel made before the decision is dropped: the deciding sample itself reports a step of
        // 0.
        previous_ = Previous{centroid->x, timestamp};
        if (axis_ == Axis::vertical) return;
    }
    if (axis_ != Axis::horizontal || !previous_) return;

    const Previous step = *previous_;
    // Stored before onScroll runs, so a callback that ends the gesture does not have its reset
    // overwritten.
    previous_ = Previous{centroid->x, timestamp};
    if (!onScroll) return;
    // Moving from 0.50 to 0.45 in 0.01 s gives travel 0.05, delta 0.08 and velocity 8.
    const float travel = step.x - centroid->x;
    const double delta = static_cast<double>(travel) * deltaScale;
    // Two finite positions far beyond the trackpad can still differ by more than a float holds.
    if (!std::isfinite(delta)) return;
    double interval = timestamp - step.timestamp;
    // Equal or backward timestamps would otherwise divide by zero or flip the velocity's sign.
    if (interval <= minimumInterval) interval = minimumInterval;
    onScroll(delta, delta / interval);
}

void SwipeTracker::endGesture() {
    const bool wasHorizontal = axis_ == Axis::horizontal;
    axis_ = Axis::undetermined;
    origin_.reset();
    previous_.reset();
    // Reset first: onEnd may feed the tracker again.
    if (wasHorizontal && onEnd) onEnd();
}

void SwipeTracker::recordOtherSwipe(std::int64_t count, const std::optional<Centroid>& centroid) {
    if (count < 3 || count == fingerCount || !centroid) {
        otherSwipeOrigin_.reset();
        return;
    }
    if (otherSwipeOrigin_ && otherSwipeOrigin_->count == count) {
        const float dx = centroid->x - otherSwipeOrigin_->x;
        if (std::fabs(dx) <= otherSwipeThreshold) return;
        // The origin stays, so each further sample beyond the threshold renews direction and time.
        lastOtherSwipe_ = OtherSwipe{dx < 0 ? HorizontalDirection::right : HorizontalDirection::left,
                                     clock_->monotonicTime()};
        return;
    }
    otherSwipeOrigin_ = OtherSwipeOrigin{count, centroid->x};
}

std::optional<HorizontalDirection> SwipeTracker::recentOtherSwipeDirection() const {
    if (!lastOtherSwipe_) return std::nullopt;
    const double age = clock_->monotonicTime() - lastOtherSwipe_->time;
    // An age of exactly 2.0 seconds is already too old.
    if (age < 0 || age >= otherSwipeWindow) return std::nullopt;
    return lastOtherSwipe_->direction;
}

}  // namespace ovra
