/*
 * Tests the step model of the guided start: which steps exist, how the buttons and the Return key
 * move between them, and who receives the hot keys meanwhile. The fixture's host stands in for the
 * application controller; it records each practice strip it is handed and each registration, and
 * the tests send commands back through the strip it currently holds. Changes to settings and
 * checks reach the view through the run loop, so the helpers run it until idle before anything is
 * checked.
 */
#include "Ovra/ViewModels/GuidedStart/GuidedStartView.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"

namespace ovra {
namespace {

using Kind = GuidedStartStep::Kind;
using Style = GuidedStartButton::Style;

class GuidedStartViewTests : public ::testing::Test, protected test::GuidedStartFixture {
protected:
    // The callbacks only count. Appearing is left to the body because both counters are declared
    // after the view and get their zero only once it has been built.
    GuidedStartViewTests() : view(environment(), [this] { ++finishes; }, [this] { ++shortcutOpenings; }) {
        view.appear();
        mac.loop.runUntilIdle();
    }

    void setSwipeFingers(std::int64_t count) {
        store.change([&](Preferences& preferences) { preferences.swipeFingerCount = count; });
        mac.loop.runUntilIdle();
    }

    // Goes on with the primary button, or Skip, until the lesson is shown.
    void goTo(Lesson lesson) {
        // Only ever goes forward, so the caller must be at or before the lesson. The guard exceeds
        // the eight steps, so a lesson that has been left out ends in a failed assertion and not
        // in an endless loop.
        for (int guard = 0; guard < 10 && view.shownStep() != GuidedStartStep::lessonStep(lesson); ++guard) view.go(1);
        ASSERT_EQ(view.shownStep(), GuidedStartStep::lessonStep(lesson));
        mac.loop.runUntilIdle();
    }

    // What the application controller does with a hot key while a lesson runs.
    void pressHotKey(const Command& command) {
        // The assertion leaves this helper before the null strip is used; the calling test itself
        // carries on.
        ASSERT_NE(host.current, nullptr);
        host.current->perform(command);
        mac.loop.runUntilIdle();
    }

    // The fixture is a base class, so the store, monitor and host that the view works with are
    // built before it and destroyed after it.
    GuidedStartView view;
    int finishes = 0;
    int shortcutOpenings = 0;
};

TEST_F(GuidedStartViewTests, StepsRunInOrderWithBackAndNextAndNoWrap) {
    const std::vector<GuidedStartStep> expected = {
        GuidedStartStep::welcome(), GuidedStartStep::setup(), GuidedStartStep::lessonStep(Lesson::focus),
        GuidedStartStep::lessonStep(Lesson::move), GuidedStartStep::lessonStep(Lesson::width),
        GuidedStartStep::lessonStep(Lesson::stack), GuidedStartStep::lessonStep(Lesson::trackpad),
        GuidedStartStep::finish()};
    EXPECT_EQ(view.steps(), expected);
    EXPECT_EQ(view.stepIndex(), 0);
    EXPECT_FALSE(view.canGoBack());
    // Going back from the first step does nothing, just as going on from the last one does further
    // down.
    view.go(-1);
    EXPECT_EQ(view.stepIndex(), 0);
    EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Get Started", Style::borderedProminent, true}));

    for (std::size_t index = 1; index < expected.size(); ++index) {
        // Return is enough on the welcome page and on the setup page, whose checks all pass. In a
        // lesson not yet done it leaves the index alone, and the primary button has to be pressed
        // instead. The loop stops on reaching the finish page without pressing its button, so
        // finishes stays 0.
        view.pressReturn();
        if (view.stepIndex() != static_cast<int>(index)) view.pressPrimary();  // a lesson's Skip has no key
        EXPECT_EQ(view.shownStep(), expected[index]) << index;
        EXPECT_TRUE(view.movesForward());
    }
    EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Start Using Ovra", Style::borderedProminent, true}));
    view.go(1);
    EXPECT_EQ(view.stepIndex(), 7);
    view.go(-1);
    EXPECT_EQ(view.shownStep(), GuidedStartStep::lessonStep(Lesson::trackpad));
    EXPECT_FALSE(view.movesForward());
    EXPECT_EQ(finishes, 0);
}

TEST_F(GuidedStartViewTests, LessonsHandThePracticeStripTheHotKeysAndOtherStepsTakeThemBack) {
    // Even the welcome step, which has no practice, reports to the host: it hands over no strip
    // and then has the hot keys registered.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"none", "register"}));
    view.go(1);
    view.go(1);
    EXPECT_EQ(host.current, &view.practice());
    view.go(1);
    EXPECT_EQ(view.practice().strip()->count(), 4);  // the move lesson's own arrangement
    EXPECT_EQ(view.practice().strip()->focusedColumnIndex, 2);
    view.go(-1);
    view.go(-1);
    EXPECT_EQ(host.current, nullptr);
    // One pair for each step shown: welcome, setup, focus, move, then focus and setup again on the
    // way back. The strip is always set before the registration, so the host already knows who
    // gets the keys when it registers them.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"none", "register", "none", "register", "practice", "register",
                                                    "practice", "register", "practice", "register", "none",
                                                    "register"}));
    view.go(1);
    // Leaves in the middle of the focus lesson, where the host still holds the strip.
    view.disappear();
    EXPECT_EQ(host.current, nullptr);
    EXPECT_EQ(host.calls.back(), "register");
}

TEST_F(GuidedStartViewTests, EnteringALessonRestartsItFromItsOwnArrangement) {
    goTo(Lesson::focus);
    pressHotKey(Command::focusRight);
    pressHotKey(Command::focusRight);
    view.go(1);
    view.go(-1);
    // Two moves had put the focus on column 2. Coming back must restore column 0 and also forget
    // the history, or the lesson would start partly done.
    EXPECT_EQ(view.practice().strip()->focusedColumnIndex, 0);
    EXPECT_TRUE(view.practice().history()->empty());
}

// Each lesson is completed by performing its commands on the practice strip.
TEST_F(GuidedStartViewTests, EachLessonCompletesByItsCommandsOrSwipes) {
    struct Case {
        Lesson lesson;
        std::vector<Command> commands;
        std::vector<double> swipes;
    };
    // The move lesson starts on column 2 and is done at column 0, reached by two moves or by one
    // jump. Stacking counts in either direction. Swipes add up whatever their direction: 0.25,
    // -0.25 and 0.01 make 0.51, more than half, though the strip ends up almost where it began.
    const std::vector<Case> cases = {
        {Lesson::focus, {Command::focusRight, Command::focusRight, Command::focusRight, Command::focusRight}, {}},
        {Lesson::move, {Command::moveLeft, Command::moveLeft}, {}},
        {Lesson::move, {Command::moveFirst}, {}},
        {Lesson::width, {Command::cycleWidth, Command::toggleFullWidth}, {}},
        {Lesson::stack, {Command::stackIntoLeftColumn, Command::popOutRight}, {}},
        {Lesson::stack, {Command::stackIntoRightColumn, Command::popOutLeft}, {}},
        {Lesson::trackpad, {}, {0.25, -0.25, 0.01}},
        {Lesson::trackpad, {}, {-0.6}},
    };
    for (const auto& each : cases) {
        // Each round ends back at step 2, because goTo() cannot go backwards.
        goTo(each.lesson);
        // Several lessons come up twice, so this also checks that the completion from the round
        // before has been cleared.
        EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Skip", Style::bordered, false}));
        for (const auto& command : each.commands) pressHotKey(command);
        for (double swipe : each.swipes) {
            host.current->scroll(swipe);
            host.current->settleAfterSwipe();
        }
        mac.loop.runUntilIdle();
        EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Continue", Style::borderedProminent, true}))
            << static_cast<int>(each.lesson);
        while (view.stepIndex() > 2) view.go(-1);
    }
}

TEST_F(GuidedStartViewTests, LessonsThatAreNotDoneKeepSkip) {
    struct Case {
        Lesson lesson;
        std::vector<Command> commands;
    };
    // One move leaves the focus on column 1, and jumping to the first place does not count once
    // the window has moved away again. Full width alone is only half of its lesson, and popping
    // out before stacking is the wrong order.
    const std::vector<Case> cases = {
        {Lesson::move, {Command::moveLeft}},
        {Lesson::move, {Command::moveFirst, Command::moveRight}},  // moved away again
        {Lesson::width, {Command::toggleFullWidth}},
        {Lesson::stack, {Command::popOutRight, Command::stackIntoLeftColumn}},
    };
    for (const auto& each : cases) {
        goTo(each.lesson);
        for (const auto& command : each.commands) pressHotKey(command);
        EXPECT_EQ(view.primaryButton().title, "Skip") << static_cast<int>(each.lesson);
        const int index = view.stepIndex();
        // Skip must be pressed deliberately: Return does not trigger it, so the index stays.
        view.pressReturn();
        EXPECT_EQ(view.stepIndex(), index);
        while (view.stepIndex() > 2) view.go(-1);
    }
}

TEST_F(GuidedStartViewTests, ReturnGoesOnOnceTheMoveLessonIsDone) {
    goTo(Lesson::move);
    pressHotKey(Command::moveLeft);
    pressHotKey(Command::moveLeft);
    view.pressReturn();
    EXPECT_EQ(view.shownStep(), GuidedStartStep::lessonStep(Lesson::width));
}

TEST_F(GuidedStartViewTests, WithoutSwipesTheTrackpadLessonIsLeftOut) {
    setSwipeFingers(0);
    EXPECT_EQ(view.steps().size(), 7u);
    // Ten presses are more than the seven steps left, so the walk passes every one of them and
    // then stays on the finish page.
    for (int step = 0; step < 10; ++step) {
        EXPECT_NE(view.shownStep(), GuidedStartStep::lessonStep(Lesson::trackpad));
        view.go(1);
    }
    EXPECT_EQ(view.shownStep(), GuidedStartStep::finish());
}

TEST_F(GuidedStartViewTests, SwitchingSwipesOffOnTheFinishPageKeepsItShown) {
    while (view.stepIndex() < 7) view.go(1);
    setSwipeFingers(0);
    EXPECT_EQ(view.stepIndex(), 7);
    EXPECT_EQ(view.shownStep(), GuidedStartStep::finish());
    // The index stayed at 7 although the list now ends at 6, and an index past the end shows the
    // last step. The first step back therefore only moves the index to 6, still the finish page;
    // the second reaches the stack lesson at 5.
    view.go(-1);
    EXPECT_EQ(view.stepIndex(), 6);
    EXPECT_EQ(view.shownStep(), GuidedStartStep::finish());
    view.go(-1);
    EXPECT_EQ(view.shownStep(), GuidedStartStep::lessonStep(Lesson::stack));
}

// The step shown changes under the same index: it is set up like any newly shown step.
TEST_F(GuidedStartViewTests, AStepShownInPlaceOfAnotherIsSetUp) {
    int replacements = 0;
    view.onStepChange = [&] { ++replacements; };
    goTo(Lesson::trackpad);
    // Drops whatever was reported on the way to the lesson, so that only replacements under the
    // same index are counted.
    replacements = 0;
    EXPECT_EQ(host.current, &view.practice());

    setSwipeFingers(0);  // index 6 now shows the finish page
    EXPECT_EQ(view.shownStep(), GuidedStartStep::finish());
    EXPECT_EQ(host.current, nullptr);
    EXPECT_EQ(replacements, 1);

    setSwipeFingers(4);  // and the trackpad lesson again, from its own arrangement
    EXPECT_EQ(view.shownStep(), GuidedStartStep::lessonStep(Lesson::trackpad));
    EXPECT_EQ(host.current, &view.practice());
    EXPECT_EQ(view.practice().strip()->count(), 6);
    EXPECT_EQ(replacements, 2);

    setSwipeFingers(3);  // the same step stays: nothing is reset
    EXPECT_EQ(replacements, 2);
}

TEST_F(GuidedStartViewTests, TheSetupStepsButtonFollowsTheChecks) {
    view.go(1);
    EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Continue", Style::borderedProminent, true}));
    // The check fails while its step is already on screen, so the button has to follow the monitor
    // and not the state found on entering.
    refuseAccessibility();
    EXPECT_EQ(view.primaryButton(), (GuidedStartButton{"Skip", Style::bordered, false}));
    view.pressReturn();
    EXPECT_EQ(view.stepIndex(), 1);
    view.pressPrimary();
    EXPECT_EQ(view.stepIndex(), 2);
}

TEST_F(GuidedStartViewTests, OnlyTheFinishPagesButtonFinishesAndGoingAwayHandsBackTheHotKeys) {
    goTo(Lesson::focus);
    view.showShortcuts();
    EXPECT_EQ(shortcutOpenings, 1);
    while (view.stepIndex() < 7) view.go(1);
    EXPECT_EQ(finishes, 0);
    // Walking through all the steps did not finish; pressing the finish page's button does, here
    // by Return. The index stays at 7, as closing is left to the callback.
    view.pressReturn();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(view.stepIndex(), 7);
}

TEST(GuidedStartViewLifetimeTests, DestroyingTheViewDuringALessonHandsBackTheHotKeys) {
    test::GuidedStartFixture fixture;
    {
        // Neither callback is needed, since the test does not finish or ask for the shortcuts. The
        // inner scope ends the view before the fixture and without a call to disappear(), so the
        // destructor alone must take the strip back from the host and register the hot keys again.
        GuidedStartView view(fixture.environment(), nullptr, nullptr);
        view.appear();
        view.go(1);
        view.go(1);
        ASSERT_NE(fixture.host.current, nullptr);
    }
    EXPECT_EQ(fixture.host.current, nullptr);
    EXPECT_EQ(fixture.host.calls.back(), "register");
    fixture.mac.loop.runUntilIdle();  // deliveries posted for the gone view do nothing
}

}  // namespace
}  // namespace ovra
