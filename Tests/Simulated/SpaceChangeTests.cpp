#include "DesktopTestSupport.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXValue;

// Windows that change Space after they were made, and activations that bring a Space forward.
class SpaceChangeTests : public DesktopTests {
protected:
    AXValue listedWindows() const {
        return *desktop.applicationElement(application).copyAttributeValue("AXWindows").value;
    }

    SpaceID first = *desktop.activeSpace(display);
    SpaceID second = desktop.addSpace(display);
};

TEST_F(SpaceChangeTests, AWindowMovedToAnotherSpaceLeavesTheScreenAndTheApplicationsList) {
    const auto window = addWindow("Mover", Rect(100, 100, 400, 300));
    desktop.moveWindowToSpace(window, second);
    EXPECT_EQ(desktop.window(window)->space, second);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);
    EXPECT_EQ(listedWindows(), AXValue::list({}));
    desktop.switchToSpace(second);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    EXPECT_EQ(desktop.window(window)->frame, Rect(100, 100, 400, 300));

    // To a Space of another display: onto that display at the same offset, announced as a move.
    const auto right = desktop.addDisplay({"Right", Rect(1440, 0, 1280, 800), std::nullopt});
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    observer->addNotification(desktop.applicationElement(application), "AXWindowMoved");
    observer->scheduleOnMainRunLoop();
    desktop.moveWindowToSpace(window, *desktop.activeSpace(right));
    EXPECT_EQ(desktop.window(window)->frame, Rect(1540, 100, 400, 300));
    loop.runUntilIdle();
    EXPECT_EQ(log.names(), std::vector<std::string>{"AXWindowMoved"});

    // Nowhere to go: nothing changes.
    desktop.moveWindowToSpace(window, 999);
    EXPECT_EQ(desktop.window(window)->space, desktop.activeSpace(right));
}

TEST_F(SpaceChangeTests, AWindowCanJoinAllSpacesAndLeaveThemAgain) {
    const auto window = addWindow("Everywhere", Rect(100, 100, 400, 300));
    desktop.setJoinsAllSpaces(window, true);
    desktop.switchToSpace(second);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    // Leaving all Spaces keeps it on the Space shown now.
    desktop.setJoinsAllSpaces(window, false);
    EXPECT_EQ(desktop.window(window)->space, second);
    desktop.switchToSpace(first);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);

    // Moving it to one Space ends joining all of them.
    desktop.setJoinsAllSpaces(window, true);
    desktop.moveWindowToSpace(window, first);
    desktop.switchToSpace(second);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);
}

TEST_F(SpaceChangeTests, ActivatingAWindowOnAnotherSpaceSwitchesToIt) {
    int changes = 0;
    auto subscription = desktop.workspace()->observe(platform::WorkspaceNotification::activeSpaceDidChange,
                                                     [&](const auto&) { ++changes; });
    const auto here = addWindow("Here", Rect(100, 100, 400, 300));
    const auto there = addWindow("There", Rect(100, 100, 400, 300));
    desktop.moveWindowToSpace(there, second);
    desktop.activateApplication(application);
    EXPECT_EQ(desktop.activeSpace(display), second) << "its focused window is there";

    // As the engine activates a window: raise, main, focused window, frontmost, while the
    // application is frontmost already.
    const auto app = desktop.applicationElement(application);
    element(here).performAction("AXRaise");
    element(here).setAttributeValue("AXMain", AXValue::boolean(true));
    app.setAttributeValue("AXFocusedWindow", AXValue::element(element(here)));
    app.setAttributeValue("AXFrontmost", AXValue::boolean(true));
    EXPECT_EQ(desktop.activeSpace(display), first);
    loop.runUntilIdle();
    EXPECT_EQ(changes, 2);

    // A window on every Space needs no switch.
    desktop.setJoinsAllSpaces(there, true);
    desktop.switchToSpace(second);
    app.setAttributeValue("AXFocusedWindow", AXValue::element(element(there)));
    app.setAttributeValue("AXFrontmost", AXValue::boolean(true));
    EXPECT_EQ(desktop.activeSpace(display), second);
}

}  // namespace
}  // namespace ovra::sim::testing
