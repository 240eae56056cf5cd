#pragma once

#include <functional>
#include <memory>

#include "Ovra/ViewModels/GuidedStart/SpringCurve.hpp"
#include "Ovra/ViewModels/Interpolation.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// A cubic ease-out over a fixed duration: quick at first, gently to the end.
struct EaseOutCurve {
    double duration = 0.15;

    double progress(double elapsed) const;
    double settlingTime() const { return duration; }
};

// The progress of one animation of a view, from 0 to 1 on a spring or an ease-out curve, read
// from the run loop's clock and stepped at 60 Hz by its timer, so a test moves it with the
// clock. Between runs the progress is 1: the view shows its target. Main thread only.
class ViewAnimation {
public:
    static constexpr double frameInterval = 1.0 / 60.0;

    ViewAnimation(platform::RunLoop& runLoop, SpringCurve spring);
    ViewAnimation(platform::RunLoop& runLoop, EaseOutCurve curve);
    ~ViewAnimation();
    ViewAnimation(const ViewAnimation&) = delete;
    ViewAnimation& operator=(const ViewAnimation&) = delete;

    // Runs from 0 again, also when it is already running.
    void start();
    // Jumps to the end at once, with its last frame and `onFinish`.
    void finish();

    bool isRunning() const { return isRunning_; }
    // May pass 1 a little on its way, as a spring does; exactly 1 once settled.
    double progress() const;
    // The progress held to 0 … 1, for what cannot overshoot (opacity, colour).
    double clampedProgress() const;

    // Every frame, the last one included.
    std::function<void()> onFrame;
    // After the last frame.
    std::function<void()> onFinish;

private:
    void tick();
    void end();

    platform::RunLoop& runLoop_;
    std::function<double(double)> curve_;
    double duration_ = 0;
    double start_ = 0;
    bool isRunning_ = false;
    std::shared_ptr<platform::Cancellable> ticks_;
    platform::LifetimeToken<ViewAnimation> lifetime_{*this};
};

}  // namespace ovra
