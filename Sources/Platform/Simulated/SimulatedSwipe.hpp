#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra::sim {

// Where a two-finger swipe is: fingers landing, moving, or lifting.
enum class ScrollPhase { began, changed, ended };

// One sample of a horizontal swipe: the travel since the previous sample in widths of the
// viewport (positive moves the viewport to the right), its phase and its monotonic time.
struct ScrollSample {
    double delta = 0;
    ScrollPhase phase = ScrollPhase::changed;
    double time = 0;

    friend bool operator==(const ScrollSample&, const ScrollSample&) = default;
};

// A swipe on the trackpad as the swipe tracker hands it on: a landing sample only starts the
// swipe; every later moving sample is one step with its velocity (its travel over the time since
// the sample before, at least a millisecond); the lifting sample ends the swipe. Each sample
// arrives on the run loop at its own time. Values are passed on as they are, even ones that are
// not finite. Main thread only.
class SimulatedSwipe {
public:
    static constexpr double minimumInterval = 0.001;

    explicit SimulatedSwipe(platform::RunLoop& runLoop);
    ~SimulatedSwipe();
    SimulatedSwipe(const SimulatedSwipe&) = delete;
    SimulatedSwipe& operator=(const SimulatedSwipe&) = delete;

    std::function<void(double delta, double velocity)> onScroll;
    std::function<void()> onEnd;

    // A landing at `start`, `steps` equal moves of `total / steps` each `interval` apart, and a
    // lifting one interval after the last move.
    static std::vector<ScrollSample> evenly(double total, int steps, double interval, double start);

    // Schedules the samples; a sample whose time has passed arrives on the next turn.
    void play(const std::vector<ScrollSample>& samples);

private:
    void deliver(const ScrollSample& sample);

    platform::RunLoop& runLoop_;
    double previousTime_ = 0;
    bool isTouching_ = false;
    std::vector<std::shared_ptr<platform::Cancellable>> pending_;
    // Scheduled samples hold this weakly: none arrives after the swipe is gone.
    platform::LifetimeToken<SimulatedSwipe> lifetime_{*this};
};

}  // namespace ovra::sim
