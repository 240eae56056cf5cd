#pragma once

#include <cmath>

namespace ovra::platform {

// Shared timing rules of every RunLoop implementation.

// A delay that is negative or not a number means "as soon as possible".
inline double sanitizedDelay(double delay) { return delay > 0 ? delay : 0; }

// A timer's interval of zero or less (or not a number) becomes 0.1 ms, as with the system's
// timers, so a repeating timer cannot spin the loop.
inline double sanitizedTimerInterval(double interval) { return interval > 0 ? interval : 0.0001; }

// The deadline after `deadline` on the timer's schedule that lies after `now`: a late timer
// fires once and keeps its period instead of catching up.
inline double nextRepeatDeadline(double deadline, double interval, double now) {
    double next = deadline + interval;
    if (next > now) return next;
    const double missed = std::floor((now - deadline) / interval);
    next = deadline + (missed + 1) * interval;
    // Rounding can leave it on or before `now`; one more period settles it.
    return next > now ? next : next + interval;
}

}  // namespace ovra::platform
