#pragma once

#include <memory>

namespace ovra::platform {

// Time in seconds. Wall time counts from 00:00:00 UTC on 1 January 1970 and can jump (the user
// sets the clock); monotonic time only moves forward and keeps counting while the machine
// sleeps, so deadlines and ages are measured on it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double wallTime() const = 0;
    virtual double monotonicTime() const = 0;
};

// The machine's clocks (CLOCK_REALTIME and CLOCK_BOOTTIME).
class SystemClock final : public Clock {
public:
    double wallTime() const override;
    double monotonicTime() const override;
    static std::shared_ptr<SystemClock> shared();
};

// A clock that tests hold and move. Both times start at the given values and advance together;
// `setWallTime` steps the wall clock alone, as a user changing the time would.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double wallStart = 1'800'000'000.0, double monotonicStart = 1000.0);
    double wallTime() const override;
    double monotonicTime() const override;
    void advance(double seconds);
    void setWallTime(double seconds);

private:
    double wall_;
    double monotonic_;
};

}  // namespace ovra::platform
