/*
 * Checks how the engine switches between the numbered workspaces of one space: the slides it
 * starts, the windows it parks and the renumbering that follows when an empty workspace is left.
 * Each test starts some windows, saves the active strip key in space0, builds its strips, and then
 * performs a command or calls show. The outcome is read from the session's strips, the animator's
 * tables and the window frames. Time moves when a test advances it, so a frame can be examined in
 * the middle of a slide.
 */
#include "EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

// The visible frame ends at y = 836, so a window's bottom frame has its top edge at 835; hidden
// windows wait at the right edge.
class WorkspaceTests : public EngineOperationsFixture {
protected:
    // Copies the space from space0 and replaces just the number, so a test can also name a
    // workspace that has no strip yet.
    StripKey workspace(int index) {
        StripKey key = space0;
        key.workspace = index;
        return key;
    }
    // The lookup goes by space, so the number stored inside space0 stays as it was while this
    // result changes.
    int shown() {
        return engine().workspaces().shownWorkspace(space0.spaceKey());
    }
    // Puts one-window half-width columns into a workspace other than the shown one.
    void fill(int index, const std::vector<std::uint32_t>& windows) {
        // The strip goes straight into the session without a command. A strip already stored under
        // the key is replaced, which is how a test can cut workspace 0 down to one window.
        Strip strip;
        for (const auto number : windows) {
            strip.columns.emplace_back(std::vector{*identifier(number)}, std::vector{1.0}, 0,
                                       ColumnWidth::proportion(0.5), false, ColumnPresentation::stacked);
        }
        session().strips.setStrip(workspace(index), std::move(strip));
    }
    // An empty result means the animator holds no glide for the window, which tells a window that
    // was placed at once from one that slides. The number must belong to a known window, because
    // its identifier is dereferenced.
    std::optional<PacedDisplacement> paced(std::uint32_t window) {
        const auto& table = engine().animator().glides();
        const auto found = table.find(*identifier(window));
        if (found == table.end()) return std::nullopt;
        return found->second;
    }
    // Parked windows keep one point inside the display's right edge.
    bool isParked(std::uint32_t window) { return frameOf(window) == Rect(1439, 32, 708, 796); }

    // Must be set from activeStrip() before the helpers above build keys from it.
    StripKey space0;
};

TEST_F(WorkspaceTests, FocusingDownSlidesTheOldWorkspaceOutAndTheNewOneInThenReachesOneEmptyWorkspace) {
    const auto numbers = startWithWindows(3);
    const auto a = numbers[0], b = numbers[1], c = numbers[2];
    space0 = activeStrip();
    fill(1, {c});
    arrange({{a}, {b}}, a);
    desktop.movePointer({700, 400});

    // Read before the command, because the glides below are compared with this exact start time.
    const double now = engine().animator().now();
    engine().perform(Command::focusWorkspaceDown);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(engine().activeStripKeys(), std::vector{workspace(1)});
    EXPECT_FALSE(engine().workspaces().hasPendingSlide()) << "the layout pass started the slides";
    EXPECT_TRUE(engine().workspaces().isSliding());
    // A displacement is the distance from the window's target back to where it is drawn, and it
    // shrinks to zero. A departing window heads for y = 835 and starts at 32 - 835 = -803, so it
    // is first drawn at 835 - 803 = 32, where it already was.
    EXPECT_EQ(paced(a), (PacedDisplacement{{0, 32 - 835}, now, 0.2, Easing::accelerating}));
    EXPECT_EQ(paced(b), (PacedDisplacement{{0, 32 - 835}, now, 0.2, Easing::accelerating}));
    // The arrival mirrors this: the target is 32 and the displacement +803, so c enters from 835.
    // It starts 0.2 after the command, just when the departures end, and runs until 0.48.
    EXPECT_EQ(paced(c), (PacedDisplacement{{0, 835 - 32}, now + 0.2, 0.28, Easing::decelerating}));
    settle();
    ASSERT_FALSE(activatedWindows().empty());
    EXPECT_EQ(activatedWindows().back(), c);

    // Half of the 0.2 departure has passed, so a is between its two ends while c has not begun.
    advance(0.1);
    EXPECT_GT(frameOf(a).minY(), 32);
    EXPECT_LT(frameOf(a).minY(), 835) << "on its way down";
    EXPECT_TRUE(isParked(c)) << "waits for the departures";
    // The total is now 0.1 + 0.25 = 0.35, inside the arrival's span from 0.2 to 0.48.
    advance(0.25);
    EXPECT_GT(frameOf(c).minY(), 32);
    EXPECT_LT(frameOf(c).minY(), 835) << "on its way up";
    advance(1);
    EXPECT_EQ(frameOf(c), Rect(8, 32, 708, 796));
    EXPECT_TRUE(isParked(a));
    EXPECT_TRUE(isParked(b));
    EXPECT_FALSE(engine().workspaces().isSliding());

    engine().perform(Command::focusWorkspaceDown);
    EXPECT_EQ(shown(), 2) << "the empty workspace below the last";
    advance(1);
    EXPECT_TRUE(isParked(c));

    // Clears what the last switch left behind, so that an empty table after the next command
    // proves that it started no slide.
    engine().animator().forgetDisplacements();
    engine().perform(Command::focusWorkspaceDown);
    EXPECT_EQ(shown(), 2) << "nothing below the empty one";
    EXPECT_TRUE(engine().animator().glides().empty());
}

TEST_F(WorkspaceTests, FocusingUpFromTheTopDoesNothing) {
    const auto numbers = startWithWindows(2);
    space0 = activeStrip();
    // Gives the space a second workspace, so a switch in the wrong direction would have something
    // to show and would be noticed.
    fill(1, {numbers[1]});
    arrange({{numbers[0]}}, numbers[0]);
    engine().perform(Command::focusWorkspaceUp);
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(engine().workspaces().hasPendingSlide());
    EXPECT_TRUE(engine().animator().glides().empty());
}

TEST_F(WorkspaceTests, MovingAColumnDownMakesANewWorkspaceAndOnlyTheOthersSlide) {
    const auto numbers = startWithWindows(2);
    const auto a = numbers[0], b = numbers[1];
    space0 = activeStrip();
    arrange({{a}, {b}}, b);
    // Workspace 1 has no strip yet; moving b there creates it, and the shown workspace and the
    // focus follow b. Only a is left behind, so only a needs a glide.
    engine().perform(Command::moveToWorkspaceDown);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(columns(workspace(0)), (Columns{{a}}));
    EXPECT_EQ(columns(workspace(1)), (Columns{{b}}));
    EXPECT_EQ(focusedWindowOfStrip(), b);
    EXPECT_TRUE(paced(a).has_value()) << "departs";
    EXPECT_FALSE(paced(b).has_value()) << "moved, not slid";
    advance(1);
    EXPECT_TRUE(isParked(a));
}

TEST_F(WorkspaceTests, MovingTheOnlyColumnUpRemovesItsWorkspaceAndRenumbersTheOnesBelow) {
    const auto numbers = startWithWindows(3);
    const auto a = numbers[0], b = numbers[1], c = numbers[2];
    space0 = activeStrip();
    fill(0, {a});
    fill(2, {c});
    // Workspace 1 is shown between two filled neighbours, so that emptying it leaves a gap which
    // the workspace below has to close.
    engine().workspaces().setShownWorkspace(space0.spaceKey(), 1);
    fill(1, {b});
    engine().focus(*identifier(b));
    advance(1);

    engine().perform(Command::moveToWorkspaceUp);
    EXPECT_EQ(shown(), 0);
    // The moved column lands after the one already there. Workspace 1 is then empty and
    // disappears, and c's workspace takes its number.
    EXPECT_EQ(columns(workspace(0)), (Columns{{a}, {b}}));
    EXPECT_EQ(focusedWindowOfStrip(), b);
    EXPECT_EQ(columns(workspace(1)), (Columns{{c}}));
    EXPECT_EQ(session().strips.find(workspace(2)), nullptr);
}

TEST_F(WorkspaceTests, CompactingRenumbersEveryStoredKeyOfTheSpace) {
    const auto numbers = startWithWindows(3);
    const auto a = numbers[0], c = numbers[2];
    space0 = activeStrip();
    arrange({{a}}, a);
    fill(2, {c});
    engine().workspaces().setShownWorkspace(space0.spaceKey(), 1);  // shown and empty
    // The next lines store the key of workspace 2 in every place checked below: a spring, a
    // window's last place and a running scroll gesture. The different rest values, 123 and 77,
    // show which spring survives.
    engine().animator().placeAtRest(workspace(2), 123);
    engine().animator().placeAtRest(workspace(1), 77);
    managed(numbers[1])->lastPlace = ManagedWindow::Place{workspace(2), std::nullopt};
    engine().pointerGestures().beginScrollGesture(workspace(2), 5);

    // Leaving the empty workspace 1 removes it, so 2 becomes 1. The call returns the key under
    // which the requested strip is now found; workspace 0 lies above the gap and keeps its number.
    EXPECT_EQ(engine().workspaces().show(workspace(0)), workspace(0));
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(columns(workspace(1)), (Columns{{c}}));
    EXPECT_EQ(session().strips.find(workspace(2)), nullptr);
    EXPECT_EQ(engine().animator().springs().at(workspace(1)), (Spring{123, 0, 123})) << "the old 1 was removed";
    EXPECT_FALSE(engine().animator().springs().contains(workspace(2)));
    EXPECT_EQ(managed(numbers[1])->lastPlace->key, workspace(1));
    EXPECT_EQ(engine().pointerGestures().scrollingStrip(), workspace(1));

    // A Space that is not shown keeps its numbers.
    StripKey elsewhere = workspace(3);
    elsewhere.space = 999;
    EXPECT_EQ(engine().workspaces().show(elsewhere), elsewhere);
    EXPECT_FALSE(engine().workspaces().recordedShownWorkspace(elsewhere.spaceKey()));
}

TEST_F(WorkspaceTests, WithAnimationsOffTheSwitchIsOneLayoutPass) {
    const auto numbers = startWithWindows(2);
    space0 = activeStrip();
    fill(1, {numbers[1]});
    arrange({{numbers[0]}}, numbers[0]);
    // The settle that follows finishes the work of the preference change, so the checks after the
    // command concern the switch alone.
    changePreferences([](Preferences& preferences) { preferences.animationsEnabled = false; });
    settle();
    engine().perform(Command::focusWorkspaceDown);
    EXPECT_FALSE(engine().workspaces().hasPendingSlide());
    EXPECT_TRUE(engine().animator().glides().empty());
    settle();
    EXPECT_TRUE(isParked(numbers[0]));
    EXPECT_EQ(frameOf(numbers[1]), Rect(8, 32, 708, 796));
}

TEST_F(WorkspaceTests, NoWindowSlidesTowardsADisplayBelow) {
    // This display starts at y = 900. A window 796 high that slid down to y = 835 would reach 1631
    // and cross it, so the switch has to do without slides.
    desktop.addDisplay({"Below", Rect(0, 900, 1440, 900), std::nullopt});
    const auto numbers = startWithWindows(2);
    space0 = activeStrip();
    fill(1, {numbers[1]});
    arrange({{numbers[0]}}, numbers[0]);
    desktop.movePointer({700, 400});
    engine().perform(Command::focusWorkspaceDown);
    EXPECT_EQ(shown(), 1);
    EXPECT_FALSE(paced(numbers[0]).has_value());
    EXPECT_FALSE(paced(numbers[1]).has_value());
    settle();
    EXPECT_TRUE(isParked(numbers[0])) << "parked at once";
    EXPECT_FALSE(frameOf(numbers[0]).intersects(Rect(0, 900, 1440, 900))) << "not onto the lower display";
    EXPECT_EQ(frameOf(numbers[1]), Rect(8, 32, 708, 796)) << "placed at once";
}

}  // namespace
}  // namespace ovra::test
