#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    bool isTicking() const { return timer_ != nullptr; }
    // The current monotonic time, the time base of the ticks and of paced glides.
    double now() const;
    // Monotonic time of the last tick or start.
    double lastUpdate() const { return lastUpdate_; }
    // The seconds one tick advances by after `elapsed` seconds: a tick may come late, but one
    // step never covers more than `largestStep`, so a stall does not fling the springs.
    static double stepLength(double elapsed);

    // ---- Strips ----
    // The shown view offset of the strip, while it has a spring.
    std::optional<double> shownOffset(const StripKey& key) const;
    std::optional<Spring> spring(const StripKey& key) const;
    const std::map<StripKey, Spring>& springs() const { return springs_; }
    // Springs the strip from where it is shown towards `target`, or places it at rest there
    // when it has no spring yet.
    void springTo(const StripKey& key, double target);
    // Shows the strip at `offset`, still.
    void placeAtRest(const StripKey& key, double offset);
    // Puts the strip's spring in exactly this state and ticks while it moves.
    void place(const StripKey& key, Spring spring);
    void forgetStrips(const std::set<StripKey>& except);
    // Gives every spring the key `renamed` answers for it, dropping those it answers nothing
    // for; of two springs renamed alike, the later key's wins.
    void renameStrips(const std::function<std::optional<StripKey>(const StripKey&)>& renamed);

    // ---- Windows ----
    // A paced glide wins over a spring displacement of the same window.
    Point displacement(WindowIdentifier window) const;
    bool isGliding(WindowIdentifier window) const { return pacedDisplacements_.contains(window); }
    // Whether the window's glide begins only after `now`.
    bool waitsToGlide(WindowIdentifier window, double now) const;
    const std::map<WindowIdentifier, SpringDisplacement>& displacements() const { return displacements_; }
    const std::map<WindowIdentifier, PacedDisplacement>& glides() const { return pacedDisplacements_; }
    // The window springs back from `displacement` to its place; ticks.
    void displace(WindowIdentifier window, SpringDisplacement displacement);
    // The window glides from `glide.start` to its place; ticks.
    void glide(WindowIdentifier window, PacedDisplacement glide);
    // The window is shown at its place at once.
    void forgetWindow(WindowIdentifier window);
    // Every window is shown at its place at once; the strips keep their springs.
    void forgetDisplacements();

    // Starts ticking unless already ticking.
    void start();
    // One tick.
    void update();
    // Empties everything and stops, without calling `onUpdate`.
    void reset();

private:
    void stopTimer();

    platform::RunLoop& runLoop_;
    // The shown view offset of each strip that has one.
    std::map<StripKey, Spring> springs_;
    std::map<WindowIdentifier, SpringDisplacement> displacements_;
    std::map<WindowIdentifier, PacedDisplacement> pacedDisplacements_;
    // Present exactly while ticking.
    std::shared_ptr<platform::Cancellable> timer_;
    double lastUpdate_ = 0;
    // The timer's handler holds this weakly, so a tick never reaches a destroyed animator.
    platform::LifetimeToken<ViewOffsetAnimator> lifetime_{*this};
};

}  // namespace ovra
