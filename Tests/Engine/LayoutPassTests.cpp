/*
 * Tests the layout pass, which turns strips into window frames, decides whether windows jump,
 * spring or glide, and sends the frames that changed. A typical test starts windows, arranges them
 * into columns, edits the strip directly, runs a layout and lets the queues settle before reading
 * the frames received. The animator is checked alongside: springs move a strip's view,
 * displacements and glides shift single windows, and shownOrigin tells a pass where a window was
 * last seen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

class LayoutPassTests : public EngineOperationsFixture {
protected:
    // Changes the active strip without asking for a layout, so a test decides itself when and how
    // the pass runs.
    void setStrip(const std::function<void(Strip&)>& change) {
        session().strips.edit(activeStrip(), [&](Strip& strip) {
            change(strip);
            return true;
        });
    }
};

TEST_F(LayoutPassTests, FramesAreRoundedToWholePoints) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    setStrip([](Strip& strip) {
        strip.setWidth(ColumnWidth::fixed(799.5), 0);
        strip.viewOffset = -92.5;  // the column starts at 8 + 92.5 = 100.5
    });
    engine().layout(LayoutAnimation::immediate);
    settle();
    // Origin and size are rounded separately: 100.5 becomes 101 and 799.5 becomes 800. The flag
    // marks a resize as well as a move.
    EXPECT_EQ(receivedFrames(numbers[0]), (std::vector<ReceivedFrame>{{{101, 32, 800, 796}, true}}));
}

TEST_F(LayoutPassTests, OnlyChangedFramesAreSentAndAMoveIsNoResize) {
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0], b = numbers[1];
    arrange({{a}, {b}}, a);

    engine().applyFrames();
    engine().applyFrames();
    settle();
    EXPECT_TRUE(receivedFrames(a).empty());
    EXPECT_TRUE(receivedFrames(b).empty());

    setStrip([](Strip& strip) { strip.viewOffset = -100; });
    engine().layout(LayoutAnimation::immediate);
    settle();
    // Half-width columns are 708 wide with 8-point gaps, so they rest at 8 and 8 + 708 + 8 = 724;
    // an offset of −100 puts them at 108 and 824. Just the position differs, hence no resize.
    EXPECT_EQ(receivedFrames(a), (std::vector<ReceivedFrame>{{{108, 32, 708, 796}, false}}));
    EXPECT_EQ(receivedFrames(b), (std::vector<ReceivedFrame>{{{824, 32, 708, 796}, false}}));
}

TEST_F(LayoutPassTests, WindowsHeldByTheUserOrATransitionGetNoFrame) {
    const auto numbers = startWithWindows(2);
    const auto other = launch("com.example.Terminal");
    const auto shell = open(other, "Shell", Rect(300, 300, 600, 400));
    advance(1);
    const std::uint32_t a = numbers[0], b = numbers[1];
    arrange({{a}, {b, shell}}, a);

    desktop.setPressedButtons(1);  // a drag lasts only while the button is down
    engine().pointerGestures().beginDragging(*identifier(b));
    managed(a)->transition = ManagedWindow::Transition{WindowTransition::minimizing, engine().now() + 0.5};
    setStrip([](Strip& strip) { strip.viewOffset = -50; });
    engine().layout(LayoutAnimation::immediate);
    settle();
    EXPECT_TRUE(receivedFrames(a).empty());  // its whole application is in transition
    EXPECT_TRUE(receivedFrames(b).empty());  // dragged
    // Shell shares b's column but belongs to another application and is neither dragged nor in
    // transition, so it moves without the others.
    EXPECT_EQ(receivedFrames(shell).size(), 1u);

    engine().pointerGestures().cancelDragging();
    // Reaches the end of the transition exactly. The frames held back do not count as sent, so the
    // next pass delivers them: a at 8 + 50 = 58 and b at 724 + 50 = 774, with b half of 796 − 8,
    // or 394, high.
    advance(0.5);
    engine().layout(LayoutAnimation::immediate);
    settle();
    EXPECT_EQ(receivedFrames(a), (std::vector<ReceivedFrame>{{{58, 32, 708, 796}, false}}));
    EXPECT_EQ(receivedFrames(b), (std::vector<ReceivedFrame>{{{774, 32, 708, 394}, false}}));
}

TEST_F(LayoutPassTests, WindowsGlideFromWhereTheyWereShownUnlessTooFarOrTooClose) {
    struct Case {
        const char* name;
        double shownX;
        std::optional<Point> displacement;
    };
    // The window belongs at 8, so the displacement is shownX − 8. The limit is twice the display's
    // 1440 points: 2881 lies just past 2880. At 8.4 the 0.4 points are too little to animate.
    const Case cases[] = {
        {"500 pt to the left glides", 8 - 500, Point{-500, 0}},
        {"past two display widths jumps", 8 - 2881, std::nullopt},
        {"within half a point stays", 8.4, std::nullopt},
    };
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    const auto window = managed(numbers[0]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->shownOrigin = ManagedWindow::ShownOrigin{activeStrip(), {c.shownX, 32}};
        engine().layout(LayoutAnimation::animated);
        const auto found = engine().animator().displacements().find(window->identifier);
        if (c.displacement) {
            ASSERT_NE(found, engine().animator().displacements().end());
            EXPECT_NEAR(found->second.x.value, c.displacement->x, 1e-9);
            EXPECT_EQ(found->second.y.value, c.displacement->y);
        } else {
            EXPECT_EQ(found, engine().animator().displacements().end());
        }
        // Lets the animation run out, so that the next case does not begin with a leftover
        // displacement.
        advance(2);
    }
}

TEST_F(LayoutPassTests, AGlideThatAlreadyLeadsThereIsKept) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    const auto window = managed(numbers[0]);
    auto& animator = engine().animator();
    const PacedDisplacement glide{{-300, 0}, animator.now(), 0.5, Easing::decelerating};
    struct Case {
        const char* name;
        double shownX;
        bool kept;
    };
    // The glide's offset is −300 now: a window shown 0.9 pt from there keeps it, 1 pt does not.
    for (const Case c : {Case{"0.9 pt away", 8 - 300 + 0.9, true}, Case{"1 pt away", 8 - 300 + 1, false}}) {
        SCOPED_TRACE(c.name);
        animator.glide(window->identifier, glide);
        window->shownOrigin = ManagedWindow::ShownOrigin{activeStrip(), {c.shownX, 32}};
        engine().layout(LayoutAnimation::animated);
        // A kept glide gets no spring displacement and a dropped one is replaced by it, so the two
        // do not add up on one window.
        EXPECT_EQ(animator.isGliding(window->identifier), c.kept);
        EXPECT_EQ(animator.displacements().contains(window->identifier), !c.kept);
        advance(2);
    }
}

TEST_F(LayoutPassTests, GlidingWindowFollowsItsSpringTickByTick) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    managed(numbers[0])->shownOrigin = ManagedWindow::ShownOrigin{activeStrip(), {108, 32}};
    engine().layout(LayoutAnimation::animated);
    settle();
    // The first pass shows it where it was; one tick later it has sprung e^(−0.4)·140 % of the way.
    EXPECT_EQ(receivedFrames(numbers[0]).back().frame, Rect(108, 32, 708, 796));
    mainLoop.advance(1.0 / 60);
    settle();
    // One tick of a critically damped spring leaves (1 + 0.4) · e^(−0.4) of the 100 points, about
    // 93.8, so the window stands at 8 + 93.8, rounded to 102.
    EXPECT_EQ(receivedFrames(numbers[0]).back().frame, Rect(std::round(8 + std::exp(-0.4) * 140), 32, 708, 796));
    advance(2);
    EXPECT_EQ(frameOf(numbers[0]), Rect(8, 32, 708, 796));
    EXPECT_FALSE(engine().animator().isTicking());
}

TEST_F(LayoutPassTests, SpringsFollowAnimatedPassesAndJumpOtherwise) {
    const auto numbers = startWithWindows(3);
    arrange({{numbers[0]}, {numbers[1]}, {numbers[2]}}, numbers[0]);
    const StripKey key = activeStrip();
    // A reference, so it shows the outcome of later passes and ticks; values needed for a
    // comparison, like the velocity and the moving spring, are copied first.
    const auto& springs = engine().animator().springs();

    const StripKey gone{"no longer connected", 1, 0};
    engine().animator().placeAtRest(gone, 10);
    setStrip([](Strip& strip) { strip.viewOffset = 300; });
    engine().layout(LayoutAnimation::animated);
    EXPECT_FALSE(springs.contains(gone));  // the springs of strips that no longer exist go
    EXPECT_EQ(springs.at(key), (Spring{0, 0, 300}));
    EXPECT_TRUE(engine().animator().isTicking());
    mainLoop.advance(1.0 / 60);
    const double velocity = springs.at(key).velocity;
    ASSERT_GT(velocity, 0);

    // Retargeted while moving: value and velocity carry on.
    setStrip([](Strip& strip) { strip.viewOffset = 600; });
    const Spring moving = springs.at(key);
    engine().layout(LayoutAnimation::animated);
    EXPECT_EQ(springs.at(key), (Spring{moving.value, moving.velocity, 600}));

    // Without animations every spring rests on its target and windows jump.
    changePreferences([](Preferences& preferences) { preferences.animationsEnabled = false; });
    settle();
    // A displacement for an identifier no window here has, which the pass must clear as well.
    engine().animator().displace(WindowIdentifier(999), {{5, 0, 0}, {0, 0, 0}});
    setStrip([](Strip& strip) { strip.viewOffset = 100; });
    engine().layout(LayoutAnimation::animated);
    EXPECT_EQ(springs.at(key), (Spring{100, 0, 100}));
    EXPECT_TRUE(engine().animator().displacements().empty());
}

TEST_F(LayoutPassTests, APacedPassJumpsStripsAndGlidesWindowsOnce) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const StripKey key = activeStrip();
    const auto window = managed(numbers[1]);

    session().paceOfNextLayout = 0.5;
    setStrip([](Strip& strip) { strip.viewOffset = 200; });
    engine().layout(LayoutAnimation::animated);
    // The strip is at 200 at once, which moves the second window's place from 724 to 524; a glide
    // starting at +200 keeps it where it was seen and brings it over in the given time.
    EXPECT_EQ(engine().animator().springs().at(key), (Spring{200, 0, 200}));
    ASSERT_TRUE(engine().animator().glides().contains(window->identifier));
    const auto glide = engine().animator().glides().at(window->identifier);
    EXPECT_EQ(glide.start, (Point{200, 0}));
    EXPECT_EQ(glide.duration, 0.5);
    EXPECT_EQ(glide.easing, Easing::inOut);
    // The pace is used up by this pass, so the following layout springs as usual.
    EXPECT_FALSE(session().paceOfNextLayout);

    advance(2);
    setStrip([](Strip& strip) { strip.viewOffset = 0; });
    engine().layout(LayoutAnimation::animated);
    EXPECT_EQ(engine().animator().springs().at(key).target, 0);
    EXPECT_EQ(engine().animator().springs().at(key).value, 200);  // springs again
}

TEST_F(LayoutPassTests, AStripUnderTheFingersKeepsItsSpring) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const StripKey key = activeStrip();
    engine().animator().placeAtRest(key, 250);
    engine().pointerGestures().beginScrollGesture(key, 40);
    // The gesture owns the strip's view: the pass must not aim the spring at the new offset 0, or
    // the strip would pull away from the fingers.
    setStrip([](Strip& strip) { strip.viewOffset = 0; });
    engine().layout(LayoutAnimation::animated);
    EXPECT_EQ(engine().animator().springs().at(key), (Spring{250, 0, 250}));
}

TEST_F(LayoutPassTests, AWindowWaitingForItsGlideIsParkedBeyondTheDisplay) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    const auto window = managed(numbers[0]);
    engine().animator().glide(window->identifier, {{0, 0}, engine().now() + 0.2, 0.28, Easing::inOut});
    window->shownOrigin = ManagedWindow::ShownOrigin{activeStrip(), {8, 32}};
    engine().applyFrames();
    settle();
    // 1440 + 1440, parked back onto the display's right edge with its one-point sliver.
    EXPECT_EQ(receivedFrames(numbers[0]), (std::vector<ReceivedFrame>{{{1439, 32, 708, 796}, false}}));
    // The one-point sliver at 1439 does not count as being in view.
    EXPECT_TRUE(session().windowsInView.empty());
}

TEST_F(LayoutPassTests, StoppingReturnsScrolledOutWindowsIntoTheVisibleFrame) {
    const auto numbers = startWithWindows(3);
    const std::uint32_t a = numbers[0], b = numbers[1], c = numbers[2];
    arrange({{a}, {b}, {c}}, b, 508);  // a at x = −500, c past the right edge
    // With an offset of 508 the columns stand at −500, 216 and 932, the last ending at 1640.
    // Stopping moves a and c just far enough to lie fully within the 1440 points, while b keeps
    // its place.
    engine().stop();
    settle();
    EXPECT_EQ(frameOf(a), Rect(0, 32, 708, 796));
    EXPECT_EQ(frameOf(b), Rect(216, 32, 708, 796));
    EXPECT_EQ(frameOf(c), Rect(1440 - 708, 32, 708, 796));
    EXPECT_FALSE(receivedFrames(a).front().resizes);
}

TEST_F(LayoutPassTests, StripUnderThePointer) {
    startWithWindows(1);
    desktop.movePointer({700, 400});
    EXPECT_EQ(engine().stripKeyUnderPointer(), activeStrip());
    desktop.movePointer({-50, 400});
    EXPECT_EQ(engine().stripKeyUnderPointer(), std::nullopt);
    desktop.movePointer({700, 400});
    const auto uuid = activeStrip().displayUUID;
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {uuid}; });
    // The pointer is back over the display, so it is the disabled display that leaves no strip
    // here.
    EXPECT_EQ(engine().stripKeyUnderPointer(), std::nullopt);
}

}  // namespace
}  // namespace ovra::test
