#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// A critically damped spring, in points and points per second.
struct Spring {
    double value = 0;
    double velocity = 0;
    double target = 0;

    // Exactly on its target and still.
    bool isAtRest() const { return value == target && velocity == 0; }

    // Advances the spring by `dt` seconds; `decay` is e^(−ω·dt). A spring at rest stays at
    // rest, and one that is not finite comes to rest on its target.
    void step(double dt, double decay);

    friend bool operator==(const Spring&, const Spring&) = default;
};

// A window's offset from its computed origin, springing back to zero on both axes.
struct SpringDisplacement {
    Spring x;
    Spring y;

    bool isAtRest() const { return x.isAtRest() && y.isAtRest(); }

    friend bool operator==(const SpringDisplacement&, const SpringDisplacement&) = default;
};

enum class Easing { inOut, accelerating, decelerating };

// The eased progress of a progress already clamped to 0...1.
double easedProgress(Easing easing, double progress);

// A window's offset that shrinks from `start` to zero along an easing curve over a fixed
// duration, beginning at `began` (monotonic seconds, possibly in the future).
struct PacedDisplacement {
    Point start;
    double began = 0;
    double duration = 0;
    Easing easing = Easing::inOut;

    // 0 before it begins, 1 once it is over. A glide without a positive, finite duration, or
    // one that cannot be computed, is over at once.
    double progress(double now) const;
    double easedProgress(double now) const;
    Point offset(double now) const;

    friend bool operator==(const PacedDisplacement&, const PacedDisplacement&) = default;
};

// Everything that moves between layout passes: the shown view offset of each strip and the
// glides of windows to their new places. Ticks sixty times a second while anything moves, and
// not at all otherwise. Main thread only.
class ViewOffsetAnimator {
public:
    static constexpr double tickInterval = 1.0 / 60.0;
    static constexpr double largestStep = 0.05;
    static constexpr double angularFrequency = 24.0;
    static constexpr double restDistance = 0.5;
    static constexpr double restVelocity = 20.0;

    explicit ViewOffsetAnimator(platform::RunLoop& runLoop);
    ~ViewOffsetAnimator();
    ViewOffsetAnimator(const ViewOffsetAnimator&) = delete;
    ViewOffsetAnimator& operator=(const ViewOffsetAnimator&) = delete;

    // Called after every tick, also the one that stops the timer.
    std::function<void()> onUpdate;
    // The shown view offset of each strip that has one.
    std::map<StripKey, Spring> springs;
    std::map<WindowIdentifier, SpringDisplacement> displacements;
    std::map<WindowIdentifier, PacedDisplacement> pacedDisplacements;
    // Present exactly while ticking.
    std::shared_ptr<platform::Cancellable> timer;
    // Monotonic time of the last tick or start.
    double lastUpdate = 0;

    bool isTicking() const { return timer != nullptr; }
    // The current monotonic time, the time base of `lastUpdate` and of paced glides.
    double now() const;

    // Starts ticking unless already ticking.
    void start();
    // One tick.
    void update();
    // A paced glide wins over a spring displacement of the same window.
    Point displacement(WindowIdentifier window) const;
    void forgetStrips(const std::set<StripKey>& except);
    // Empties everything and stops, without calling `onUpdate`.
    void reset();

private:
    void stopTimer();

    platform::RunLoop& runLoop_;
    // The timer's handler holds this weakly, so a tick never reaches a destroyed animator.
    platform::LifetimeToken<ViewOffsetAnimator> lifetime_{*this};
};

}  // namespace ovra
