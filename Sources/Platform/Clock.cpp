#include "Platform/Clock.hpp"

#include <time.h>

namespace ovra::platform {

namespace {

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

double SystemClock::wallTime() const { return secondsOf(CLOCK_REALTIME); }

// CLOCK_BOOTTIME, not CLOCK_MONOTONIC: the latter stops while the machine sleeps.
double SystemClock::monotonicTime() const { return secondsOf(CLOCK_BOOTTIME); }

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

VirtualClock::VirtualClock(double wallStart, double monotonicStart)
    : wall_(wallStart), monotonic_(monotonicStart) {}

double VirtualClock::wallTime() const { return wall_; }

double VirtualClock::monotonicTime() const { return monotonic_; }

void VirtualClock::advance(double seconds) {
    // Monotonic time never goes back, and a NaN would poison every later deadline.
    if (!(seconds > 0)) return;
    wall_ += seconds;
    monotonic_ += seconds;
}

void VirtualClock::setWallTime(double seconds) { wall_ = seconds; }

}  // namespace ovra::platform
