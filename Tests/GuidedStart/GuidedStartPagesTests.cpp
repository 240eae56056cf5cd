/*
 * Tests the models behind the guided start pages without creating widgets. Timers run on a manual
 * loop, so the tests can stop just before and just after a deadline. Settings change through the
 * store and are read back from a page that already exists, while the fixes asked for on the setup
 * page are recorded as text by the fixture's actions and compared in order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"
#include "Ovra/ViewModels/GuidedStart/FinishStep.hpp"
#include "Ovra/ViewModels/GuidedStart/KeycapRow.hpp"
#include "Ovra/ViewModels/GuidedStart/LessonStep.hpp"
#include "Ovra/ViewModels/GuidedStart/SetupStep.hpp"
#include "Ovra/ViewModels/GuidedStart/WelcomeStep.hpp"

namespace ovra {
namespace {

using Kind = SystemSetupCheck::Kind;

TEST(WelcomeStepTests, TheDemonstrationWalksRightEvery1_4SecondsAndJumpsBack) {
    platform::ManualRunLoop loop;
    WelcomeStep page(loop);
    std::vector<std::uint32_t> focused;
    double furthest = 0;
    // At 1.39 seconds into each round only the earlier ticks may have counted, so the count equals
    // the loop index; the last 0.01 completes the 1.4 seconds and triggers the next command.
    for (int tick = 0; tick < 7; ++tick) {
        loop.advance(1.39);
        EXPECT_EQ(page.demo().commandCount().value(), tick);
        loop.advance(0.01);
        focused.push_back(page.demo().strip()->focusedWindow()->rawValue);
        furthest = std::max(furthest, page.demo().strip()->viewOffset);
    }
    // The focus starts on window 1, so the first tick gives 2 and the fifth gives 6, the last
    // window. The sixth jumps back to 1, and the seventh shows that the walk starts over.
    EXPECT_EQ(focused, (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 1, 2}));
    // The strip scrolls as the focus walks.
    EXPECT_GT(furthest, 0);
    // The jump back also takes the scrolling back, and window 2 is reached again without any.
    EXPECT_EQ(page.demo().strip()->viewOffset, 0);
}

TEST(WelcomeStepTests, TheTimerStopsWithThePage) {
    platform::ManualRunLoop loop;
    { WelcomeStep page(loop); }
    // Destroying the page must take its timer off the loop. The 3 seconds that follow cover two
    // periods of 1.4, in which a leftover timer would reach the dead page.
    EXPECT_EQ(loop.pendingCount(), 0u);
    loop.advance(3);
}

class LessonStepTests : public ::testing::Test, protected test::GuidedStartFixture {
protected:
    // Index 2 of four leaves room on both sides, so moving left and moving right both have
    // somewhere to go.
    PracticeStrip practice{4, 0.4, 2};
};

TEST_F(LessonStepTests, TheKeysOfTheCommandJustPerformedLightFor0_22Seconds) {
    LessonStep page(Lesson::move, practice, *store, mac.loop);
    // Asks the page for its keys anew on each call, since isLit is a value in the returned list.
    // The first entry is for moving left, the second for moving right.
    const auto lit = [&] {
        std::vector<bool> result;
        for (const auto& key : page.keys()) result.push_back(key.keycaps.isLit);
        return result;
    };
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));
    practice.perform(Command::moveLeft);
    EXPECT_EQ(lit(), (std::vector<bool>{true, false}));
    mac.loop.advance(0.21);
    EXPECT_EQ(lit(), (std::vector<bool>{true, false}));
    mac.loop.advance(0.01);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));

    // Not one of the lesson's commands: the focus moves, nothing lights.
    practice.perform(Command::focusRight);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));
    // The page remembers any command performed, whether or not the lesson has a key for it; the
    // keys stay dark only because none of them matches.
    EXPECT_EQ(page.litCommand(), Command::focusRight);

    // A newer, different command keeps its light past the older one's delay.
    mac.loop.advance(1);
    practice.perform(Command::moveLeft);
    mac.loop.advance(0.1);
    // The first press is due to go out at 0.22 and this one, made at 0.1, at 0.32. At 0.25 the
    // older delay has passed without touching the newer light, and the last 0.07 brings the clock
    // to 0.32.
    practice.perform(Command::moveRight);
    mac.loop.advance(0.15);
    EXPECT_EQ(lit(), (std::vector<bool>{false, true}));
    mac.loop.advance(0.07);
    EXPECT_EQ(lit(), (std::vector<bool>{false, false}));
}

TEST_F(LessonStepTests, TheSameCommandTwiceGoesOutAfterTheFirstPress) {
    LessonStep page(Lesson::move, practice, *store, mac.loop);
    practice.perform(Command::moveLeft);
    mac.loop.advance(0.1);
    practice.perform(Command::moveLeft);
    // This is 0.22 seconds after the first press but only 0.12 after the second. The first delay
    // finds its own command still lit and puts it out, because the light is told apart by command
    // and not by press.
    mac.loop.advance(0.12);
    EXPECT_EQ(page.litCommand(), std::nullopt);
}

TEST_F(LessonStepTests, KeysShowTheFirstBindingOrNone) {
    store.change([](Preferences& preferences) {
        // Two bindings for one command and an empty list for the other: the page must show the
        // first of the two, and no keycaps where the list is empty.
        preferences.bindings["move-left"] = {KeyCombination{123, ModifierFlags::control | ModifierFlags::option},
                                             KeyCombination{0, ModifierFlags::command}};
        preferences.bindings["move-right"] = {};
    });
    LessonStep page(Lesson::move, practice, *store, mac.loop);
    const auto keys = page.keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].label, "Move left");
    EXPECT_EQ(keys[0].keycaps.combination, (KeyCombination{123, ModifierFlags::control | ModifierFlags::option}));
    // Two modifiers and the key itself make three names, with control before option and the key
    // last.
    EXPECT_EQ(keys[0].keycaps.keyNames().size(), 3u);
    EXPECT_EQ(keys[0].keycaps.keyNames()[0], "⌃");
    EXPECT_EQ(keys[0].keycaps.keyNames()[1], "⌥");
    EXPECT_EQ(keys[1].keycaps.combination, std::nullopt);
    EXPECT_TRUE(keys[1].keycaps.keyNames().empty());
}

TEST_F(LessonStepTests, GoalAndSwipeInstructionFollowTheStripAndTheSettings) {
    store.change([](Preferences& preferences) { preferences.swipeFingerCount = 4; });
    PracticeStrip trackpad(6, 0.4, 0);
    LessonStep page(Lesson::trackpad, trackpad, *store, mac.loop);
    EXPECT_TRUE(page.keys().empty());
    EXPECT_EQ(page.swipeInstruction(), "Swipe left or right with 4 fingers");
    EXPECT_EQ(page.goalText(), "Swipe along the strip.");
    // The page already exists when the setting changes, so the instruction has to be read from the
    // store each time and not kept from construction.
    store.change([](Preferences& preferences) { preferences.swipeFingerCount = 3; });
    EXPECT_EQ(page.swipeInstruction(), "Swipe left or right with 3 fingers");
    trackpad.scroll(0.5);
    EXPECT_EQ(page.goalText(), "Swipe along the strip.");  // exactly 320 is not more than half
    // A swipe is given as a share of the strip's width: 0.5 came to 320, so the width is 640 and
    // this adds 0.64, just enough to pass half.
    trackpad.scroll(0.001);
    EXPECT_EQ(page.goalText(), "Well done.");
}

class SetupStepTests : public ::testing::Test, protected test::GuidedStartFixture {};

TEST_F(SetupStepTests, ProgressAndContinueFollowTheChecks) {
    SetupStep page(monitor, actions);
    ASSERT_EQ(page.checks().size(), 7u);
    EXPECT_EQ(page.progressText(), "All set");
    EXPECT_EQ(page.progress(), 1.0);
    EXPECT_EQ(SetupStep::continueButton(page.checks()).title, "Continue");

    mac.desktop.setTrusted(false);
    mac.screenCapture->setGranted(false);
    // Appearing is what brings in the two refusals: the test neither refreshes the monitor nor
    // runs the loop. Two of seven checks now fail, which leaves 5 ready.
    page.appear();
    EXPECT_EQ(page.readyCount(), 5);
    EXPECT_EQ(page.progressText(), "5 of 7 ready");
    EXPECT_DOUBLE_EQ(page.progress(), 5.0 / 7.0);
    EXPECT_EQ(SetupStep::continueButton(page.checks()),
              (GuidedStartButton{"Skip", GuidedStartButton::Style::bordered, false}));

    // An empty list has no failing check, so it gives Continue and not Skip.
    EXPECT_EQ(SetupStep::continueButton({}),
              (GuidedStartButton{"Continue", GuidedStartButton::Style::borderedProminent, true}));
}

TEST_F(SetupStepTests, EachKindOfCheckOffersItsFix) {
    // Builds an unsatisfied check; only unsatisfied ones offer a fix.
    const auto check = [](Kind kind, std::optional<std::string> address, std::vector<std::string> found = {}) {
        return SystemSetupCheck{kind, std::move(found), "Title", "Explanation", false, std::move(address)};
    };
    const std::string page = "x-apple.systempreferences:com.apple.Desktop-Settings.extension";
    struct Case {
        SystemSetupCheck check;
        std::optional<std::string> title;
        std::vector<std::string> calls;
    };
    // A refused screen capture request is followed by opening the settings, provided there is an
    // address. Kinds fixed only in the settings offer nothing when the address is missing or
    // malformed, and other window managers are all quit in a single call.
    const std::vector<Case> cases = {
        {check(Kind::accessibility, page), "Grant Access", {"prompt accessibility"}},
        {check(Kind::screenRecording, page), "Grant Access", {"request screen capture", "open " + page}},
        {check(Kind::screenRecording, std::nullopt), "Grant Access", {"request screen capture"}},
        {check(Kind::stageManager, page), "Open Settings", {"open " + page}},
        {check(Kind::edgeTiling, "not an address"), std::nullopt, {}},
        {check(Kind::trackpadSwipe, std::nullopt), std::nullopt, {}},
        {check(Kind::otherWindowManagers, std::nullopt, {"com.amethyst.Amethyst", "bobko.aerospace"}),
         "Quit",
         {"terminate com.amethyst.Amethyst bobko.aerospace"}},
    };
    SetupStep setup(monitor, actions);
    for (const auto& each : cases) {
        // The recorder adds to its list, so it is emptied to compare each fix with its own calls
        // only.
        actions.calls.clear();
        EXPECT_EQ(SetupStep::fixTitle(each.check), each.title) << each.check.settingsURL.value_or("");
        setup.fix(each.check);
        EXPECT_EQ(actions.calls, each.calls);
    }
    SystemSetupCheck satisfied = check(Kind::stageManager, page);
    satisfied.isSatisfied = true;
    EXPECT_EQ(SetupStep::fixTitle(satisfied), std::nullopt);

    // Once the request itself is granted there is no reason to open the settings, so the second
    // call disappears even though the check has an address.
    actions.grantsScreenCapture = true;
    actions.calls.clear();
    setup.fix(check(Kind::screenRecording, page));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"request screen capture"}));
}

TEST(SetupActionsTests, OnlyAbsoluteAddressesOpen) {
    struct Case {
        std::string text;
        bool isAddress;
    };
    // An address needs a scheme, a colon and something after it, with no space or line break
    // anywhere and no dash at the start. A space is accepted only in its encoded form: a%20b
    // passes where a b fails.
    for (const auto& each : std::vector<Case>{
             {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", true},
             {"https://example.com/a%20b", true},
             {"", false},
             {"relative/path", false},
             {"-option:value", false},
             {"scheme:", false},
             {"with space:x", false},
             {"scheme:a b", false},
             {"scheme:line\nbreak", false},
         }) {
        EXPECT_EQ(SetupActions::isAddress(each.text), each.isAddress) << each.text;
    }
}

TEST(FinishStepTests, CardsShowOnlyTheFirstBinding) {
    Preferences preferences;
    // The second combination must be ignored, and the emptied list below must give no combination
    // at all.
    preferences.bindings["toggle-overview"] = {KeyCombination{49, ModifierFlags::option},
                                               KeyCombination{50, ModifierFlags::command}};
    preferences.bindings["toggle-floating"] = {};
    ASSERT_EQ(FinishStep::features()[0].command, Command::toggleOverview);
    EXPECT_EQ(KeycapRow::shownCombination(preferences, Command::toggleOverview),
              (KeyCombination{49, ModifierFlags::option}));
    EXPECT_EQ(KeycapRow::shownCombination(preferences, Command::toggleFloating), std::nullopt);
}

}  // namespace
}  // namespace ovra
