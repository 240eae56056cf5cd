/*
 * Tests how focus switches between floating and tiled windows, and how floating windows are kept
 * in front of tiled ones. Each test builds a simulated desktop, starts the engine and reads back
 * the engine's state or the requests the desktop has logged. Stacking work is timed: an
 * arrangement waits for requests to stop and its raises go out one after another, so those tests
 * step the clock in small amounts and compare the raises logged so far.
 */
#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

class FloatingAndStackingTests : public EngineFixture {
protected:
    // Swatches spans x 600 to 900 and y 300 to 500, so it overlaps Notes (x up to 700) as well as
    // Shell (x 300 to 1000). The editor is activated last, which makes it the front application
    // and Notes the focused window when the engine starts.
    FloatingAndStackingTests() {
        editor = application("com.example.Editor").window("Notes", Rect(100, 100, 600, 500), notes);
        terminal = application("com.example.Terminal").window("Shell", Rect(300, 150, 700, 500), shell);
        // Over both columns, in front of them.
        palette = application("com.example.Palette")
                      .window(window("Swatches", Rect(600, 300, 300, 200), "AXDialog"), swatches);
        desktop.activateApplication(editor);
        desktop.focusWindow(notes);
    }

    void startAndSettle() {
        start();
        advance(1);
        // Start-up may itself raise or activate windows, so the log is emptied to leave what the
        // test causes.
        desktop.clearRequests();
    }

    // The windows raised so far, in order.
    std::vector<std::uint32_t> raisedWindows() const {
        std::vector<std::uint32_t> result;
        for (const auto& request : desktop.requests()) {
            // An action counts when AXRaise is its sole name; one without a window number is
            // skipped, which also keeps the dereference below valid.
            if (request.kind == sim::RequestKind::action && request.names == std::vector<std::string>{"AXRaise"} &&
                request.windowNumber) {
                result.push_back(*request.windowNumber);
            }
        }
        return result;
    }

    std::int32_t editor = 0;
    std::int32_t terminal = 0;
    std::int32_t palette = 0;
    std::uint32_t notes = 0;
    std::uint32_t shell = 0;
    std::uint32_t swatches = 0;
};

TEST_F(FloatingAndStackingTests, TheSwitchGoesToTheFloatingWindowAndBackToTheStrip) {
    startAndSettle();
    ASSERT_TRUE(engine().isFloating(*managed(swatches)));
    ASSERT_EQ(session().focus.focusedWindow, identifier(notes));
    engine().perform(Command::switchFocusBetweenFloatingAndTiled);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(swatches));
    EXPECT_EQ(activatedWindows().back(), swatches);

    engine().perform(Command::switchFocusBetweenFloatingAndTiled);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(notes));
    EXPECT_EQ(activatedWindows().back(), notes);
}

TEST_F(FloatingAndStackingTests, TheSwitchPrefersTheLastFocusedFloatingWindowElseTheFrontOne) {
    const auto picker = open(palette, window("Picker", Rect(200, 400, 300, 200), "AXDialog"));
    startAndSettle();
    struct Case {
        std::optional<std::uint32_t> lastFocused;
        std::uint32_t expected;
    };
    for (const Case entry : {Case{swatches, swatches}, Case{std::nullopt, picker}}) {
        // Each round has to start from the tiled window, since the switch picks its direction from
        // the current focus; the half second lets that request settle first.
        engine().focus(*identifier(notes));
        advance(0.5);
        auto& floating = engine().floatingWindows();
        if (entry.lastFocused) {
            floating.floatingWindowTookFocus(*identifier(*entry.lastFocused));
        } else if (const auto last = floating.lastFocusedFloatingWindow()) {
            // The previous round left Swatches remembered. Dropping it makes the second case fall
            // back to the stacking order, where Picker, opened later, is in front.
            floating.forget(*last);
        }
        engine().perform(Command::switchFocusBetweenFloatingAndTiled);
        settle();
        EXPECT_EQ(session().focus.focusedWindow, identifier(entry.expected));
    }
}

TEST_F(FloatingAndStackingTests, TheSwitchFromAFloatingWindowToAnEmptyStripDoesNothing) {
    const auto lonely = launch("com.example.Lonely");
    const auto panel = open(lonely, window("Panel", Rect(600, 300, 300, 200), "AXDialog"));
    // With both applications that own tiled windows gone, Panel and Swatches remain and both
    // float, so the switch has no tiled target.
    desktop.terminateApplication(editor);
    desktop.terminateApplication(terminal);
    desktop.activateApplication(lonely);
    startAndSettle();
    engine().focus(*identifier(panel));
    advance(0.5);
    ASSERT_EQ(session().focus.focusedWindow, identifier(panel));
    desktop.clearRequests();
    engine().perform(Command::switchFocusBetweenFloatingAndTiled);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(panel));
    EXPECT_TRUE(activatedWindows().empty());
}

TEST_F(FloatingAndStackingTests, ABurstOfRequestsMakesOneArrangementWithRaisesSpacedApart) {
    startAndSettle();
    // Three requests 30 ms apart.
    engine().floatingWindows().scheduleStackingArrangement();
    advance(0.03);
    engine().floatingWindows().scheduleStackingArrangement();
    advance(0.03);
    engine().floatingWindows().scheduleStackingArrangement();
    // The clock now stands 0.09 s after the third request but 0.15 s after the first, so a delay
    // counted from the first request would already have raised something.
    advance(0.09);
    EXPECT_TRUE(raisedWindows().empty());
    advance(0.02);  // 0.1 s after the third request: the first raise
    // The editor is frontmost: its window is never raised, covered or not.
    EXPECT_EQ(raisedWindows(), std::vector<std::uint32_t>{shell});
    // At 0.13 s after the third request the second raise is still pending; the next step, to 0.15
    // s, brings it. Swatches goes last so that it ends up in front of Shell.
    advance(0.02);
    EXPECT_EQ(raisedWindows(), std::vector<std::uint32_t>{shell});
    advance(0.02);
    EXPECT_EQ(raisedWindows(), (std::vector<std::uint32_t>{shell, swatches}));
    advance(1);
    EXPECT_EQ(raisedWindows(), (std::vector<std::uint32_t>{shell, swatches}));
    const auto order = desktop.windowNumbersFrontToBack();
    EXPECT_LT(std::find(order.begin(), order.end(), swatches), std::find(order.begin(), order.end(), shell));
}

TEST_F(FloatingAndStackingTests, WithTheSettingOffNothingIsArrangedOrRaised) {
    changePreferences([](Preferences& preferences) { preferences.keepsFloatingWindowsAbove = false; });
    startAndSettle();
    engine().floatingWindows().scheduleStackingArrangement();
    EXPECT_FALSE(engine().floatingWindows().isArrangementScheduled());
    advance(1);
    EXPECT_TRUE(raisedWindows().empty());
}

TEST_F(FloatingAndStackingTests, FocusMovingToAFloatingWindowRecordsWhatItCoversButTheWindowLeft) {
    startAndSettle();
    engine().focus(*identifier(swatches));
    settle();
    ASSERT_TRUE(managed(swatches)->coveredWindows);
    // Swatches overlaps both tiled windows, but Notes had the focus just before, so Shell alone is
    // recorded.
    EXPECT_EQ(*managed(swatches)->coveredWindows, std::set<WindowIdentifier>{*identifier(shell)});
}

TEST_F(FloatingAndStackingTests, ANewRaiseSequenceCancelsTheRaisesStillPending) {
    startAndSettle();
    engine().floatingWindows().raiseInOrder({managed(shell), managed(swatches), managed(notes)});
    // Within 50 ms Shell and Swatches have been raised and Notes is pending. The new sequence
    // raises Notes itself; had the old one lived on, Notes would appear twice.
    advance(0.05);
    engine().floatingWindows().raiseInOrder({managed(notes)});
    advance(1);
    EXPECT_EQ(raisedWindows(), (std::vector<std::uint32_t>{shell, swatches, notes}));
}

TEST_F(FloatingAndStackingTests, TheLastFocusedFloatingWindowMustBeManaged) {
    startAndSettle();
    engine().floatingWindows().floatingWindowTookFocus(WindowIdentifier(7));
    EXPECT_EQ(engine().violatedInvariants(),
              std::vector<std::string>{"The last focused floating window 7 is not managed."});
    engine().floatingWindows().forget(WindowIdentifier(7));
}

}  // namespace
}  // namespace ovra::test
