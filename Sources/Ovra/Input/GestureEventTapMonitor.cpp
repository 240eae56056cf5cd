/*
 * Receives gesture events through a listen-only tap and reduces each to the number of fingers
 * still touching and their average position for the tracker. start() creates, schedules and
 * enables the tap, and removeTap() undoes this for both stop() and the destructor. Events enter at
 * handle(), which deals with a disabled tap itself and passes the others to receive().
 */
#include "Ovra/Input/GestureEventTapMonitor.hpp"

#include <cmath>
#include <limits>

namespace ovra {
namespace {

// Checked before narrowing, since converting a double beyond the range of float is undefined
// behaviour.
bool representable(double value) {
    return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

}  // namespace

GestureEventTapMonitor::GestureEventTapMonitor(std::shared_ptr<SwipeTracker> tracker,
                                               std::shared_ptr<platform::EventTaps> taps,
                                               platform::RunLoop& mainRunLoop, std::shared_ptr<platform::LogSink> log)
    : tracker_(std::move(tracker)),
      taps_(std::move(taps)),
      runLoop_(mainRunLoop),
      log_(std::move(log)) {}

// The tap goes before the token its callback depends on. Unlike stop(), this does not end a
// gesture in the shared tracker.
GestureEventTapMonitor::~GestureEventTapMonitor() {
    removeTap();
    lifetime_.end();
}

bool GestureEventTapMonitor::start() {
    // A second tap would report each event twice.
    if (tap_) return true;
    auto tap = taps_->createListenOnlyTap(
        gestureEventMask,
        lifetime_.guard([](GestureEventTapMonitor& self, const platform::TapEvent& event) { self.handle(event); }));
    if (!tap) {
        log_->append("Could not create the gesture event tap");
        return false;
    }
    // Stored before it is enabled, so handle() can already reach it when the first event arrives.
    tap_ = std::move(tap);
    tap_->schedule(runLoop_);
    tap_->setEnabled(true);
    return true;
}

void GestureEventTapMonitor::stop() {
    if (!tap_) return;
    removeTap();
    tracker_->endGesture();
}

void GestureEventTapMonitor::removeTap() {
    if (!tap_) return;
    tap_->setEnabled(false);
    tap_->unschedule();
    tap_->invalidate();
    tap_.reset();
}

void GestureEventTapMonitor::handle(const platform::TapEvent& event) {
    if (event.type == platform::EventType::tapDisabledByTimeout ||
        event.type == platform::EventType::tapDisabledByUserInput) {
        // The system has switched the tap off and gestures stop arriving until it is enabled
        // again. The tap may be gone if the notice comes after removal.
        if (tap_) tap_->setEnabled(true);
        return;
    }
    receive(event);
}

void GestureEventTapMonitor::receive(const platform::TapEvent& event) {
    if (event.type != platform::EventType::gesture || !event.touches) return;
    double sumX = 0;
    double sumY = 0;
    std::int64_t count = 0;
    for (const auto& touch : *event.touches) {
        // Lifted fingers can still be listed in the event. With touches at x 0.2 and 0.4 and a
        // third that ended, the count is 2 and the average 0.3.
        if (touch.phase == platform::TouchPhase::ended || touch.phase == platform::TouchPhase::cancelled) continue;
        sumX += touch.normalizedX;
        sumY += touch.normalizedY;
        ++count;
    }
    // Stays empty when no finger is left; the tracker is still called, with a count of 0.
    std::optional<SwipeTracker::Centroid> centroid;
    if (count > 0) {
        const double x = sumX / static_cast<double>(count);
        const double y = sumY / static_cast<double>(count);
        // A position no trackpad reports (not finite, or beyond what a float holds) is noise.
        if (!representable(x) || !representable(y)) return;
        centroid = SwipeTracker::Centroid{static_cast<float>(x), static_cast<float>(y)};
    }
    tracker_->track(count, centroid, event.timestamp);
}

}  // namespace ovra
