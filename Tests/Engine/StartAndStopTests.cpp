/*
 * Takes the engine through whole start and stop cycles on a simulated desktop and checks what a
 * session takes in, what it gives back and what carries over to the next one. The fixture's
 * constructor sets up applications and windows first; a test may add more or change preferences,
 * then calls start() and moves time on with settle() or advance() before it looks at results that
 * arrive later. The two configuration tests at the end never start the engine: each table row
 * builds its own scene, stores preferences and reads the layout configuration made from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

// Two applications with four windows, of which a start is expected to manage three: Notes and
// Shell tiled, Find floating because it is a dialog. Badge, 99.5 wide, is to be left out.
class StartAndStopTests : public EngineFixture {
protected:
    StartAndStopTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .window(window("Find", Rect(300, 200, 400, 200), "AXDialog"), findPanel);
        // Terminal is activated last, so it is in front when the engine starts and Shell is the
        // window expected to have the focus.
        terminal = application("com.example.Terminal")
                       .window("Badge", Rect(10, 10, 99.5, 300), tooSmall)
                       .window("Shell", Rect(200, 150, 700, 500), shell)
                       .activate();
    }

    // These initializers run before the constructor's body, so they do not overwrite the numbers
    // filled in there.
    std::int32_t editor = 0;
    std::int32_t terminal = 0;
    std::uint32_t notes = 0;
    std::uint32_t findPanel = 0;
    std::uint32_t shell = 0;
    std::uint32_t tooSmall = 0;
};

TEST_F(StartAndStopTests, StartTilesTheWindowsOfEveryRegularApplicationAndLeavesDialogsFloating) {
    // An accessory application is not a regular one, so neither its window nor the application
    // itself may show up in the counts below.
    const auto menuBarApp = launch("com.example.Clock", platform::ActivationPolicy::accessory);
    const auto clockWindow = open(menuBarApp, "Clock", Rect(500, 100, 300, 300));
    start();
    EXPECT_TRUE(engine().isRunning);
    EXPECT_EQ(activeColumns(), (Columns{{notes}, {shell}}));
    // The assertion leaves the test if the panel is not managed, before the next lines dereference
    // it.
    ASSERT_TRUE(managed(findPanel));
    EXPECT_TRUE(engine().isFloating(*managed(findPanel)));
    EXPECT_FALSE(engine().isTiled(*managed(findPanel)));
    EXPECT_FALSE(managed(tooSmall));
    EXPECT_FALSE(managed(clockWindow));
    // The frontmost application's focused window has the focus.
    EXPECT_EQ(session().focus.focusedWindow, identifier(shell));
    // Editor and Terminal; the accessory Clock is not observed.
    EXPECT_EQ(engine().applicationObservation().observedApplications().size(), 2u);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"Engine started"});
}

TEST_F(StartAndStopTests, StartAppliesTheApplicationRules) {
    const auto browser = launch("com.example.Browser");
    const auto page = open(browser, "Page", Rect(50, 50, 800, 600));
    // The rules are stored before start() so that they already hold when the windows are first
    // placed.
    changePreferences([](Preferences& preferences) {
        preferences.applicationRules = {
            ApplicationRule{UUID::random(), "com.example.Terminal", ApplicationRule::Behavior::floating, 1},
            ApplicationRule{UUID::random(), "com.example.Browser", ApplicationRule::Behavior::fixedSlot, 1},
        };
    });
    start();
    // Page was opened last but has the first column, because its rule fixes it to slot 1. Notes
    // has no rule and follows.
    EXPECT_EQ(activeColumns(), (Columns{{page}, {notes}}));
    ASSERT_TRUE(managed(shell));
    EXPECT_TRUE(engine().isFloating(*managed(shell)));
}

TEST_F(StartAndStopTests, StartAndStopAreHarmlessTwice) {
    int changes = 0;
    engine().onRunningStateChange = [&] { ++changes; };
    start();
    // This copy is compared and read after stop() has put another session in the engine.
    const auto firstSession = engine().session;
    start();
    EXPECT_EQ(engine().session, firstSession);
    // The second start() neither replaces the session nor reports a change, so the count stays at
    // 1; the two stops below raise it only to 2.
    EXPECT_EQ(changes, 1);
    engine().stop();
    engine().stop();
    EXPECT_FALSE(engine().isRunning);
    EXPECT_EQ(changes, 2);
    // Stopping leaves a new, empty session in place rather than none, so session() can still be
    // called on a stopped engine.
    EXPECT_NE(engine().session, firstSession);
    EXPECT_TRUE(firstSession->hasEnded());
    EXPECT_TRUE(session().windows().empty());
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{"Engine started", "Engine stopped"}));
}

TEST_F(StartAndStopTests, StopBringsEveryTiledWindowBackIntoView) {
    const auto wide = open(editor, "Wide", Rect(400, 100, 900, 500));
    const auto wider = open(terminal, "Wider", Rect(500, 100, 900, 500));
    start();
    advance(2);
    ASSERT_EQ(activeColumns().size(), 4u);
    const Rect visible = *desktop.visibleFrame(display);
    // Four half-width columns: some stand outside the view while the strip is laid out.
    int outside = 0;
    // A window counts as outside as soon as it crosses the left or right edge, even if part of it
    // is still in view.
    for (const auto number : {notes, shell, wide, wider}) {
        const Rect frame = desktop.window(number)->frame;
        if (frame.minX() < visible.minX() || frame.maxX() > visible.maxX()) ++outside;
    }
    // Without this the test could pass emptily: if all four windows were in view already, stop()
    // would have nothing to bring back.
    ASSERT_GT(outside, 0);
    engine().stop();
    advance(1);
    for (const auto number : {notes, shell, wide, wider}) {
        SCOPED_TRACE(number);
        // The frame is read from the desktop, not from the engine's records, so it shows where the
        // window really went.
        const Rect frame = desktop.window(number)->frame;
        EXPECT_GE(frame.minX(), visible.minX());
        EXPECT_LE(frame.maxX(), visible.maxX());
    }
}

TEST_F(StartAndStopTests, WithoutTheAccessibilityPermissionStartDoesNothing) {
    int changes = 0;
    engine().onRunningStateChange = [&] { ++changes; };
    // Must come before start(), which is where the missing permission is expected to turn the call
    // into a no-op: no callback, no window and no log entry.
    desktop.setTrusted(false);
    start();
    EXPECT_FALSE(engine().isRunning);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(session().windows().empty());
    EXPECT_TRUE(loggedMessages().empty());
}

TEST_F(StartAndStopTests, StopReleasesEverythingTheSessionInstalled) {
    start();
    // Held past stop() so that the ended session can be examined at the end.
    const auto old = engine().session;
    engine().stop();
    const auto& observation = engine().applicationObservation();
    EXPECT_TRUE(observation.observedApplications().empty());
    EXPECT_EQ(observation.workspaceObservationCount(), 0u);
    EXPECT_FALSE(observation.isReconciliationScheduled());
    EXPECT_EQ(engine().spaceBeacons.count(), 0u);
    // Nothing the old session set up reacts any more.
    desktop.closeWindow(notes);
    open(editor, "Later", Rect(100, 100, 600, 500));
    // Far longer than the 2 seconds in which other tests here expect a reconciliation, so a timer
    // left behind would have had time to fire.
    advance(30);
    EXPECT_TRUE(session().windows().empty());
    // Notes, Find and Shell. The ended session still lists Notes although it was closed and does
    // not list Later, so neither event reached it.
    EXPECT_TRUE(old->windows().size() == 3);
}

TEST_F(StartAndStopTests, NothingTheEngineHandedOutReachesItOnceItIsGone) {
    start();
    // The reference is used again after destroyEngine(), so the queue has to outlive the engine.
    auto& requests = queue(editor);
    requests.hold();
    advance(2);  // a reconciliation read waits in the queue
    engine().requestFocus(*identifier(notes));  // a settling re-check is pending
    changePreferences([](Preferences& preferences) { preferences.innerGap = 30; });  // a delivery is posted
    open(terminal, "Late", Rect(100, 100, 600, 500));  // an admission is pending
    destroyEngine();
    // Released only now, so that the held read completes after its engine is gone; releasing it
    // earlier would leave that path untested.
    requests.release();
    advance(30);
    SUCCEED();  // the sanitizers watch for any use of the destroyed engine
}

TEST_F(StartAndStopTests, IdentifiersGoOnAfterARestart) {
    start();
    const auto first = identifier(notes);
    engine().stop();
    start();
    // Also guarantees that the second session has at least one window, without which begin() below
    // could not be dereferenced.
    ASSERT_TRUE(first && identifier(notes));
    EXPECT_GT(identifier(notes)->rawValue, first->rawValue);
    std::set<WindowIdentifier> identifiers;
    for (const auto& [identifier, window] : session().windows()) identifiers.insert(identifier);
    // The set is ordered, so begin() is the smallest identifier. The first session managed three
    // windows; a smallest value of 4 or more means that none of 1 to 3 was handed out again.
    EXPECT_GT(identifiers.begin()->rawValue, 3u);
}

TEST_F(StartAndStopTests, SettingsChangesTakeEffectOnlyWhileRunningAndOnlyWhenTheyChangeSomething) {
    // The result is dropped; the call makes sure that a stopped engine is there when the
    // preferences change.
    engine();
    changePreferences([](Preferences& preferences) { preferences.innerGap = 20; });
    settle();  // stopped: nothing to apply
    start();
    const auto window = managed(notes);
    // A marker that no layout of this window would produce. If settings were applied again, the
    // frame would be cleared or replaced, so finding it unchanged shows that nothing was
    // delivered.
    window->appliedFrame = Rect(0, 0, 10, 10);
    changePreferences([](Preferences&) {});
    settle();
    EXPECT_EQ(window->appliedFrame, Rect(0, 0, 10, 10));  // an equal record is not delivered

    changePreferences([](Preferences& preferences) {
        preferences.applicationRules = {
            ApplicationRule{UUID::random(), "com.example.Editor", ApplicationRule::Behavior::floating, 1}};
    });
    EXPECT_TRUE(engine().isTiled(*window));  // delivered on the main run loop
    settle();
    EXPECT_FALSE(engine().isTiled(*window));
    // Applying the rule took the window out of its strip and cleared the marker as well.
    EXPECT_EQ(window->appliedFrame, std::nullopt);
    EXPECT_EQ(activeColumns(), (Columns{{shell}}));
}

// The Dock's side follows from how the visible frame differs from the full one. A visible frame
// starting at x = 64 means left and aligns leading; one ending at 1376 of 1440 means right and
// aligns trailing; full width means neither, so nearest. The last row repeats the left Dock with
// the setting off and must get nearest too.
TEST(EngineConfigurationTests, FollowsTheSettingsAndTheDock) {
    struct Case {
        const char* name;
        bool keepsClearOfDock;
        Rect visibleFrame;
        ScrollAlignment alignment;
    };
    const Rect frame(0, 0, 1440, 900);
    const Case cases[] = {
        {"Dock at the bottom", true, Rect(0, 24, 1440, 812), ScrollAlignment::nearest},
        {"Dock on the left", true, Rect(64, 24, 1376, 876), ScrollAlignment::leading},
        {"Dock on the right", true, Rect(0, 24, 1376, 876), ScrollAlignment::trailing},
        {"setting off", false, Rect(64, 24, 1376, 876), ScrollAlignment::nearest},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EngineScene fixture;
        fixture.changePreferences([&](Preferences& preferences) {
            preferences.keepsWindowsClearOfDock = entry.keepsClearOfDock;
        });
        const Display display{1, "UUID", "Display", frame, entry.visibleFrame};
        const auto configuration = fixture.engine().configuration(display);
        EXPECT_EQ(configuration.scrollAlignment, entry.alignment);
        // Without a display there is no Dock to look at, so the alignment stays nearest whatever
        // the row says.
        EXPECT_EQ(fixture.engine().configuration().scrollAlignment, ScrollAlignment::nearest);
        EXPECT_EQ(configuration.widthStep, 0.05);
        EXPECT_EQ(configuration.heightStep, 0.1);
        EXPECT_EQ(configuration.tabBarHeight, 26);
    }
}

// Bad values are replaced when the configuration is built. For presets it is all or nothing: {0.5,
// nan} gives the whole default list, not just 0.5. The ends 0.1 and 1 are accepted, while 0.05 and
// 1.5 are refused. A gap of 0 is usable, a proportion of 0 is not.
TEST(EngineConfigurationTests, UnusableStoredNumbersFallBackToTheirDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Expected values come from a default record, so the rows stay right when a default changes.
    const Preferences defaults;
    struct Case {
        const char* name;
        std::function<void(Preferences&)> change;
        std::function<void(const LayoutConfiguration&)> check;
    };
    const Case cases[] = {
        {"gaps that are usable", [](Preferences& p) { p.innerGap = 0; p.outerGap = 30; },
         [](const LayoutConfiguration& c) { EXPECT_EQ(c.innerGap, 0); EXPECT_EQ(c.outerGap, 30); }},
        {"gaps not a number", [&](Preferences& p) { p.innerGap = nan; p.outerGap = infinity; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.innerGap, defaults.innerGap); EXPECT_EQ(c.outerGap, defaults.outerGap); }},
        {"negative gaps", [](Preferences& p) { p.innerGap = -1; p.outerGap = -0.5; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.innerGap, defaults.innerGap); EXPECT_EQ(c.outerGap, defaults.outerGap); }},
        {"usable presets", [](Preferences& p) { p.widthPresets = {0.1, 1}; },
         [](const LayoutConfiguration& c) { EXPECT_EQ(c.widthPresets, (std::vector<double>{0.1, 1})); }},
        {"no presets", [](Preferences& p) { p.widthPresets = {}; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.widthPresets, defaults.widthPresets); }},
        {"a preset not a number", [&](Preferences& p) { p.widthPresets = {0.5, nan}; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.widthPresets, defaults.widthPresets); }},
        {"a preset out of range", [](Preferences& p) { p.widthPresets = {0.05, 0.5}; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.widthPresets, defaults.widthPresets); }},
        {"a preset wider than the view", [](Preferences& p) { p.widthPresets = {0.5, 1.5}; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.widthPresets, defaults.widthPresets); }},
        {"a usable proportion", [](Preferences& p) { p.defaultColumnProportion = 0.75; },
         [](const LayoutConfiguration& c) { EXPECT_EQ(c.defaultColumnProportion, 0.75); }},
        {"proportion not a number", [&](Preferences& p) { p.defaultColumnProportion = nan; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.defaultColumnProportion, defaults.defaultColumnProportion); }},
        {"proportion 0", [](Preferences& p) { p.defaultColumnProportion = 0; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.defaultColumnProportion, defaults.defaultColumnProportion); }},
        {"proportion above 1", [](Preferences& p) { p.defaultColumnProportion = 2; },
         [&](const LayoutConfiguration& c) { EXPECT_EQ(c.defaultColumnProportion, defaults.defaultColumnProportion); }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new scene for each row keeps one row's bad values from reaching the next.
        EngineScene fixture;
        fixture.changePreferences(entry.change);
        entry.check(fixture.engine().configuration());
    }
}

}  // namespace
}  // namespace ovra::test
