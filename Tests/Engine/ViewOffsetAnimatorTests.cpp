/*
 * Tests the animator that moves strips and windows: springs kept per strip, spring displacements
 * and timed glides kept per window. A test stores state with place(), displace() or glide(), calls
 * start(), and then moves time on a manual run loop. Each tick steps what is stored, drops what
 * has finished, calls onUpdate, and stops the timer once nothing moves. Much of the suite is about
 * that last step, because a value that never comes to rest, such as a NaN, would keep the timer
 * running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Ovra/Engine/ViewOffsetAnimator.hpp"
#include "Platform/ManualRunLoop.hpp"

namespace ovra {
namespace {

// The two keys differ in their last field alone, so a test that uses both shows that strips are
// told apart by it.
const StripKey key{"display-1", 1, 0};
const StripKey otherKey{"display-1", 1, 1};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

class ViewOffsetAnimatorTests : public ::testing::Test {
protected:
    // Counts the reports, so a test can tell a tick that happened from one that did not.
    ViewOffsetAnimatorTests() {
        animator.onUpdate = [this] { ++updates; };
    }

    void tickOnce() { runLoop.advance(ViewOffsetAnimator::tickInterval); }

    // Declared before the animator, which is built on it. Members are destroyed in reverse order,
    // so the run loop also outlives the animator.
    platform::ManualRunLoop runLoop;
    ViewOffsetAnimator animator{runLoop};
    int updates = 0;
};

TEST_F(ViewOffsetAnimatorTests, OneTickStepsACriticallyDampedSpring) {
    animator.place(key, {100, 0, 0});
    animator.start();
    tickOnce();

    // The spring starts at 100 with no velocity and target 0. With a rate of 24 and a tick of 1/60
    // s the exponent is 24/60 = 0.4. The value becomes (100 + 0.4 × 100) × e^-0.4 = 93.845 and the
    // velocity -2400 × 0.4 × e^-0.4 = -643.507.
    const Spring spring = *animator.spring(key);
    EXPECT_NEAR(spring.value, std::exp(-0.4) * 140, 1e-9);
    EXPECT_NEAR(spring.value, 93.845, 5e-4);
    EXPECT_NEAR(spring.velocity, -643.507, 5e-4);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(animator.isTicking());
}

TEST_F(ViewOffsetAnimatorTests, SpringComesToRestAndTheTimerStops) {
    animator.place(key, {100, 0, 0});
    animator.start();
    runLoop.advance(2);

    // Exact zeros, not merely small values: a decaying exponential never reaches its target by
    // itself, so the spring has to be set to rest for the timer to stop.
    EXPECT_EQ(*animator.spring(key), (Spring{0, 0, 0}));
    EXPECT_FALSE(animator.isTicking());
    EXPECT_EQ(runLoop.pendingCount(), 0u);
    const int updatesAtRest = updates;
    runLoop.advance(1);
    EXPECT_EQ(updates, updatesAtRest);
}

TEST_F(ViewOffsetAnimatorTests, ElapsedTimeOfATickIsClampedToItsLargestStep) {
    struct Case {
        const char* name;
        double elapsed;
        double expectedDt;
    };
    // A negative or NaN elapsed time must give 0. A negative step would run the spring backwards,
    // and a NaN would spread into its value.
    const Case cases[] = {
        {"a pause of 2 s counts as 0.05 s", 2.0, 0.05},
        {"a last update in the future counts as no time", -1.0, 0.0},
        {"a last update that is not a time counts as no time", nan, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewOffsetAnimator::stepLength(c.elapsed), c.expectedDt);
    }

    // A tick after a stall of 2 s springs by the largest step only.
    animator.place(key, {100, 0, 0});
    // Moves the clock without running the timer, as a stalled process would. The update then steps
    // by 0.05 s: e^-1.2 × 220, about 66.26, where a full 2 s would have brought the spring
    // practically to 0.
    runLoop.virtualClock().advance(2);
    animator.update();
    EXPECT_NEAR(animator.spring(key)->value, std::exp(-24 * 0.05) * (100 + 0.05 * 2400), 1e-9);
    // The last update is set to the present, so the remaining 1.95 s are dropped and not made up
    // by later ticks.
    EXPECT_DOUBLE_EQ(animator.lastUpdate(), animator.now());
}

TEST_F(ViewOffsetAnimatorTests, SpringNearItsTargetSnapsToRest) {
    // A plain step would leave about 0.487 with a velocity of about 1.45. Exact zeros therefore
    // show that the spring was snapped to its target.
    animator.place(key, {0.4, 10, 0});
    animator.start();
    tickOnce();
    EXPECT_EQ(*animator.spring(key), (Spring{0, 0, 0}));
    EXPECT_FALSE(animator.isTicking());
    EXPECT_EQ(updates, 1);  // the tick that stops the timer still reports
}

TEST_F(ViewOffsetAnimatorTests, SpringAtRestStaysAtRest) {
    // The order is value, velocity, target.
    Spring spring{42, 0, 42};
    // The caller passes the decay factor along with the step, and the two must match: for 1/60 s
    // it is e^(-24/60).
    spring.step(1.0 / 60, std::exp(-0.4));
    EXPECT_EQ(spring, (Spring{42, 0, 42}));
}

TEST_F(ViewOffsetAnimatorTests, NonFiniteSpringsComeToRestSoTheTimerStops) {
    struct Case {
        const char* name;
        Spring spring;
        Spring rest;
    };
    // The resting place is the target if that is finite, else the value if that is finite, else 0.
    // The target is set to the same place, so the spring stays there.
    const Case cases[] = {
        {"value not a number", {nan, 0, 30}, {30, 0, 30}},
        {"infinite velocity", {10, infinity, 30}, {30, 0, 30}},
        {"target not a number rests where it is", {10, 5, nan}, {10, 0, 10}},
        {"nothing finite rests at zero", {nan, nan, -infinity}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The animator is shared by all cases; placing a spring replaces the one before, and each
        // case ends with the timer stopped.
        animator.place(key, c.spring);
        animator.start();
        tickOnce();
        EXPECT_EQ(*animator.spring(key), c.rest);
        EXPECT_FALSE(animator.isTicking());
    }
}

TEST_F(ViewOffsetAnimatorTests, NonFiniteDisplacementIsRemovedOnTheNextTick) {
    const WindowIdentifier window(7);
    animator.displace(window, {{nan, 0, 0}, {3, infinity, 0}});
    animator.glide(WindowIdentifier(8), {{infinity, 0}, animator.now(), 0.3, Easing::inOut});
    // An infinite glide offset already reads as no offset before a tick has removed it, so it
    // cannot reach a window's frame.
    EXPECT_EQ(animator.displacement(WindowIdentifier(8)), (Point{0, 0}));
    animator.start();
    tickOnce();
    EXPECT_TRUE(animator.displacements().empty());
    EXPECT_TRUE(animator.glides().empty());
    EXPECT_FALSE(animator.isTicking());
}

TEST_F(ViewOffsetAnimatorTests, SpringDisplacementsDecayAndAreRemovedAtRest) {
    const WindowIdentifier window(3);
    animator.displace(window, {{-200, 0, 0}, {50, 0, 0}});
    animator.start();
    tickOnce();
    // Each axis is a spring of its own with target 0 and grows by the same factor 1.4 before the
    // decay: -200 gives -280 and 50 gives 70.
    const Point moved = animator.displacement(window);
    EXPECT_NEAR(moved.x, std::exp(-0.4) * -280, 1e-9);
    EXPECT_NEAR(moved.y, std::exp(-0.4) * 70, 1e-9);

    runLoop.advance(2);
    EXPECT_FALSE(animator.displacements().contains(window));
    EXPECT_EQ(animator.displacement(window), (Point{0, 0}));
    EXPECT_FALSE(animator.isTicking());
}

TEST_F(ViewOffsetAnimatorTests, PacedGlideWaitsForItsBeginningThenEases) {
    const WindowIdentifier window(5);
    const double began = animator.now() + 0.2;
    animator.glide(window, {{-300, 40}, began, 0.28, Easing::inOut});
    // A spring on the same window; its 99 must not show while the glide exists.
    animator.displace(window, {{99, 0, 0}, {99, 0, 0}});
    animator.start();

    // Still 0.01 s before the glide begins, so the window is held at the full offset.
    runLoop.advance(0.19);
    EXPECT_EQ(animator.displacement(window), (Point{-300, 40}));  // the paced glide wins

    // Only the clock moves here, without a tick. The offset is computed from the current time when
    // asked for, so it is right between ticks too: half of (-300, 40) is left.
    runLoop.virtualClock().advance(began + 0.14 - animator.now());  // halfway: smoothstep 0.5
    EXPECT_NEAR(animator.displacement(window).x, -150, 1e-9);
    EXPECT_NEAR(animator.displacement(window).y, 20, 1e-9);

    double removedAt = 0;
    // Replaces the fixture's counter and notes the first update at which the glide is gone; the
    // zero marks that it has not been seen yet.
    animator.onUpdate = [&] {
        if (removedAt == 0 && !animator.isGliding(window)) removedAt = animator.now();
    };
    runLoop.advance(0.5);
    // Removal happens in a tick, so it can come up to one tick interval after the end but not
    // before it. The 1e-9 absorbs rounding.
    EXPECT_GE(removedAt, began + 0.28 - 1e-9);
    EXPECT_LT(removedAt, began + 0.28 + ViewOffsetAnimator::tickInterval + 1e-9);
}

TEST_F(ViewOffsetAnimatorTests, EasingCurves) {
    struct Case {
        Easing easing;
        double progress;
        double eased;
    };
    // The values follow 3p² - 2p³ for inOut (0.1875 - 0.03125 = 0.15625), p³ for accelerating and
    // 1 - (1 - p)³ for decelerating.
    const Case cases[] = {
        {Easing::inOut, 0.25, 0.15625},      {Easing::inOut, 1, 1},
        {Easing::accelerating, 0.5, 0.125},  {Easing::accelerating, 0, 0},
        {Easing::decelerating, 0.5, 0.875},  {Easing::decelerating, 1, 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(easedProgress(c.easing, c.progress), c.eased);
}

TEST_F(ViewOffsetAnimatorTests, GlideWithoutPositiveDurationIsAtItsEnd) {
    for (const double duration : {0.0, -1.0, nan}) {
        SCOPED_TRACE(duration);
        // The glide begins now, so dividing elapsed time by a duration of 0 would be 0/0. Such a
        // glide has to count as finished, with no offset left.
        const PacedDisplacement glide{{120, -30}, animator.now(), duration, Easing::decelerating};
        EXPECT_EQ(glide.progress(animator.now()), 1.0);
        EXPECT_EQ(glide.offset(animator.now()), (Point{0, 0}));
    }
}

TEST_F(ViewOffsetAnimatorTests, WindowWithoutDisplacementIsNotOffset) {
    EXPECT_EQ(animator.displacement(WindowIdentifier(1)), (Point{0, 0}));
}

TEST_F(ViewOffsetAnimatorTests, ForgetStripsKeepsOnlyTheGivenKeys) {
    animator.place(key, {1, 0, 1});
    animator.place(otherKey, {2, 0, 2});
    // The argument lists the strips to keep, so an empty list, as below, drops them all.
    animator.forgetStrips({otherKey});
    EXPECT_FALSE(animator.springs().contains(key));
    EXPECT_TRUE(animator.springs().contains(otherKey));
    animator.forgetStrips({});
    EXPECT_TRUE(animator.springs().empty());
}

TEST_F(ViewOffsetAnimatorTests, ResetWhileTickingStopsWithoutAnotherUpdate) {
    // One of each kind of movement, all unfinished after one tick, so the timer is certainly
    // running when reset() is called.
    animator.place(key, {100, 0, 0});
    animator.displace(WindowIdentifier(1), {{5, 0, 0}, {0, 0, 0}});
    animator.glide(WindowIdentifier(2), {{5, 5}, animator.now(), 1, Easing::inOut});
    animator.start();
    tickOnce();
    ASSERT_EQ(updates, 1);

    animator.reset();
    EXPECT_FALSE(animator.isTicking());
    EXPECT_TRUE(animator.springs().empty());
    EXPECT_TRUE(animator.displacements().empty());
    EXPECT_TRUE(animator.glides().empty());
    runLoop.advance(1);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(runLoop.pendingCount(), 0u);
}

TEST_F(ViewOffsetAnimatorTests, StartingTwiceKeepsOneTimer) {
    animator.place(key, {100, 0, 0});
    animator.start();
    ASSERT_EQ(runLoop.pendingCount(), 1u);
    // A second timer would double the updates; the single update after one tick confirms that
    // there is still one.
    animator.start();
    EXPECT_EQ(runLoop.pendingCount(), 1u);
    tickOnce();
    EXPECT_EQ(updates, 1);
}

TEST_F(ViewOffsetAnimatorTests, DestroyedAnimatorIsNeverTicked) {
    auto local = std::make_unique<ViewOffsetAnimator>(runLoop);
    int localUpdates = 0;
    local->onUpdate = [&] { ++localUpdates; };
    local->place(key, {100, 0, 0});
    local->start();
    // This is the smart pointer's reset, which destroys the animator while its timer is pending;
    // it is not the animator's own reset(). A timer left in the run loop would call into freed
    // memory.
    local.reset();
    runLoop.advance(1);
    EXPECT_EQ(localUpdates, 0);
}

}  // namespace
}  // namespace ovra
