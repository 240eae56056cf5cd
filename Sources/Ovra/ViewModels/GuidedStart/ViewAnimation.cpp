/*
 * Drives one animation by combining a curve, its duration and a repeating timer. start() notes the
 * time, each tick calls onFrame, and the first tick at or past the duration goes to end(), as
 * finish() does early. Progress is computed from the clock, so late or dropped ticks do not slow
 * the animation.
 */
#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

#include <algorithm>

namespace ovra {

double EaseOutCurve::progress(double elapsed) const {
    if (duration <= 0 || elapsed >= duration) return 1;
    const double t = std::max(0.0, elapsed / duration);
    // Half way through the time, 1 - 0.5 cubed gives 0.875.
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

ViewAnimation::ViewAnimation(platform::RunLoop& runLoop, SpringCurve spring)
    : runLoop_(runLoop), curve_([spring](double elapsed) { return spring.progress(elapsed); }),
      duration_(spring.settlingTime()) {}

ViewAnimation::ViewAnimation(platform::RunLoop& runLoop, EaseOutCurve curve)
    : runLoop_(runLoop), curve_([curve](double elapsed) { return curve.progress(elapsed); }),
      duration_(curve.settlingTime()) {}

ViewAnimation::~ViewAnimation() {
    // A frame that is running now must not touch this any more.
    lifetime_.end();
    if (ticks_) ticks_->cancel();
}

void ViewAnimation::start() {
    start_ = runLoop_.clock().monotonicTime();
    isRunning_ = true;
    // A restart keeps the live timer and only moves start_, so ticks are not doubled.
    if (ticks_ && !ticks_->isCancelled()) return;
    ticks_ = runLoop_.scheduleTimer(frameInterval, true, platform::TimerModes::common,
                                    lifetime_.guard([](ViewAnimation& animation) { animation.tick(); }));
}

void ViewAnimation::finish() {
    if (isRunning_) end();
}

double ViewAnimation::progress() const {
    if (!isRunning_) return 1;
    const double elapsed = runLoop_.clock().monotonicTime() - start_;
    if (elapsed >= duration_) return 1;
    return curve_(elapsed);
}

double ViewAnimation::clampedProgress() const { return std::clamp(progress(), 0.0, 1.0); }

void ViewAnimation::tick() {
    if (runLoop_.clock().monotonicTime() - start_ >= duration_) {
        end();
        return;
    }
    if (onFrame) onFrame();
}

void ViewAnimation::end() {
    // Cleared before the last frame, so that progress() reads exactly 1 while onFrame draws it.
    isRunning_ = false;
    if (ticks_) ticks_->cancel();
    // Made before onFrame runs, because lifetime_ may be gone afterwards.
    const auto finish = lifetime_.guard([](ViewAnimation& animation) {
        if (animation.onFinish) animation.onFinish();
    });
    if (onFrame) onFrame();
    // The frame may have destroyed the animation's owner, and the animation with it.
    finish();
}

}  // namespace ovra
