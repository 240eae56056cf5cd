/*
 * Holds the moving state of strips and windows and advances it on one shared timer. Springs are
 * integrated tick by tick, while paced glides are computed from the clock whenever they are asked
 * for. Methods that set something in motion store its state and call start; each update then steps
 * the springs, drops finished displacements and glides, stops the timer once nothing moves, and
 * calls onUpdate. Strip springs stay in their map after coming to rest, so the shown offset can
 * still be read. Removing entries leaves the timer alone, and the next tick stops it if nothing
 * else moves.
 */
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
    // This is the exact solution of a critically damped spring, not an approximation, so one long
    // step lands where several short ones would. With value 100, target 0, no velocity and dt
    // 1/60, omega * dt is 0.4 and decay about 0.670: the value becomes about 93.8 and the velocity
    // about -643.
    constexpr double omega = ViewOffsetAnimator::angularFrequency;
    const double x = value - target;
    const double a = velocity + omega * x;
    const double nextX = decay * (x + dt * a);
    const double nextVelocity = decay * (velocity - dt * a * omega);
    value = target + nextX;
    velocity = nextVelocity;
    // Both limits must hold: a fast spring crossing its target is near it but not done. The snap
    // makes the values exact, because isAtRest compares for equality and the timer runs until it
    // holds.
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
    // The negated comparison also catches a NaN duration. Answering 1 makes update drop such a
    // glide on its next tick.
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
    // Returning early keeps a start that is not finite from being multiplied by zero, which would
    // give NaN.
    if (remaining == 0) return {};
    return {start.x * remaining, start.y * remaining};
}

ViewOffsetAnimator::ViewOffsetAnimator(platform::RunLoop& runLoop)
    : runLoop_(runLoop),
      lastUpdate_(runLoop.clock().monotonicTime()) {}

ViewOffsetAnimator::~ViewOffsetAnimator() { stopTimer(); }

double ViewOffsetAnimator::now() const { return runLoop_.clock().monotonicTime(); }

double ViewOffsetAnimator::stepLength(double elapsed) {
    // The monotonic clock never goes back, but a tick may come late.
    return std::isfinite(elapsed) ? std::clamp(elapsed, 0.0, largestStep) : 0.0;
}

std::optional<double> ViewOffsetAnimator::shownOffset(const StripKey& key) const {
    const auto found = springs_.find(key);
    if (found == springs_.end()) return std::nullopt;
    return found->second.value;
}

std::optional<Spring> ViewOffsetAnimator::spring(const StripKey& key) const {
    const auto found = springs_.find(key);
    if (found == springs_.end()) return std::nullopt;
    return found->second;
}

void ViewOffsetAnimator::springTo(const StripKey& key, double target) {
    const auto found = springs_.find(key);
    if (found == springs_.end()) {
        placeAtRest(key, target);
        return;
    }
    // Value and velocity are kept, so a strip already moving turns towards the new target without
    // a jump.
    found->second.target = target;
    if (!found->second.isAtRest()) start();
}

void ViewOffsetAnimator::placeAtRest(const StripKey& key, double offset) {
    springs_.insert_or_assign(key, Spring{offset, 0, offset});
}

void ViewOffsetAnimator::place(const StripKey& key, Spring spring) {
    springs_.insert_or_assign(key, spring);
    if (!spring.isAtRest()) start();
}

void ViewOffsetAnimator::forgetStrips(const std::set<StripKey>& except) {
    std::erase_if(springs_, [&except](const auto& entry) { return !except.contains(entry.first); });
}

void ViewOffsetAnimator::renameStrips(const std::function<std::optional<StripKey>(const StripKey&)>& renamed) {
    // A separate map lets two strips exchange keys without one overwriting the other midway.
    std::map<StripKey, Spring> springs;
    for (const auto& [key, spring] : springs_) {
        if (const auto newKey = renamed(key)) springs.insert_or_assign(*newKey, spring);
    }
    springs_ = std::move(springs);
}

Point ViewOffsetAnimator::displacement(WindowIdentifier window) const {
    if (const auto paced = pacedDisplacements_.find(window); paced != pacedDisplacements_.end()) {
        return paced->second.offset(now());
    }
    if (const auto spring = displacements_.find(window); spring != displacements_.end()) {
        return {spring->second.x.value, spring->second.y.value};
    }
    return {};
}

bool ViewOffsetAnimator::waitsToGlide(WindowIdentifier window, double now) const {
    const auto paced = pacedDisplacements_.find(window);
    return paced != pacedDisplacements_.end() && paced->second.began > now;
}

void ViewOffsetAnimator::displace(WindowIdentifier window, SpringDisplacement displacement) {
    displacements_.insert_or_assign(window, displacement);
    start();
}

void ViewOffsetAnimator::glide(WindowIdentifier window, PacedDisplacement glide) {
    pacedDisplacements_.insert_or_assign(window, glide);
    start();
}

void ViewOffsetAnimator::forgetWindow(WindowIdentifier window) {
    pacedDisplacements_.erase(window);
    displacements_.erase(window);
}

void ViewOffsetAnimator::forgetDisplacements() {
    displacements_.clear();
    pacedDisplacements_.clear();
}

void ViewOffsetAnimator::start() {
    if (timer_) return;
    // Time spent idle must not count as motion: after ten idle seconds the first tick would
    // otherwise advance the springs by the full 0.05.
    lastUpdate_ = now();
    timer_ = runLoop_.scheduleTimer(tickInterval, true, platform::TimerModes::common,
                                    lifetime_.guard([](ViewOffsetAnimator& animator) { animator.update(); }));
}

void ViewOffsetAnimator::update() {
    const double current = now();
    const double dt = stepLength(current - lastUpdate_);
    lastUpdate_ = current;
    // Every spring shares dt and omega, so the exponential is computed once for each tick.
    const double decay = std::exp(-angularFrequency * dt);

    bool stripsAtRest = true;
    for (auto& [key, spring] : springs_) {
        spring.step(dt, decay);
        stripsAtRest = stripsAtRest && spring.isAtRest();
    }
    for (auto entry = displacements_.begin(); entry != displacements_.end();) {
        entry->second.x.step(dt, decay);
        entry->second.y.step(dt, decay);
        entry = entry->second.isAtRest() ? displacements_.erase(entry) : std::next(entry);
    }
    // A glide that has not begun has progress 0, so it stays and keeps the timer running until its
    // time comes.
    std::erase_if(pacedDisplacements_,
                  [current](const auto& entry) { return entry.second.easedProgress(current) >= 1; });

    // Stopping comes before the callback: if onUpdate sets something moving, start then finds no
    // timer and schedules a new one. In the other order that motion would lose its timer at once.
    if (stripsAtRest && displacements_.empty() && pacedDisplacements_.empty()) stopTimer();
    if (onUpdate) onUpdate();
}

void ViewOffsetAnimator::reset() {
    springs_.clear();
    displacements_.clear();
    pacedDisplacements_.clear();
    stopTimer();
}

void ViewOffsetAnimator::stopTimer() {
    if (!timer_) return;
    timer_->cancel();
    timer_.reset();
}

}  // namespace ovra
