/*
 * Runs the engine on a simulated desktop to check which windows it takes under management, whether
 * they float, which column and width they get, and how each is tied to its window-server number.
 * Tests open windows before or after start and then advance simulated time, since numbering
 * retries and the reconciliation run on that clock. The fixture launches one editor application,
 * and a second fixture built on it adds a window whose accessibility position disagrees with the
 * window list. Tests whose cases each need a fresh engine build an EngineScene per case, so that
 * no case inherits windows or preferences from the one before.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class AdmissionTests : public EngineFixture {
protected:
    // Launches the editor but leaves the engine stopped, so that each test decides which windows
    // exist before start and which arrive later.
    AdmissionTests() { editor = launch("com.example.Editor"); }

    // Registers the window directly instead of waiting for the engine to notice it. It returns
    // false for a window that is already managed as well as for one that is refused, so true means
    // that this very call admitted it.
    bool admit(std::uint32_t window) {
        return engine().windowAdmission().registerWindow(AccessibilityElement{desktop.windowElement(window)}, editor);
    }
    // Two windows the window server cannot tell apart at the start: one title, one frame.
    std::pair<std::uint32_t, std::uint32_t> openTwins() {
        const auto first = open(editor, "Untitled", twinFrame);
        return {first, open(editor, "Untitled", twinFrame)};
    }

    // Shared by both twins, and by the tab one test adds, so that a frame comparison cannot tell
    // them apart.
    const Rect twinFrame = Rect(200, 200, 600, 500);

    std::int32_t editor = 0;
};

TEST_F(AdmissionTests, OnlyWindowsOfAtLeastOneHundredPointsEachWayAreAdmitted) {
    struct Case {
        Size size;
        bool admitted;
    };
    // The limit includes 100 itself and applies to each side alone: 100 x 100 passes, while 99.5 x
    // 300 and 300 x 99.9 fail although the other side is ample.
    const Case cases[] = {{{100, 100}, true}, {{99.5, 300}, false}, {{300, 99.9}, false}, {{1440, 100}, true}};
    start();
    for (const auto& entry : cases) {
        SCOPED_TRACE(::testing::PrintToString(entry.size));
        const auto window = open(editor, "Window", Rect(Point(10, 40), entry.size));
        // A window opened after start is not managed at once; the engine needs this moment to hear
        // of it. Without the wait the admitted cases would fail too.
        advance(0.05);
        EXPECT_EQ(managed(window) != nullptr, entry.admitted);
    }
}

// All three windows are 400 x 300 at one position, well over the size limit, so only their kind
// can explain why two are refused. Notes is the control that shows an ordinary window there is
// taken.
TEST_F(AdmissionTests, RefusesOtherRolesSubrolesAndWindowsAlreadyManaged) {
    auto sheet = window("Sheet", Rect(10, 40, 400, 300), "AXSheet");
    auto popover = window("Popover", Rect(10, 40, 400, 300));
    popover.role = "AXPopover";
    const auto sheetWindow = open(editor, sheet);
    const auto popoverWindow = open(editor, popover);
    const auto notes = open(editor, "Notes", Rect(10, 40, 400, 300));
    start();
    EXPECT_FALSE(managed(sheetWindow));
    EXPECT_FALSE(managed(popoverWindow));
    ASSERT_TRUE(managed(notes));
    // The count is compared as well as the result, because a repeated registration could return
    // false and still leave a second entry for the same window.
    const auto windows = session().windows().size();
    EXPECT_FALSE(admit(notes));
    EXPECT_EQ(session().windows().size(), windows);
    // Nothing of this process is ever managed, whatever it is.
    EXPECT_FALSE(engine().windowAdmission().registerWindow(AccessibilityElement{desktop.windowElement(notes)},
                                         services().workspace->currentProcessIdentifier()));
}

TEST_F(AdmissionTests, DecidesWhetherAWindowFloatsByNature) {
    struct Case {
        const char* name;
        // Applied to the specification before the window opens, whereas the AXEnabled override has
        // to wait until there is a zoom button element to attach it to.
        std::function<void(sim::WindowSpec&)> shape;
        std::optional<platform::AXValue> zoomButtonEnabled;  // an override of "AXEnabled"
        bool floats;
    };
    // For the zoom button only a readable AXEnabled of false makes a window float. A missing
    // button, an attribute error or a value of the wrong type counts as no evidence, and the
    // window stays tiled.
    const Case cases[] = {
        {"standard window", [](sim::WindowSpec&) {}, std::nullopt, false},
        {"dialog", [](sim::WindowSpec& spec) { spec.subrole = "AXDialog"; }, std::nullopt, true},
        {"floating window", [](sim::WindowSpec& spec) { spec.subrole = "AXFloatingWindow"; }, std::nullopt, true},
        {"size not settable", [](sim::WindowSpec& spec) { spec.isResizable = false; }, std::nullopt, true},
        {"no zoom button", [](sim::WindowSpec& spec) { spec.hasZoomButton = false; }, std::nullopt, false},
        {"zoom button disabled", [](sim::WindowSpec& spec) { spec.isZoomButtonEnabled = false; }, std::nullopt, true},
        {"zoom button without AXEnabled", [](sim::WindowSpec&) {},
         platform::AXValue::error(platform::AXError::attributeUnsupported), false},
        {"zoom button with a AXEnabled that is no Boolean", [](sim::WindowSpec&) {}, platform::AXValue::text("no"),
         false},
    };
    start();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto spec = window(entry.name, Rect(10, 40, 400, 300));
        entry.shape(spec);
        const auto number = open(editor, spec);
        // The override has to be in place before the window is admitted below, because the
        // expected nature depends on what the engine reads from the button.
        if (entry.zoomButtonEnabled) {
            const auto zoomButton = AccessibilityElement{desktop.windowElement(number)}.zoomButton();
            ASSERT_TRUE(zoomButton);
            desktop.overrideAttribute(zoomButton->element, platform::AXAttribute::enabled, entry.zoomButtonEnabled);
        }
        // No time passes between opening and this call, so the engine has not yet admitted the
        // window by itself. If it had, the call would return false and the assertion would fail.
        ASSERT_TRUE(admit(number));
        EXPECT_EQ(managed(number)->floatsByNature, entry.floats);
    }
}

// Walks down the order of precedence on one standard window: its nature says tiled, the rule says
// floating, and the user's override then wins in both directions.
TEST_F(AdmissionTests, TheUsersChoiceBeatsARuleThatBeatsTheWindowsNature) {
    changePreferences([](Preferences& preferences) {
        preferences.applicationRules = {
            ApplicationRule{UUID::random(), "com.example.Editor", ApplicationRule::Behavior::floating, 1}};
    });
    const auto notes = open(editor, "Notes", Rect(10, 40, 400, 300));
    start();
    const auto window = managed(notes);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->floatsByNature);
    EXPECT_TRUE(engine().isFloating(*window));
    // The override has three states: unset leaves the decision to the rule or the nature, while
    // false and true each settle it. Here false beats a rule that says floating.
    window->floatingOverride = false;
    EXPECT_FALSE(engine().isFloating(*window));
    window->floatingOverride = true;
    // With the rule gone, nothing but the override still asks for floating, which shows that true
    // works without support from a rule.
    changePreferences([](Preferences& preferences) { preferences.applicationRules.clear(); });
    EXPECT_TRUE(engine().isFloating(*window));
}

TEST_F(AdmissionTests, AFixedSlotRuleChoosesTheColumn) {
    struct Case {
        std::int64_t slot;
        std::size_t column;  // where the new window lands among three
    };
    // Slots count from one and columns from zero, so slot 3 gives column 2. Anything below 1 lands
    // in front and anything past the end lands behind the three existing columns, so slot 9 gives
    // column 3. The two extremes guard the conversion itself: slot - 1 has no 64-bit result for
    // the smallest value.
    const Case cases[] = {{1, 0},
                          {3, 2},
                          {9, 3},
                          {0, 0},
                          {std::numeric_limits<std::int64_t>::min(), 0},
                          {std::numeric_limits<std::int64_t>::max(), 3}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.slot);
        EngineScene scene;
        const auto editor = scene.launch("com.example.Editor");
        for (int index = 0; index < 3; ++index) scene.open(editor, "Column", Rect(10 + index * 50, 40, 400, 300));
        const auto browser = scene.launch("com.example.Browser");
        scene.changePreferences([&](Preferences& preferences) {
            preferences.applicationRules = {
                ApplicationRule{UUID::random(), "com.example.Browser", ApplicationRule::Behavior::fixedSlot, entry.slot}};
        });
        scene.start();
        // Lets the start finish with its three columns before the browser's window opens, so that
        // the page is placed as a newcomer among them.
        scene.advance(1);
        const auto page = scene.open(browser, "Page", Rect(500, 40, 400, 300));
        scene.advance(0.05);
        const auto columns = scene.activeColumns();
        // Four columns show that the page got one of its own rather than joining an existing
        // column, which the index check below relies on.
        ASSERT_EQ(columns.size(), 4u);
        EXPECT_EQ(columns[entry.column], std::vector<std::uint32_t>{page});
    }
}

// Sets the remembered place by hand and asks only for the position that would be chosen. Nothing
// is moved between the questions, so each one meets the same strip.
TEST_F(AdmissionTests, AReturningWindowGoesBackBesideItsFormerNeighbour) {
    const auto first = open(editor, "First", Rect(10, 40, 400, 300));
    const auto second = open(editor, "Second", Rect(20, 40, 400, 300));
    const auto third = open(editor, "Third", Rect(30, 40, 400, 300));
    start();
    const auto key = activeStrip();
    ASSERT_EQ(activeColumns(), (Columns{{first}, {third}, {second}}));
    const auto window = managed(second);

    // First is in column 0, so the place beside it is index 1, although Second itself currently
    // stands at index 2.
    window->lastPlace = ManagedWindow::Place{key, identifier(first)};
    EXPECT_EQ(engine().windowAdmission().insertionPosition(*window, key), InsertionPosition::index(1));
    // A remembered place without a neighbour means the window was the leftmost, so it goes back to
    // index 0.
    window->lastPlace = ManagedWindow::Place{key, std::nullopt};
    EXPECT_EQ(engine().windowAdmission().insertionPosition(*window, key), InsertionPosition::index(0));
    window->lastPlace = ManagedWindow::Place{key, WindowIdentifier(999)};  // the neighbour has gone
    EXPECT_EQ(engine().windowAdmission().insertionPosition(*window, key), InsertionPosition::afterFocusedColumn());
    // A place remembered for another strip says nothing about this one. Had only the missing
    // neighbour been looked at, the answer would be index 0 as above.
    StripKey otherWorkspace = key;
    otherWorkspace.workspace = 1;
    window->lastPlace = ManagedWindow::Place{otherWorkspace, std::nullopt};
    EXPECT_EQ(engine().windowAdmission().insertionPosition(*window, key), InsertionPosition::afterFocusedColumn());
}

// Adds the sources one at a time from the weakest to the strongest, so that each expectation shows
// the new source overriding the one before: 0.6, then 0.75, then a fixed 800.
TEST_F(AdmissionTests, ANewColumnTakesTheWidthTheWindowLastHadThenTheApplicationsThenTheDefault) {
    const auto notes = open(editor, "Notes", Rect(10, 40, 400, 300));
    changePreferences([](Preferences& preferences) { preferences.defaultColumnProportion = 0.6; });
    start();
    const auto window = managed(notes);
    EXPECT_EQ(engine().windowAdmission().initialColumnWidth(*window), ColumnWidth::proportion(0.6));
    store->applicationWidths().record(ColumnWidth::proportion(0.75), "com.example.Editor");
    EXPECT_EQ(engine().windowAdmission().initialColumnWidth(*window), ColumnWidth::proportion(0.75));
    window->lastColumnWidth = ColumnWidth::fixed(800);
    EXPECT_EQ(engine().windowAdmission().initialColumnWidth(*window), ColumnWidth::fixed(800));
    // The application's width of 0.75 is still recorded at this point. Turning the preference off
    // must make the engine pass over it and fall back to the default of 0.6.
    window->lastColumnWidth.reset();
    changePreferences([](Preferences& preferences) { preferences.remembersApplicationWidths = false; });
    EXPECT_EQ(engine().windowAdmission().initialColumnWidth(*window), ColumnWidth::proportion(0.6));
}

class WindowNumberRetryTests : public AdmissionTests {
protected:
    // A window whose accessibility frame matches no window-server window until `unhide`.
    std::uint32_t openUnmatchedWindow() {
        // The window really stands at (10, 40), which is what the window server lists, while
        // accessibility reports (700, 400). With no frame in common the engine cannot find its
        // number.
        const auto number = open(editor, "Notes", Rect(10, 40, 400, 300));
        desktop.overrideAttribute(desktop.windowElement(number), platform::AXAttribute::position,
                                  platform::AXValue::point(Point(700, 400)));
        return number;
    }
    // Removing the override lets the real position through again. The engine is not told of the
    // change, so only its next attempt can find the match.
    void unhide(std::uint32_t number) {
        desktop.overrideAttribute(desktop.windowElement(number), platform::AXAttribute::position, std::nullopt);
    }
    // Counts the reads that ask for the position and nothing else. A read that fetches the
    // position along with other attributes has a longer name list and is left out.
    std::size_t positionReads(std::uint32_t number) const {
        std::size_t count = 0;
        for (const auto& request : desktop.requests()) {
            if (request.kind == sim::RequestKind::read && request.windowNumber == number &&
                request.names == std::vector<std::string>{platform::AXAttribute::position}) {
                ++count;
            }
        }
        return count;
    }
};

TEST_F(WindowNumberRetryTests, AnUnnumberedWindowIsTriedAgainAfterPointOnePointThreeAndPointSixSeconds) {
    struct Case {
        double matchesAfter;
        std::optional<double> numberedAt;
    };
    // Each delay starts when the attempt before it has failed, so the retries fall at 0.1, 0.1 +
    // 0.3 = 0.4 and 0.4 + 0.6 = 1.0 s. A window that matches from 0.15 s has missed the first and
    // is numbered at 0.4; one that matches from 1.05 s has missed them all.
    const Case cases[] = {{0.05, 0.1}, {0.15, 0.4}, {0.5, 1.0}, {1.05, std::nullopt}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.matchesAfter);
        EngineScene scene;
        const auto editor = scene.launch("com.example.Editor");
        const auto number = scene.open(editor, "Notes", Rect(10, 40, 400, 300));
        scene.desktop.overrideAttribute(scene.desktop.windowElement(number), platform::AXAttribute::position,
                                        platform::AXValue::point(Point(700, 400)));
        scene.start();
        const auto window = scene.managed(number);
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->windowNumber);
        // Off the retry times, so that each step ends just after the retry it passes.
        scene.advance(entry.matchesAfter + 0.001);
        scene.desktop.overrideAttribute(scene.desktop.windowElement(number), platform::AXAttribute::position,
                                        std::nullopt);
        std::optional<double> numberedAt;
        // Even the latest case stays clear of the reconciliation: 1.051 + 17 * 0.05 = 1.901 s.
        // More steps would let its sweep number the window and hide that the retries had ended.
        for (int step = 1; step <= 17 && !numberedAt; ++step) {  // before the reconciliation at 2 s
            scene.advance(0.05);
            if (window->windowNumber) numberedAt = entry.matchesAfter + 0.001 + step * 0.05;
        }
        if (entry.numberedAt) {
            ASSERT_TRUE(numberedAt);
            EXPECT_GE(*numberedAt, *entry.numberedAt);
            // The number is looked for only every 0.05 s, so it is seen up to one step late. In
            // the second case that is 0.151 + 5 * 0.05 = 0.401 s for the retry at 0.4.
            EXPECT_LT(*numberedAt, *entry.numberedAt + 0.05);
            EXPECT_TRUE(scene.engine().isTiled(*window));  // once numbered it joins its strip
        } else {
            EXPECT_FALSE(numberedAt);  // after the third retry only the reconciliation's sweep tries
        }
    }
}

TEST_F(AdmissionTests, AWindowThatEntersTheWindowListLateIsNumberedByARetry) {
    const auto terminal = launch("com.example.Terminal");
    start();
    // The delay falls between two retries: the window is listed from 0.35 s, after the first retry
    // at no later than 0.15 s and before the second.
    desktop.setWindowListDelay(editor, 0.35);
    const auto late = open(editor, "Late", Rect(10, 40, 400, 300));
    advance(0.05);  // admitted; not in the window list yet
    const auto window = managed(late);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->windowNumber);
    // A window without a number is managed but stays out of the strip until the number is known.
    EXPECT_FALSE(engine().isTiled(*window));
    advance(0.1);  // the first retry, 0.1 s after admission, is still too early
    EXPECT_FALSE(window->windowNumber);
    // This brings the clock to 0.46 s. Admission took at most 0.05 s, so the second retry, 0.4 s
    // after it, has run by 0.45 s.
    advance(0.31);  // the second, 0.3 s after that, finds it
    EXPECT_EQ(window->windowNumber, late);
    EXPECT_TRUE(engine().isTiled(*window));
    (void)terminal;
}

TEST_F(WindowNumberRetryTests, RetriesStopOnceASweepHasNumberedTheWindow) {
    const auto number = openUnmatchedWindow();
    start();
    advance(0.15);  // the first retry has failed
    unhide(number);
    // The sweep comes at 0.15 s, between the first retry and the second due at 0.4 s, so a retry
    // is still outstanding when the number is found.
    engine().windowAdmission().resolveMissingWindowNumbers();
    ASSERT_TRUE(managed(number)->windowNumber);
    const auto reads = positionReads(number);
    // Runs to 1.65 s, past the times of both remaining retries but short of the reconciliation at
    // 2 s, whose own reads could change the count.
    advance(1.5);
    EXPECT_EQ(positionReads(number), reads);
}

// Only the difference is checked, not which window has which number, since frame and title give
// nothing to decide by. A number already taken must not be given to the second window.
TEST_F(AdmissionTests, TwoWindowsAlikeInFrameAndTitleGetDifferentNumbers) {
    const auto first = open(editor, "Untitled", Rect(10, 40, 400, 300));
    const auto second = open(editor, "Untitled", Rect(10, 40, 400, 300));
    start();
    ASSERT_TRUE(managed(first) && managed(second));
    ASSERT_TRUE(managed(first)->windowNumber && managed(second)->windowNumber);
    EXPECT_NE(managed(first)->windowNumber, managed(second)->windowNumber);
}

TEST_F(AdmissionTests, StartReadsTheWindowListOnceForAllItsWindows) {
    for (int index = 0; index < 20; ++index) open(editor, "Window", Rect(10 + index * 5, 40, 400, 300));
    const auto before = desktop.windowListQueryCount();
    start();
    // The bound does not grow with the windows: one query per window would make at least 20 here.
    EXPECT_LE(desktop.windowListQueryCount() - before, 3u);
    EXPECT_EQ(session().windows().size(), 20u);
    for (const auto& [identifier, window] : session().windows()) EXPECT_TRUE(window->windowNumber);
}

// Found by the random runs: a minimised window is off screen, so the window on screen at the
// frame it had is another one, whose number it must not take at a start.
TEST_F(AdmissionTests, AMinimisedWindowLeavesTheNumberOfTheWindowNowAtItsFrame) {
    const auto notes = open(editor, "Notes", Rect(10, 40, 400, 300));
    const auto drafts = open(editor, "Drafts", Rect(500, 40, 400, 300));
    desktop.activateApplication(editor);
    start();
    desktop.setMinimized(notes, true);
    advance(2);
    engine().stop();
    // The move happens while the engine is stopped, so it sees no change. The next start finds
    // Drafts exactly where Notes was and has to match afresh.
    desktop.setWindowFrame(drafts, desktop.window(notes)->frame);
    start();
    advance(9);
    ASSERT_TRUE(managed(notes) && managed(drafts));
    EXPECT_EQ(managed(drafts)->windowNumber, drafts);
    // Notes may have its own number or none while it is minimised; the one thing ruled out is that
    // it holds the number of Drafts.
    EXPECT_NE(managed(notes)->windowNumber, drafts);
    EXPECT_TRUE(engine().isTiled(*managed(drafts)));
}

// Two windows of one application with one title at one frame are the same to the window server
// at the start, and may take each other's numbers. Once the layout has set them apart, the
// reconciliation gives each its own.
TEST_F(AdmissionTests, WindowsAdmittedAtOneFrameUnderOneTitleGetTheirOwnNumbersOnceApart) {
    const auto [first, second] = openTwins();
    desktop.activateApplication(editor);
    start();
    ASSERT_TRUE(managed(first) && managed(second));
    // One second more than the longest interval guarantees that a reconciliation has come due
    // since the start, whatever spacing is in force.
    advance(ApplicationObservation::longestReconciliationInterval + 1);
    EXPECT_EQ(managed(first)->windowNumber, first);
    EXPECT_EQ(managed(second)->windowNumber, second);
    EXPECT_EQ(activeColumns().size(), 2u);
}

// The same, when one of the two is switched away from as a tab before the reconciliation has
// seen them apart: the one left on screen gets its number back, and its place in the strip.
TEST_F(AdmissionTests, WindowsThatTookEachOthersNumbersAtOneFrameGetThemBackWhenOneIsATabSwitchedAway) {
    const auto [first, second] = openTwins();
    const auto tab = desktop.addTab(second, EngineScene::window("Other", twinFrame));
    // Second has to be the visible tab at the start, so that it and First are the two on screen at
    // the same frame. The other tab comes forward only after both have been admitted.
    desktop.selectTab(second);
    desktop.activateApplication(editor);
    start();
    advance(0.5);
    desktop.selectTab(tab);
    advance(ApplicationObservation::longestReconciliationInterval + 1);
    ASSERT_TRUE(managed(first) && managed(second) && managed(tab));
    EXPECT_EQ(managed(first)->windowNumber, first);
    EXPECT_EQ(managed(second)->windowNumber, second);
    EXPECT_TRUE(engine().isTiled(*managed(first)));
    // The tab now in front is tiled and the one behind it is not, yet the hidden one keeps its own
    // number.
    EXPECT_TRUE(engine().isTiled(*managed(tab)));
    EXPECT_FALSE(engine().isTiled(*managed(second)));
}

// The same, when one of the two closes before they have stood apart: the other is left with the
// number of a window that is gone, and takes its own, free now.
TEST_F(AdmissionTests, AWindowHoldingTheNumberOfAClosedTwinTakesItsOwn) {
    const auto [first, second] = openTwins();
    desktop.activateApplication(editor);
    start();
    // No time passes between start and closing, so the layout has had no chance to move the twins
    // apart and correct a swapped number beforehand.
    desktop.closeWindow(second);
    advance(ApplicationObservation::longestReconciliationInterval + 1);
    ASSERT_TRUE(managed(first));
    EXPECT_EQ(managed(first)->windowNumber, first);
    EXPECT_TRUE(engine().isTiled(*managed(first)));
}

TEST_F(AdmissionTests, NoIdentifierIsGivenTwiceEvenWhenTheyRunOut) {
    for (int index = 0; index < 3; ++index) open(editor, "Window", Rect(10 + index * 5, 40, 400, 300));
    // Has to come before start, which hands out the identifiers. Only UINT32_MAX - 1 is left to
    // give: the first window takes it, the counter reaches UINT32_MAX, and that value is never
    // assigned, so the other two windows stay unmanaged.
    engine().windowAdmission().skipWindowIdentifiersTo(UINT32_MAX - 1);
    start();
    ASSERT_EQ(session().windows().size(), 1u);
    EXPECT_EQ(session().windows().begin()->first, WindowIdentifier(UINT32_MAX - 1));
    EXPECT_EQ(engine().windowAdmission().nextWindowIdentifier(), UINT32_MAX);
    // Gives the engine time to come across the two refused windows again. They must still be
    // refused, and the message must not be repeated for each attempt.
    advance(2);
    EXPECT_EQ(session().windows().size(), 1u);
    const auto messages = loggedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Window identifiers are exhausted; no further windows are managed"),
              1);
}

}  // namespace
}  // namespace ovra::test
