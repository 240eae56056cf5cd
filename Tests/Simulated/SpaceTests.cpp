/*
 * Exercises the Spaces of one or more displays: which windows are on screen, what applications
 * list, where our own windows belong and what full screen does. A switch takes effect at once,
 * while its announcement waits for the run loop, so state is checked directly and changes are
 * counted after runUntilIdle(). Frames of application windows count y downwards from the top of
 * the primary display, but our own windows are configured with y counted upwards from its bottom,
 * which beacon() converts.
 */
#include <algorithm>

#include "DesktopTestSupport.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXValue;

class SpaceTests : public DesktopTests {
protected:
    // A 1 x 1 window at the top-left corner of a display, as the Space beacons make them.
    std::unique_ptr<platform::OwnWindow> beacon(const Rect& displayFrame) {
        const double primaryHeight = 900;
        platform::OwnWindowConfiguration configuration;
        // The flip uses the primary display's height for every display. A display at (1440, 0)
        // that is 800 high gives y = 900 - 0 - 1 = 899, not 799; the 1 is the window's own height.
        configuration.frame = Rect(displayFrame.minX(), primaryHeight - displayFrame.minY() - 1, 1, 1);
        configuration.ignoresMouseEvents = true;
        auto window = desktop.ownWindows()->makeWindow(configuration);
        // A new window is neither visible nor on the active Space until it is ordered to the
        // front.
        window->orderFrontRegardless();
        return window;
    }
};

TEST_F(SpaceTests, SwitchingSpacesShowsOnlyTheWindowsOfTheActiveSpaceAndIsAnnounced) {
    int changes = 0;
    auto subscription = desktop.workspace()->observe(platform::WorkspaceNotification::activeSpaceDidChange,
                                                     [&](const auto& application) {
                                                         // The announcement concerns no single application,
                                                         // so its argument is empty.
                                                         EXPECT_FALSE(application);
                                                         ++changes;
                                                     });
    const auto first = *desktop.activeSpace(display);
    const auto second = desktop.addSpace(display);
    const auto here = addWindow("Here", Rect(0, 30, 400, 300));
    EXPECT_EQ(desktop.spaces(display), (std::vector<SpaceID>{first, second}));

    desktop.switchToSpace(second);
    EXPECT_EQ(desktop.activeSpace(display), second);
    EXPECT_FALSE(desktop.window(here)->isOnScreen);
    const auto there = addWindow("There", Rect(0, 30, 400, 300));
    // A new window belongs to the Space shown when it is made.
    EXPECT_EQ(desktop.window(there)->space, second);
    // Applications list only the windows of the Spaces shown now.
    EXPECT_EQ(desktop.applicationElement(application).copyAttributeValue("AXWindows").value,
              AXValue::list({AXValue::element(element(there))}));
    // Elements of windows elsewhere still answer.
    EXPECT_EQ(element(here).copyAttributeValue("AXTitle").value, AXValue::text("Here"));

    desktop.switchToSpace(second);  // already active: no announcement
    desktop.switchToSpace(first);
    loop.runUntilIdle();
    // One change to the second Space and one back to the first; the repeated switch adds none.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(desktop.window(here)->isOnScreen);
}

TEST_F(SpaceTests, OurWindowsStayOnTheSpaceOfTheirDisplayWhereTheyWereMade) {
    const auto right = desktop.addDisplay({"Right", Rect(1440, 0, 1280, 800), std::nullopt});
    auto leftBeacon = beacon(Rect(0, 0, 1440, 900));
    auto rightBeacon = beacon(Rect(1440, 0, 1280, 800));
    EXPECT_TRUE(leftBeacon->isOnActiveSpace());
    EXPECT_TRUE(rightBeacon->isOnActiveSpace());
    EXPECT_TRUE(leftBeacon->isVisible());
    EXPECT_NE(leftBeacon->windowNumber(), rightBeacon->windowNumber());

    const auto rightFirst = *desktop.activeSpace(right);
    // addSpace() does not show the new Space; the switch does, and only on the display that owns
    // it.
    desktop.switchToSpace(desktop.addSpace(right));
    EXPECT_TRUE(leftBeacon->isOnActiveSpace()) << "other displays keep their Space";
    EXPECT_FALSE(rightBeacon->isOnActiveSpace());
    desktop.switchToSpace(rightFirst);
    // The beacon never moved: it stayed on the right display's first Space and is back because
    // that Space is.
    EXPECT_TRUE(rightBeacon->isOnActiveSpace());

    rightBeacon->close();
    EXPECT_FALSE(rightBeacon->isOnActiveSpace());
    EXPECT_FALSE(rightBeacon->isVisible());
    auto numbers = desktop.windowNumbersFrontToBack();
    // Counting, rather than searching, also catches a window listed twice: the closed one must be
    // absent and the open one present exactly once.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), rightBeacon->windowNumber()), 0);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), leftBeacon->windowNumber()), 1);
}

TEST_F(SpaceTests, OurWindowsAreInTheListButNotSeenByAccessibilityAndJoiningAllSpacesFollowsTheSwitch) {
    platform::OwnWindowConfiguration configuration;
    configuration.frame = Rect(100, 100, 300, 200);
    configuration.joinsAllSpaces = true;
    auto panel = desktop.ownWindows()->makeWindow(configuration);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->isOnActiveSpace()) << "ordered out";
    panel->orderFrontRegardless();
    desktop.switchToSpace(desktop.addSpace(display));
    // This Space was added after the panel was made, so joining all Spaces covers later ones too.
    EXPECT_TRUE(panel->isOnActiveSpace());

    const auto entries = desktop.windowList()->copyWindowInfo(platform::WindowListOption::onScreenOnly).value();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.number == panel->windowNumber(); });
    // Must stop the test on failure, because entry is dereferenced below.
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->ownerProcessIdentifier, desktop.workspace()->currentProcessIdentifier());
    // The configured y = 100 counts from the bottom and the list counts from the top: 900 - 100 -
    // 200 = 600.
    EXPECT_EQ(entry->bounds, Rect(100, 600, 300, 200)) << "made in screen coordinates";
    // Our process does have an application element, but its window list is empty even though the
    // panel is on screen.
    const auto own = desktop.applicationElement(desktop.workspace()->currentProcessIdentifier());
    EXPECT_EQ(own.copyAttributeValue("AXWindows").value, AXValue::list({}));
}

TEST_F(SpaceTests, FullScreenTakesTheWindowToASpaceOfItsOwnAndBack) {
    int changes = 0;
    auto subscription = desktop.workspace()->observe(platform::WorkspaceNotification::activeSpaceDidChange,
                                                     [&](const auto&) { ++changes; });
    const auto desktopSpace = *desktop.activeSpace(display);
    const auto window = addWindow("Film", Rect(100, 100, 800, 500));

    desktop.setFullScreen(window, true);
    // A copy of the window's state, so it still describes the full-screen window after later
    // calls.
    const auto fullScreen = *desktop.window(window);
    EXPECT_TRUE(fullScreen.isFullScreen);
    EXPECT_EQ(fullScreen.frame, Rect(0, 0, 1440, 900));
    EXPECT_NE(fullScreen.space, desktopSpace);
    EXPECT_EQ(desktop.activeSpace(display), fullScreen.space);
    // The Space made for full screen comes after the one the window left.
    EXPECT_EQ(desktop.spaces(display), (std::vector<SpaceID>{desktopSpace, *fullScreen.space}));
    EXPECT_EQ(element(window).copyAttributeValue("AXFullScreen").value, AXValue::boolean(true));
    // Frame writes leave a full-screen window alone.
    element(window).setAttributeValue("AXPosition", AXValue::point({5, 5}));
    EXPECT_EQ(desktop.window(window)->frame, Rect(0, 0, 1440, 900));

    desktop.setFullScreen(window, false);
    // The frame from before full screen returns, untouched by the position written meanwhile.
    EXPECT_EQ(desktop.window(window)->frame, Rect(100, 100, 800, 500));
    EXPECT_EQ(desktop.activeSpace(display), desktopSpace);
    EXPECT_EQ(desktop.spaces(display), std::vector<SpaceID>{desktopSpace});
    loop.runUntilIdle();
    // One change on entering full screen and one on leaving it.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace ovra::sim::testing
