/*
 * Tests how the engine's idea of the focused window follows or overrides what the desktop reports.
 * A focus request takes effect in the session at once and opens a settling period of 0.3 s, during
 * which differing reports are ignored; a re-check then compares with the system. Other tests cover
 * what depends on focus: the strip scrolling to the focused column, the list of active strips, and
 * the column width stored for an application.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class FocusTests : public EngineFixture {
protected:
    FocusTests() {
        editor = application("com.example.Editor")
                     .window("First", Rect(100, 100, 600, 500), first)
                     .window("Second", Rect(300, 100, 600, 500), second)
                     .window("Third", Rect(500, 100, 600, 500), third)
                     .activate()
                     .focus(first);
    }

    std::int32_t editor = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
};

TEST_F(FocusTests, ReportsDuringTheSettlingPeriodAreIgnored) {
    start();
    ASSERT_EQ(session().focus.focusedWindow, identifier(first));
    queue(editor).hold();  // the activation has not reached the application yet
    engine().requestFocus(*identifier(second));
    EXPECT_EQ(session().focus.focusedWindow, identifier(second));
    // Measured on the monotonic clock: a wall-clock step back does not stretch it.
    clock->setWallTime(clock->wallTime() - 3600);
    // Reported while the request for Second is still settling, so it has no effect until the
    // re-check 0.3 s after the request adopts Third.
    desktop.focusWindow(third);
    advance(0.29);
    EXPECT_EQ(session().focus.focusedWindow, identifier(second));
    advance(0.01);  // the re-check follows the system again
    EXPECT_EQ(session().focus.focusedWindow, identifier(third));
}

TEST_F(FocusTests, AnApplicationStillReportingThePreviousWindowDoesNotUndoTheRequest) {
    start();
    // With an endless lag the application goes on naming First, the window focused before the
    // request. The re-check takes that for a late answer and keeps Second, whereas a report of a
    // different window, as in the test above, is followed.
    desktop.setFocusRequestLag(editor, std::numeric_limits<double>::infinity());
    engine().requestFocus(*identifier(second));
    advance(0.3);
    EXPECT_EQ(managed(first)->element, AccessibilityElement::application(*desktop.accessibility(), editor).focusedWindow());
    EXPECT_EQ(session().focus.focusedWindow, identifier(second));
    EXPECT_EQ(session().focus.settling, std::nullopt);
}

TEST_F(FocusTests, ARequestActivatesTheWindowThroughItsApplication) {
    start();
    desktop.clearRequests();
    engine().focus(*identifier(third));
    settle();
    EXPECT_EQ(activatedWindows(), std::vector<std::uint32_t>{third});
    EXPECT_EQ(desktop.window(third)->frame, managed(third)->appliedFrame);
    EXPECT_EQ(session().strips.find(activeStrip())->focusedWindow(), identifier(third));
    // Past the settling period the system agrees with the request, so the re-check changes
    // nothing.
    advance(0.3);
    EXPECT_EQ(session().focus.focusedWindow, identifier(third));
    // An identifier of no managed window changes nothing.
    engine().focus(WindowIdentifier(999));
    EXPECT_EQ(session().focus.focusedWindow, identifier(third));
}

TEST_F(FocusTests, AClickHeldDownDoesNotScrollTheStripUntilRelease) {
    start();
    const auto key = activeStrip();
    ASSERT_EQ(columns(key).size(), 3u);
    // Taken before the click and compared afterwards: focus moves to the rightmost column while
    // the view stays put and the reveal is left pending.
    const double offset = session().strips.find(key)->viewOffset;
    const auto rightmost = columns(key).back().front();
    desktop.setPressedButtons(1);
    desktop.focusWindow(rightmost);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(rightmost));
    EXPECT_EQ(session().strips.find(key)->focusedWindow(), identifier(rightmost));
    EXPECT_TRUE(engine().pointerGestures().revealsFocusedColumnAfterClick());
    EXPECT_EQ(session().strips.find(key)->viewOffset, offset);

    // Without a button down the focused column is revealed at once.
    desktop.setPressedButtons(0);
    // The rightmost window already has the focus, so focus first goes to the leftmost column;
    // going back is then a real change that can scroll the strip.
    const auto leftmost = columns(key).front().front();
    desktop.focusWindow(leftmost);
    settle();
    desktop.focusWindow(rightmost);
    settle();
    EXPECT_NE(session().strips.find(key)->viewOffset, offset);
}

TEST_F(FocusTests, FocusOnAWindowTheEngineDoesNotManageClearsTheEnginesFocus) {
    start();
    const auto panel = open(editor, "Palette", Rect(10, 40, 80, 200));
    settle();
    EXPECT_FALSE(managed(panel));
    EXPECT_EQ(session().focus.focusedWindow, std::nullopt);
}

TEST_F(FocusTests, ActiveStripKeysListOnlyEnabledDisplaysWithAStrip) {
    // No window lies on this display, whose x range begins at 1440, so it is connected yet has no
    // strip to list.
    const auto second = desktop.addDisplay({"Second", Rect(1440, 0, 1920, 1080), std::nullopt});
    start();
    const auto displays = Display::connected(*desktop.displayList());
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(engine().activeStripKeys(), std::vector<StripKey>{activeStrip()});
    EXPECT_EQ(engine().focusedStripKey(), activeStrip());
    EXPECT_TRUE(engine().isOnActiveSpace(activeStrip()));
    (void)second;
}

TEST_F(FocusTests, TheWidthOfTheFocusedColumnIsRememberedOnlyWhenWidthsAreRemembered) {
    // An application without a bundle identifier: there is no key under which a width could be
    // stored.
    const auto anonymous = desktop.launchApplication({std::nullopt, "Anonymous", platform::ActivationPolicy::regular});
    const auto unnamed = open(anonymous, "Unnamed", Rect(700, 100, 600, 500));
    start();
    const auto key = activeStrip();
    changePreferences([](Preferences& preferences) { preferences.remembersApplicationWidths = false; });
    engine().recordWidthOfFocusedColumn(key);
    EXPECT_TRUE(store->applicationWidths().widths().empty());
    changePreferences([](Preferences& preferences) { preferences.remembersApplicationWidths = true; });
    engine().recordWidthOfFocusedColumn(key);
    EXPECT_EQ(store->applicationWidths().width("com.example.Editor"), ColumnWidth::proportion(0.5));

    // Emptied so that the check below sees nothing but the recording made with Unnamed focused.
    store->applicationWidths().forgetAll();
    session().strips.edit(key, [&](Strip& strip) { return strip.focus(*identifier(unnamed)); });
    engine().recordWidthOfFocusedColumn(key);
    EXPECT_TRUE(store->applicationWidths().widths().empty());
}

}  // namespace
}  // namespace ovra::test
