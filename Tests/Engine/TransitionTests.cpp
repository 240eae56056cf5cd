/*
 * Plays pointer presses and releases on a simulated desktop and checks that the engine acts on
 * them before the desktop's own window state changes. A click on a window's minimise button takes
 * its column out of the strip at the release; a press on its Dock item puts the column back at the
 * press. The helpers settle after each press and release, so a test can look at the engine in
 * between, while advance() lets the desktop's slower minimise and restore catch up. Other tests
 * cover what must not be anticipated: foreign buttons, open sheets, equal or different titles, and
 * windows minimised too recently.
 */
#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class TransitionTests : public EngineFixture {
protected:
    // The desktop is set up here but the engine is not started, so a test can still add windows
    // before it calls start(). The 0.3 s minimise duration opens a gap in which the engine already
    // treats a window as minimised and the desktop does not; the tests look into that gap.
    TransitionTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .window("Drafts", Rect(300, 100, 600, 500), drafts)
                     .activate();
        desktop.setMinimizeDuration(editor, 0.3);
    }

    static Point centre(const Rect& frame) { return {frame.midX(), frame.midY()}; }
    // The pointer is moved before the button goes down, so the press lands at the given point.
    // Settling here lets the engine handle the press on its own, before a release follows.
    void press(Point at) {
        desktop.movePointer(at);
        desktop.setPressedButtons(1);
        settle();
    }
    // The pointer moves while the button is still down, so a release away from the press acts as a
    // drag off the item.
    void release(Point at) {
        desktop.movePointer(at);
        desktop.setPressedButtons(0);
        settle();
    }
    void click(Point at) {
        press(at);
        release(at);
    }
    // Both lookups dereference an optional without a check, so the window must have that button or
    // Dock item at the time of the call.
    Point minimizeButton(std::uint32_t window) { return centre(*desktop.minimizeButtonFrame(window)); }
    Point dockItem(std::uint32_t window) { return centre(*desktop.dockItemFrame(window)); }
    // Minimised through its button, and long enough ago to be restorable.
    void minimizeByButton(std::uint32_t window) {
        click(minimizeButton(window));
        // Just over the one second that a minimised window has to wait before it counts as
        // restorable; after exactly 1.0 s it does not yet.
        advance(1.1);
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on.
        ASSERT_TRUE(desktop.window(window)->isMinimized);
        ASSERT_TRUE(engine().minimizeTransitions().isRestorable(*managed(window)));
    }

    // These initialisers run before the constructor body, so they do not overwrite the numbers
    // stored there.
    std::int32_t editor = 0;
    std::uint32_t notes = 0;
    std::uint32_t drafts = 0;
};

TEST_F(TransitionTests, AClickOnTheMinimizeButtonClosesTheGapBeforeTheSystemSaysSo) {
    start();
    ASSERT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
    ASSERT_EQ(session().focus.focusedWindow, identifier(drafts));
    click(minimizeButton(drafts));
    // Out of the strip at the release, gliding, with nothing focused.
    EXPECT_EQ(activeColumns(), (Columns{{notes}}));
    const auto window = managed(drafts);
    ASSERT_TRUE(window->transition);
    EXPECT_EQ(window->transition->kind, WindowTransition::minimizing);
    // The deadline is measured against the engine's clock as it stands now, so no advance() may
    // come between the click and this check.
    EXPECT_DOUBLE_EQ(window->transition->deadline, engine().now() + MinimizeTransitions::transitionLength);
    EXPECT_TRUE(window->isMinimized);
    EXPECT_EQ(session().focus.focusedWindow, std::nullopt);
    // The engine's record and the desktop disagree here: the engine already has the window as
    // minimised, the desktop is still animating it.
    EXPECT_FALSE(desktop.window(drafts)->isMinimized);

    // The desktop's minimise takes 0.3 s, so its own state flips within this step and the
    // transition ends by confirmation.
    advance(0.3);
    EXPECT_TRUE(desktop.window(drafts)->isMinimized);
    EXPECT_FALSE(window->transition.has_value());  // confirmed by "AXWindowMiniaturized"
    EXPECT_EQ(activeColumns(), (Columns{{notes}}));
}

TEST_F(TransitionTests, AReleaseCountsAsAClickUpToTwelvePointsAway) {
    struct Case {
        double dx;
        double dy;
        bool minimizes;
    };
    // The limit holds for each axis separately and includes 12. The first case is about 17 points
    // away in a straight line and still minimises, while 12.5 along one axis does not.
    for (const Case entry : {Case{12.0, 12.0, true}, Case{12.5, 0, false}, Case{0, 12.5, false}}) {
        SCOPED_TRACE(testing::Message() << entry.dx << ", " << entry.dy);
        // Each case gets a fresh scene, because a minimise in one case would change the strip for
        // the next. The locals below hide the fixture's members of the same names, and the
        // fixture's own desktop is not used.
        EngineScene scene;
        const auto editor = scene.launch("com.example.Editor");
        const auto notes = scene.open(editor, "Notes", Rect(100, 100, 600, 500));
        const auto drafts = scene.open(editor, "Drafts", Rect(300, 100, 600, 500));
        scene.desktop.activateApplication(editor);
        scene.start();
        const Point at = centre(*scene.desktop.minimizeButtonFrame(drafts));
        scene.desktop.movePointer(at);
        scene.desktop.setPressedButtons(1);
        scene.settle();
        scene.desktop.movePointer({at.x + entry.dx, at.y + entry.dy});
        scene.desktop.setPressedButtons(0);
        scene.settle();
        const Columns expected = entry.minimizes ? Columns{{notes}} : Columns{{notes}, {drafts}};
        EXPECT_EQ(scene.activeColumns(), expected);
        EXPECT_EQ(scene.managed(drafts)->transition.has_value(), entry.minimizes);
    }
}

TEST_F(TransitionTests, APressOnAnythingButTheWindowsOwnEnabledMinimizeButtonAnticipatesNothing) {
    // A dialog of another application whose minimise button lies over the title bar of Notes.
    const auto other = launch("com.example.Other");
    // The frame is a placeholder. The real one depends on where the engine puts Notes, which is
    // known after start().
    auto dialog = window("Dialog", Rect(0, 0, 300, 200), "AXDialog");
    start();
    const Rect notesFrame = *managed(notes)->appliedFrame;
    // Shifted 10 right and 5 up from the corner of Notes, so that the dialog's own button falls
    // within the title bar controls area of Notes. The ASSERT below confirms the overlap; without
    // it the test would prove nothing.
    dialog.frame = Rect(notesFrame.minX() + 10, notesFrame.minY() - 5, 300, 200);
    const auto panel = open(other, dialog);
    advance(0.1);
    ASSERT_TRUE(Rect(notesFrame.origin, MinimizeTransitions::titleBarControlsSize).contains(minimizeButton(panel)));
    press(minimizeButton(panel));
    // Checked while the button is still down, since the press is what would set the expectation.
    EXPECT_FALSE(engine().minimizeTransitions().expectedMinimize().has_value());
    release(minimizeButton(panel));
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));

    // Its own minimise button, while a sheet is open.
    desktop.setSheetOpen(drafts, true);
    press(minimizeButton(drafts));
    EXPECT_FALSE(engine().minimizeTransitions().expectedMinimize().has_value());
    release(minimizeButton(drafts));
    // Longer than the 0.3 s minimise, so one that had begun would be finished by now.
    advance(0.5);
    EXPECT_FALSE(desktop.window(drafts)->isMinimized);
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
}

TEST_F(TransitionTests, APressOnTheDockItemOpensTheOldPlaceBeforeTheWindowIsBack) {
    start();
    minimizeByButton(notes);
    ASSERT_EQ(activeColumns(), (Columns{{drafts}}));
    // The point is taken before the press and used again for the release, so both land on the same
    // spot whatever the restore does to the Dock item.
    const Point item = dockItem(notes);
    press(item);
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
    ASSERT_TRUE(managed(notes)->transition);
    EXPECT_EQ(managed(notes)->transition->kind, WindowTransition::restoring);
    release(item);
    advance(0.3);
    EXPECT_FALSE(desktop.window(notes)->isMinimized);
    EXPECT_FALSE(managed(notes)->isMinimized);
    EXPECT_FALSE(managed(notes)->transition.has_value());
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
    // Time for a late timeout or a second report to act; the column must neither leave again nor
    // appear twice.
    advance(1.5);
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
}

TEST_F(TransitionTests, APressThatEndsAwayFromTheDockItemUndoesTheRestore) {
    start();
    minimizeByButton(notes);
    const Point item = dockItem(notes);
    press(item);
    ASSERT_EQ(activeColumns(), (Columns{{notes}, {drafts}}));
    // Forty points to the left, off the item. The column opened at the press has to close again
    // and the transition has to go, since the desktop will not restore the window.
    release({item.x - 40, item.y});
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
    EXPECT_FALSE(managed(notes)->transition.has_value());
    advance(1.0);
    EXPECT_TRUE(desktop.window(notes)->isMinimized);
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
}

TEST_F(TransitionTests, EqualTitlesWaitForTheWindowToShowUp) {
    // Same title as the fixture's Notes window, which makes the two Dock items indistinguishable
    // by title.
    const auto twin = open(editor, "Notes", Rect(500, 100, 600, 500));
    start();
    minimizeByButton(notes);
    minimizeByButton(twin);
    ASSERT_EQ(activeColumns(), (Columns{{drafts}}));
    const Point item = dockItem(twin);
    press(item);
    // No telling which of the two the item is: nothing opens at the press.
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
    release(item);
    // After the release the engine watches for a window to come back instead of guessing which one
    // it will be.
    ASSERT_TRUE(engine().minimizeTransitions().isWatchingForRestores());
    advance(0.3);  // the application brings the twin back; the watch sees it on screen
    EXPECT_FALSE(desktop.window(twin)->isMinimized);
    std::cerr << "onscreen " << desktop.window(twin)->isOnScreen << " minimized " << managed(twin)->isMinimized << " tr " << managed(twin)->transition.has_value() << " num " << managed(twin)->windowNumber.value_or(0) << " bg " << managed(twin)->isBackgroundTab << "\n";
    EXPECT_TRUE(engine().isTiled(*managed(twin)));
    EXPECT_FALSE(engine().isTiled(*managed(notes)));
    // With the twin found, the watch has to end by itself; by now 0.7 s have passed since the
    // release.
    advance(0.4);
    EXPECT_FALSE(engine().minimizeTransitions().isWatchingForRestores());
}

TEST_F(TransitionTests, ALoneCandidateIsNotTakenForADockItemOfAnotherTitle) {
    const auto badge = open(editor, "Badge", Rect(1300, 500, 99, 300));  // too small to manage
    start();
    minimizeByButton(notes);
    // Minimised directly on the desktop, because the engine does not manage this window. That
    // leaves Notes as the one restorable window, and it must still not be picked for an item
    // titled Badge.
    desktop.setMinimized(badge, true);
    advance(0.1);
    press(dockItem(badge));
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
    EXPECT_FALSE(engine().minimizeTransitions().expectedRestore().has_value());
    release(dockItem(badge));
}

TEST_F(TransitionTests, AWindowMinimizedAtMostASecondAgoIsNotRestorable) {
    start();
    click(minimizeButton(notes));
    // The boundary itself: exactly one second after the click is still too early, so the press
    // below must open nothing.
    advance(1.0);
    EXPECT_FALSE(engine().minimizeTransitions().isRestorable(*managed(notes)));
    press(dockItem(notes));
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
    release(dockItem(notes));
}

TEST_F(TransitionTests, AMinimizedWindowIsGivenItsReturnFrameWhileInTheDock) {
    start();
    const Rect before = *managed(notes)->appliedFrame;
    minimizeByButton(notes);
    // Notes has already received frames from the layout, so the checks below count from here.
    const auto sent = receivedFrames(notes).size();
    // A press in the Dock beside the items prepares every restorable window first.
    const Rect dock = *desktop.dockItemFrame(notes);
    // 300 points left of the item at the same height: in the Dock, but not on the item of Notes,
    // so the window is prepared without its column opening.
    click({dock.minX() - 300, dock.midY()});
    EXPECT_EQ(managed(notes)->preparedFrame, before);
    ASSERT_EQ(receivedFrames(notes).size(), sent + 1);
    EXPECT_EQ(receivedFrames(notes).back(), (ReceivedFrame{before, true}));
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
    // The same frame is not sent twice.
    click({dock.minX() - 300, dock.midY()});
    EXPECT_EQ(receivedFrames(notes).size(), sent + 1);
}

}  // namespace
}  // namespace ovra::test
