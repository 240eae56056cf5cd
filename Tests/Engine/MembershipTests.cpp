#include <gtest/gtest.h>

#include "CommandInterface/Command.hpp"
#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class MembershipTests : public EngineFixture {
protected:
    MembershipTests() {
        editor = application("com.example.Editor")
                     .window("Left", Rect(100, 100, 600, 500), left)
                     .window("Right", Rect(300, 100, 600, 500), right)
                     .activate();
    }

    // The window has been sent a frame (its own, when no layout pass has sent one yet).
    void markLaidOut(std::uint32_t number) {
        auto& applied = managed(number)->appliedFrame;
        if (!applied) applied = desktop.window(number)->frame;
    }

    std::int32_t editor = 0;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

TEST_F(MembershipTests, WhileInsertionIsDeferredNoWindowEntersAStrip) {
    start();
    const auto window = managed(left);
    engine().stripMembership().removeFromStrip(*window);
    engine().stripMembership().setDefersInsertion(true);
    EXPECT_FALSE(engine().stripMembership().updateMembership(*window, std::nullopt));
    EXPECT_FALSE(engine().isTiled(*window));
    engine().stripMembership().setDefersInsertion(false);
    EXPECT_TRUE(engine().stripMembership().updateMembership(*window, std::nullopt));
    EXPECT_TRUE(engine().isTiled(*window));
}

TEST_F(MembershipTests, LeavingAStripRemembersWidthAndNeighbour) {
    start();
    ASSERT_EQ(activeColumns(), (Columns{{left}, {right}}));
    const auto window = managed(right);
    engine().stripMembership().removeFromStrip(*window);
    EXPECT_EQ(window->lastColumnWidth, ColumnWidth::proportion(0.5));
    ASSERT_TRUE(window->lastPlace);
    EXPECT_EQ(window->lastPlace->key, activeStrip());
    EXPECT_EQ(window->lastPlace->predecessor, identifier(left));
    EXPECT_EQ(window->appliedFrame, std::nullopt);
    // Back in, it lands beside its old neighbour.
    EXPECT_TRUE(engine().stripMembership().updateMembership(*window, std::nullopt));
    EXPECT_EQ(activeColumns(), (Columns{{left}, {right}}));
}

TEST_F(MembershipTests, AWindowOnADisabledDisplayLeavesItsStrip) {
    start();
    const auto uuid = activeStrip().displayUUID;
    changePreferences([&](Preferences& preferences) { preferences.disabledDisplays = {uuid}; });
    settle();
    EXPECT_FALSE(engine().isTiled(*managed(left)));
    EXPECT_TRUE(engine().activeStripKeys().empty());
    EXPECT_FALSE(engine().isOnActiveSpace(activeStrip()));
    changePreferences([](Preferences& preferences) { preferences.disabledDisplays.clear(); });
    settle();
    EXPECT_TRUE(engine().isTiled(*managed(left)));
}

TEST_F(MembershipTests, AWindowNotOnScreenEntersOnlyWhileBeingRestored) {
    start();
    desktop.setMinimized(left, true);
    settle();
    const auto window = managed(left);
    ASSERT_FALSE(engine().isTiled(*window));
    advance(0.1);  // past the window server's short cache
    // Restored from the Dock: not drawn yet, but the restore deadline lies ahead.
    const WindowState restored{true, "Left", false, false, Rect(100, 100, 600, 500)};
    EXPECT_FALSE(engine().stripMembership().updateMembership(*window, restored));
    window->transition = ManagedWindow::Transition{WindowTransition::restoring, clock->monotonicTime() + 1.2};
    EXPECT_TRUE(engine().stripMembership().updateMembership(*window, restored));
    EXPECT_TRUE(engine().isTiled(*window));
    EXPECT_TRUE(engine().stripMembership().isApplicationInTransition(editor));
    advance(1.2);
    EXPECT_FALSE(engine().stripMembership().isApplicationInTransition(editor));
}

TEST_F(MembershipTests, TheMomentOfMinimisingIsKeptWhileTheWindowStaysMinimised) {
    start();
    desktop.setMinimized(left, true);
    settle();
    const auto window = managed(left);
    const double since = window->minimizedSince;
    EXPECT_EQ(since, clock->monotonicTime());
    advance(3);
    EXPECT_FALSE(engine().stripMembership().updateMembership(*window, std::nullopt));
    EXPECT_EQ(window->minimizedSince, since);
}

TEST_F(MembershipTests, AReplacementWithinTwoPointsTakesTheClosedWindowsSlotAndFocus) {
    struct Case {
        double offset;
        bool takesSlot;
    };
    for (const Case entry : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(entry.offset);
        EngineScene scene;
        std::uint32_t left = 0, right = 0;
        const std::int32_t editor = scene.application("com.example.Editor")
                                        .window("Left", Rect(100, 100, 600, 500), left)
                                        .window("Right", Rect(300, 100, 600, 500), right)
                                        .activate();
        scene.start();
        scene.advance(1);
        ASSERT_EQ(scene.session().focus.focusedWindow, scene.identifier(right));
        // The slot: where the last layout pass put the window, at the size it kept.
        const Rect frame(300, 100, 600, 500);
        scene.managed(right)->appliedFrame = frame;
        scene.managed(right)->measuredSize = frame.size;
        scene.desktop.closeWindow(right);
        scene.settle();
        ASSERT_EQ(scene.engine().stripMembership().vacancies().size(), 1u);
        const auto replacement = scene.open(
            editor, "Right again",
            Rect(frame.minX() + entry.offset, frame.minY() - entry.offset, frame.width(), frame.height()));
        scene.advance(0.05);
        ASSERT_TRUE(scene.managed(replacement));
        if (entry.takesSlot) {
            EXPECT_TRUE(scene.engine().stripMembership().vacancies().empty());
            EXPECT_EQ(scene.activeColumns(), (Columns{{left}, {replacement}}));
            EXPECT_EQ(scene.session().focus.focusedWindow, scene.identifier(replacement));
        } else {
            // A column of its own; the closed window's slot is held until the grace period ends.
            EXPECT_EQ(scene.activeColumns().size(), 3u);
            scene.advance(0.1);
            EXPECT_TRUE(scene.engine().stripMembership().vacancies().empty());
            EXPECT_EQ(scene.activeColumns().size(), 2u);
        }
    }
}

TEST_F(MembershipTests, AClosedFocusedWindowPassesTheFocusOnWhenItsSlotCloses) {
    const auto third = open(editor, "Third", Rect(500, 100, 600, 500));
    desktop.setDropsNotification(editor, platform::AXNotification::focusedWindowChanged, true);
    desktop.setDropsNotification(editor, platform::AXNotification::mainWindowChanged, true);
    start();
    advance(1);
    ASSERT_EQ(session().focus.focusedWindow, identifier(third));
    markLaidOut(third);
    const auto closed = identifier(third);
    desktop.clearRequests();
    desktop.closeWindow(third);
    advance(0.14);
    EXPECT_EQ(session().focus.focusedWindow, closed);  // the slot is held
    advance(0.01);
    const auto strip = session().strips.find(activeStrip());
    ASSERT_TRUE(strip);
    ASSERT_TRUE(strip->focusedWindow());
    EXPECT_EQ(session().focus.focusedWindow, strip->focusedWindow());
    EXPECT_EQ(activatedWindows(), std::vector<std::uint32_t>{windowNumberOf(*strip->focusedWindow())});
    EXPECT_EQ(strip->columns.size(), 2u);
}

// The focused window's slot passes the focus to the strip's focused window, which may be closing
// as well: the focus then waits in that slot, and when it closes too passes on to the next window
// of the strip, or lapses when none is left.
TEST_F(MembershipTests, FocusPassedToAClosingWindowWaitsInItsSlot) {
    for (const bool keepsAWindow : {false, true}) {
        SCOPED_TRACE(keepsAWindow);
        EngineScene scene;
        const auto editor = scene.launch("com.example.Editor");
        const auto browser = scene.launch("com.example.Browser");
        const auto music = scene.launch("com.example.Music");
        const auto notes = scene.open(editor, "Notes", Rect(100, 100, 600, 500));
        scene.open(browser, "Start Page", Rect(200, 120, 800, 600));
        if (keepsAWindow) scene.open(music, "Tracks", Rect(300, 140, 600, 500));
        scene.start();
        // The command asks for the focus, so the reports of the closings fall in its settling
        // period and are not followed.
        scene.engine().perform(Command::toggleFullWidth);
        scene.settle();
        const auto focused = scene.identifier(notes);
        ASSERT_EQ(scene.session().focus.focusedWindow, focused);
        ASSERT_TRUE(scene.session().focus.settling);
        const auto columns = scene.activeColumns();
        ASSERT_EQ(columns.size(), keepsAWindow ? 3u : 2u);
        ASSERT_EQ(columns[0].front(), notes);
        scene.desktop.clearRequests();
        // Notes, then its neighbour, the column the strip focuses once Notes has left.
        scene.desktop.closeWindow(notes);
        scene.settle();
        scene.desktop.closeWindow(columns[1].front());
        scene.settle();
        ASSERT_EQ(scene.engine().stripMembership().vacancies().size(), 2u);
        EXPECT_EQ(scene.session().focus.focusedWindow, focused);  // the slot is held

        scene.advance(0.15);
        EXPECT_TRUE(scene.engine().stripMembership().vacancies().empty());
        const auto remaining = keepsAWindow ? std::vector{columns[2].front()} : std::vector<std::uint32_t>{};
        const auto next = keepsAWindow ? scene.identifier(remaining.front()) : std::nullopt;
        EXPECT_EQ(scene.session().focus.focusedWindow, next);
        EXPECT_EQ(scene.activatedWindows(), remaining);
        scene.advance(ApplicationObservation::longestReconciliationInterval + 1);
        EXPECT_EQ(scene.session().focus.focusedWindow, next);
    }
}

// A focused window that holds no slot (here a floating dialog) leaves no vacancy when its
// application quits, so nothing would ever pass its focus on: the engine lets go of it at once
// instead of naming a window it no longer knows.
TEST_F(MembershipTests, TheFocusOfAForgottenUntiledWindowIsLetGo) {
    const auto mail = launch("com.example.Mail");
    start();
    const auto dialog = open(mail, window("Send", Rect(400, 200, 420, 220), "AXDialog"));
    desktop.focusWindow(dialog);
    advance(0.5);
    ASSERT_EQ(session().focus.focusedWindow, identifier(dialog));
    ASSERT_FALSE(engine().isTiled(*managed(dialog)));

    desktop.terminateApplication(mail);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, std::nullopt);
    EXPECT_EQ(engine().layoutDocument(std::nullopt, false).focusedWindow, std::nullopt);
}

class FollowingToTheActiveSpaceTests : public EngineFixture {
protected:
    FollowingToTheActiveSpaceTests() {
        auto spec = window("Everywhere", Rect(300, 100, 600, 500));
        spec.joinsAllSpaces = true;
        editor = application("com.example.Editor")
                     .window(spec, everywhere)
                     .window("Other", Rect(100, 100, 600, 500), other)
                     .activate();
    }

    // The reconciliation the timer would run now.
    void reconcile() {
        engine().applicationObservation().reconcile();
        settle();
    }

    std::int32_t editor = 0;
    std::uint32_t other = 0;
    std::uint32_t everywhere = 0;
};

TEST_F(FollowingToTheActiveSpaceTests, AWindowSeenOutsideItsSpaceForOneAndAHalfSecondsFollowsToTheActiveOne) {
    start();
    const StripKey first = activeStrip();
    ASSERT_EQ(columns(first).size(), 2u);
    desktop.switchToSpace(desktop.addSpace(display));
    settle();  // the Space change reconciles at once: the window is seen outside its Space
    const StripKey second = activeStrip();
    ASSERT_NE(second, first);
    const auto window = managed(everywhere);
    const auto seenSince = window->onScreenOutsideItsSpaceSince;
    ASSERT_TRUE(seenSince);
    // A step of the wall clock changes nothing: the wait is measured on the monotonic clock.
    clock->setWallTime(clock->wallTime() + 3600);
    advance(1.4);
    reconcile();
    EXPECT_EQ(session().strips.key(window->identifier), first);
    advance(0.1);
    reconcile();
    EXPECT_EQ(session().strips.key(window->identifier), second);
    EXPECT_EQ(window->onScreenOutsideItsSpaceSince, std::nullopt);
    EXPECT_EQ(columns(second), (Columns{{everywhere}}));
    EXPECT_EQ(columns(first), (Columns{{other}}));  // the window that is not on screen stays
    // It kept the width of the column it left and did not take the focus.
    EXPECT_EQ(session().strips.find(second)->columns.front().width, ColumnWidth::proportion(0.5));
    EXPECT_EQ(session().focus.focusedWindow, identifier(other));
}

}  // namespace
}  // namespace ovra::test
