#include "Ovra/Engine/ViewOffsetAnimator.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ovra {
namespace {

bool isFinite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

}  // namespace

void Spring::step(double dt, double decay) {
    if (isAtRest()) return;
    if (!std::isfinite(value) || !std::isfinite(velocity) || !std::isfinite(target)) {
        // Nothing sensible can follow from a broken spring; stop it so the timer can stop. A
        // target that is itself broken gives way to where the spring is, or to zero.
        if (!std::isfinite(target)) target = std::isfinite(value) ? value : 0;
        value = target;
        velocity = 0;
        return;
    }
    constexpr double omega = ViewOffsetAnimator::angularFrequency;
    const double x = value - target;
    const double a = velocity + omega * x;
    const double nextX = decay * (x + dt * a);
    const double nextVelocity = decay * (velocity - dt * a * omega);
    value = target + nextX;
    velocity = nextVelocity;
    if (std::abs(nextX) < ViewOffsetAnimator::restDistance &&
        std::abs(nextVelocity) < ViewOffsetAnimator::restVelocity) {
        value = target;
        velocity = 0;
    }
}

double easedProgress(Easing easing, double p) {
    switch (easing) {
        case Easing::inOut: return p * p * (3 - 2 * p);
        case Easing::accelerating: return p * p * p;
        case Easing::decelerating: {
            const double rest = 1 - p;
            return 1 - rest * rest * rest;
        }
    }
    return 1;
}

double PacedDisplacement::progress(double now) const {
    if (!(duration > 0) || !std::isfinite(duration) || !std::isfinite(began) || !std::isfinite(now) ||
        !isFinite(start)) {
        return 1;
    }
    return std::clamp((now - began) / duration, 0.0, 1.0);
}

double PacedDisplacement::easedProgress(double now) const {
    return ovra::easedProgress(easing, progress(now));
}

Point PacedDisplacement::offset(double now) const {
    const double remaining = 1 - easedProgress(now);
    if (remaining == 0) return {};
    return {start.x * remaining, start.y * remaining};
}

ViewOffsetAnimator::ViewOffsetAnimator(platform::RunLoop& runLoop)
    : lastUpdate(runLoop.clock().monotonicTime()),
      runLoop_(runLoop) {}

ViewOffsetAnimator::~ViewOffsetAnimator() { stopTimer(); }

double ViewOffsetAnimator::now() const { return runLoop_.clock().monotonicTime(); }

void ViewOffsetAnimator::start() {
    if (timer) return;
    lastUpdate = now();
    timer = runLoop_.scheduleTimer(tickInterval, true, platform::TimerModes::common,
                                   lifetime_.guard([](ViewOffsetAnimator& animator) { animator.update(); }));
}

void ViewOffsetAnimator::update() {
    const double current = now();
    // The monotonic clock never goes back, but a tick may come late: one step never covers
    // more than 0.05 s, so a stall does not fling the springs.
    const double elapsed = current - lastUpdate;
    const double dt = std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, largestStep) : 0.0;
    lastUpdate = current;
    const double decay = std::exp(-angularFrequency * dt);

    bool stripsAtRest = true;
    for (auto& [key, spring] : springs) {
        spring.step(dt, decay);
        stripsAtRest = stripsAtRest && spring.isAtRest();
    }
    for (auto entry = displacements.begin(); entry != displacements.end();) {
        entry->second.x.step(dt, decay);
        entry->second.y.step(dt, decay);
        entry = entry->second.isAtRest() ? displacements.erase(entry) : std::next(entry);
    }
    std::erase_if(pacedDisplacements,
                  [current](const auto& entry) { return entry.second.easedProgress(current) >= 1; });

    if (stripsAtRest && displacements.empty() && pacedDisplacements.empty()) stopTimer();
    if (onUpdate) onUpdate();
}

Point ViewOffsetAnimator::displacement(WindowIdentifier window) const {
    if (const auto paced = pacedDisplacements.find(window); paced != pacedDisplacements.end()) {
        return paced->second.offset(now());
    }
    if (const auto spring = displacements.find(window); spring != displacements.end()) {
        return {spring->second.x.value, spring->second.y.value};
    }
    return {};
}

void ViewOffsetAnimator::forgetStrips(const std::set<StripKey>& except) {
    std::erase_if(springs, [&except](const auto& entry) { return !except.contains(entry.first); });
}

void ViewOffsetAnimator::reset() {
    springs.clear();
    displacements.clear();
    pacedDisplacements.clear();
    stopTimer();
}

void ViewOffsetAnimator::stopTimer() {
    if (!timer) return;
    timer->cancel();
    timer.reset();
}

}  // namespace ovra
