/*
 * Plays timed samples through the run loop and turns the moving ones into steps with a velocity.
 * play posts each sample as an item of its own; deliver takes them one at a time and keeps the
 * touching flag and the previous time between them, so the samples need to be in time order.
 */
#include "Platform/Simulated/SimulatedSwipe.hpp"

#include <algorithm>

namespace ovra::sim {

SimulatedSwipe::SimulatedSwipe(platform::RunLoop& runLoop)
    : runLoop_(runLoop) {}

SimulatedSwipe::~SimulatedSwipe() {
    lifetime_.end();
    for (const auto& item : pending_) item->cancel();
}

std::vector<ScrollSample> SimulatedSwipe::evenly(double total, int steps, double interval, double start) {
    std::vector<ScrollSample> samples{{0, ScrollPhase::began, start}};
    // With no steps only the landing and the lifting remain, and the division below is never
    // reached. evenly(0.6, 3, 0.01, 5) lands at 5, moves 0.2 at 5.01, 5.02 and 5.03, and lifts at
    // 5.04.
    const int count = std::max(steps, 0);
    for (int index = 1; index <= count; ++index) {
        samples.push_back({total / count, ScrollPhase::changed, start + index * interval});
    }
    samples.push_back({0, ScrollPhase::ended, start + (count + 1) * interval});
    return samples;
}

void SimulatedSwipe::play(const std::vector<ScrollSample>& samples) {
    const double now = runLoop_.clock().monotonicTime();
    for (const auto& sample : samples) {
        double delay = sample.time - now;
        if (!(delay > 0)) delay = 0;  // also a time that is not a number
        pending_.push_back(
            runLoop_.postAfter(delay, lifetime_.guard([sample](SimulatedSwipe& swipe) { swipe.deliver(sample); })));
    }
}

void SimulatedSwipe::deliver(const ScrollSample& sample) {
    switch (sample.phase) {
        case ScrollPhase::began:
            isTouching_ = true;
            previousTime_ = sample.time;
            return;
        case ScrollPhase::changed: {
            if (!isTouching_) return;
            // Without the floor two samples at the same time would divide by zero; with it, a
            // travel of 0.2 reads as 200 widths a second.
            const double interval = std::max(sample.time - previousTime_, minimumInterval);
            previousTime_ = sample.time;
            if (onScroll) onScroll(sample.delta, sample.delta / interval);
            return;
        }
        case ScrollPhase::ended:
            if (!isTouching_) return;
            isTouching_ = false;
            if (onEnd) onEnd();
            return;
    }
}

}  // namespace ovra::sim
