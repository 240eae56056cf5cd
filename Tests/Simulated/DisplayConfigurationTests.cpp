/*
 * Changes the arrangement, size and order of simulated displays and checks where the displays and
 * their windows end up. A change is begun, given new origins and completed; until then nothing
 * moves. The fixture counts window moves and screen changes from its observers, which hear of them
 * when the loop runs. Restoring the permanent configuration undoes a change made for this
 * application only, but not one the user made.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/DisplayConfiguration.hpp"

namespace ovra::sim::testing {
namespace {

using platform::DisplayConfigurationOption;

// The built-in display and a second one to its right with a window on it.
class DisplayConfigurationTests : public DesktopTests {
protected:
    // The observers are attached after the second display and its window are in place, so the
    // tests count from zero.
    DisplayConfigurationTests() {
        second = desktop.addDisplay({"Second", Rect(1440, 0, 1280, 800), std::nullopt});
        onSecond = addWindow("On the second", Rect(1500, 100, 400, 300));
        observer = accessibility->createObserver(application, notifications.callback()).observer;
        observer->addNotification(desktop.applicationElement(application), platform::AXNotification::windowMoved);
        observer->scheduleOnMainRunLoop();
        screenChanges = desktop.displayList()->observeScreenParameters([this] { ++changes; });
        loop.runUntilIdle();
    }

    // Answers the total since the fixture was built, not the moves since the last call. It runs
    // the loop first, which also delivers pending screen changes, so tests read changes after
    // calling this.
    std::size_t moves() {
        loop.runUntilIdle();
        return notifications.received.size();
    }

    std::shared_ptr<platform::DisplayConfiguration> configuration = desktop.displayConfiguration();
    std::uint32_t second = 0;
    std::uint32_t onSecond = 0;
    NotificationLog notifications;
    std::unique_ptr<platform::AccessibilityObserver> observer;
    platform::Subscription screenChanges;
    int changes = 0;
};

TEST_F(DisplayConfigurationTests, TheActiveDisplaysAreListedWithTheirUUIDsAndBounds) {
    EXPECT_EQ(configuration->activeDisplays(16), (std::vector<std::uint32_t>{display, second}));
    // The argument limits how many displays are returned; with room for one, the list is cut after
    // the first instead of failing.
    EXPECT_EQ(configuration->activeDisplays(1), std::vector<std::uint32_t>{display});
    EXPECT_EQ(configuration->displayUUID(second), desktop.displayList()->displayUUID(second));
    EXPECT_EQ(configuration->bounds(second), Rect(1440, 0, 1280, 800));
    // An unknown display number answers an empty rectangle or no UUID, not an error.
    EXPECT_EQ(configuration->bounds(99), Rect());
    EXPECT_EQ(configuration->displayUUID(99), std::nullopt);
    desktop.setMirrored(second, display);
    EXPECT_TRUE(configuration->mirrorsAnotherDisplay(second));
    EXPECT_FALSE(configuration->mirrorsAnotherDisplay(display));
    desktop.setActiveDisplayListFails(true);
    // A failing query answers nothing at all, which differs from a list without displays.
    EXPECT_EQ(configuration->activeDisplays(16), std::nullopt);
}

TEST_F(DisplayConfigurationTests, ACompletedConfigurationMovesTheDisplayAndItsWindowsUntilThePermanentOneReturns) {
    auto change = configuration->beginConfiguration();
    ASSERT_NE(change, nullptr);
    change->setOrigin(second, 1430, -800);
    EXPECT_EQ(desktop.displayFrame(second), Rect(1440, 0, 1280, 800)) << "nothing before completion";
    EXPECT_EQ(change->complete(DisplayConfigurationOption::forThisApplicationOnly), 0);
    EXPECT_EQ(desktop.displayFrame(second), Rect(1430, -800, 1280, 800));
    // Windows keep their place on the display. It moves by (-10, -800), so the window goes from
    // (1500, 100) to (1490, -700).
    EXPECT_EQ(desktop.window(onSecond)->frame, Rect(1490, -700, 400, 300));
    EXPECT_EQ(moves(), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(desktop.completedDisplayConfigurations(),
              (std::vector<CompletedDisplayConfiguration>{
                  {DisplayConfigurationOption::forThisApplicationOnly, {{second, Point{1430, -800}}}}}));

    configuration->restorePermanentConfiguration();
    EXPECT_EQ(desktop.displayFrame(second), Rect(1440, 0, 1280, 800));
    EXPECT_EQ(desktop.window(onSecond)->frame, Rect(1500, 100, 400, 300));
    // Returning to the permanent origin carries the window back, which is a second move and a
    // second screen change.
    EXPECT_EQ(moves(), 2u);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(desktop.permanentConfigurationRestorations(), 1u);
}

TEST_F(DisplayConfigurationTests, FailuresChangeNothing) {
    desktop.setBeginConfigurationFails(true);
    EXPECT_EQ(configuration->beginConfiguration(), nullptr);
    desktop.setBeginConfigurationFails(false);
    desktop.setCompleteConfigurationError(1004);
    auto change = configuration->beginConfiguration();
    change->setOrigin(second, 0, -800);
    // The scripted error is returned unchanged by complete(), and the origin set before is
    // dropped, with no move and no announcement.
    EXPECT_EQ(change->complete(DisplayConfigurationOption::forThisApplicationOnly), 1004);
    EXPECT_EQ(desktop.displayFrame(second), Rect(1440, 0, 1280, 800));
    EXPECT_EQ(moves(), 0u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(desktop.completedDisplayConfigurations(), std::vector<CompletedDisplayConfiguration>{});
}

TEST_F(DisplayConfigurationTests, TheUsersOwnArrangementAndResolutionChanges) {
    // Moving a display in the user's arrangement carries its windows and is the new permanent
    // origin; a new resolution keeps the origin.
    desktop.setDisplayFrame(second, Rect(-1280, 0, 1280, 800));
    // The display went from x 1440 to -1280, a shift of -2720, and the window follows from 1500 to
    // -1220.
    EXPECT_EQ(desktop.window(onSecond)->frame, Rect(-1220, 100, 400, 300));
    EXPECT_EQ(moves(), 1u);
    // Has nothing to undo, since the user's arrangement is now the permanent one. It therefore
    // adds no screen change to the count below.
    configuration->restorePermanentConfiguration();
    EXPECT_EQ(desktop.displayFrame(second), Rect(-1280, 0, 1280, 800));
    desktop.setDisplaySize(second, Size{1920, 1200});
    EXPECT_EQ(desktop.displayFrame(second), Rect(-1280, 0, 1920, 1200));
    // A new size with the same origin leaves the window where it was, so the earlier move is still
    // the only one.
    EXPECT_EQ(moves(), 1u);
    EXPECT_EQ(changes, 2);
}

TEST_F(DisplayConfigurationTests, TheWindowsOfARemovedDisplayComeOverWithTheirMoves) {
    desktop.removeDisplay(second);
    // The window keeps its offset from the removed display's origin: 1500 - 1440 = 60, applied to
    // the primary display at 0.
    EXPECT_EQ(desktop.window(onSecond)->frame, Rect(60, 100, 400, 300));
    EXPECT_EQ(desktop.window(onSecond)->space, desktop.activeSpace(display));
    EXPECT_EQ(moves(), 1u);
}

TEST_F(DisplayConfigurationTests, ReorderingMakesAnotherDisplayThePrimaryOne) {
    desktop.reorderDisplays({second, display});
    loop.runUntilIdle();
    EXPECT_EQ(changes, 1);
    const auto screens = desktop.displayList()->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].displayNumber, second);
    // Screen coordinates are now measured from the second display's height.
    EXPECT_EQ(screens[1].frame, Rect(0, -100, 1440, 900));
    desktop.reorderDisplays({second, display});
    loop.runUntilIdle();
    EXPECT_EQ(changes, 1) << "the same order is no change";
}

}  // namespace
}  // namespace ovra::sim::testing
