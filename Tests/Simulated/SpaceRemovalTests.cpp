/*
 * Checks where windows go, which Space is shown and how many changes are announced when a Space is
 * removed or a full-screen Space ends. The fixture counts the announcements from its constructor
 * on; they arrive through the run loop, so tests read the count with spaceChanges(). Windows on a
 * Space that goes away, our own included, move to a Space that remains. removeSpace() leaves a
 * full-screen Space alone: that one ends when its window leaves full screen or closes.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

class SpaceRemovalTests : public DesktopTests {
protected:
    SpaceRemovalTests() {
        subscription = desktop.workspace()->observe(platform::WorkspaceNotification::activeSpaceDidChange,
                                                    [this](const auto&) { ++changes; });
    }

    // Turns the run loop first, so that pending announcements are counted. The result is the total
    // since the fixture was made, not since the last call.
    int spaceChanges() {
        loop.runUntilIdle();
        return changes;
    }

    platform::Subscription subscription;
    int changes = 0;
};

TEST_F(SpaceRemovalTests, ARemovedSpacesWindowsGoToTheSpaceShownInstead) {
    const auto first = *desktop.activeSpace(display);
    const auto second = desktop.addSpace(display);
    desktop.switchToSpace(second);
    const auto window = addWindow("On the second", Rect(100, 100, 400, 300));
    platform::OwnWindowConfiguration configuration;
    // Our own windows are placed with y counted upwards from the bottom, so 899 is the top row of
    // a display 900 high.
    configuration.frame = Rect(0, 899, 1, 1);
    auto own = desktop.ownWindows()->makeWindow(configuration);
    own->orderFrontRegardless();
    EXPECT_EQ(spaceChanges(), 1);

    desktop.removeSpace(second);
    EXPECT_EQ(desktop.spaces(display), std::vector<SpaceID>{first});
    EXPECT_EQ(desktop.activeSpace(display), first);
    EXPECT_EQ(desktop.window(window)->space, first);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    EXPECT_TRUE(own->isOnActiveSpace()) << "our own windows go along";
    // The first change was the switch to the second Space; removing the shown Space forces the
    // other.
    EXPECT_EQ(spaceChanges(), 2);

    // The last Space of a display stays.
    desktop.removeSpace(first);
    EXPECT_EQ(desktop.spaces(display), std::vector<SpaceID>{first});
}

TEST_F(SpaceRemovalTests, ASpaceNotShownGoesQuietlyAndAFullScreenSpaceOnlyWithItsWindow) {
    const auto first = *desktop.activeSpace(display);
    const auto hidden = desktop.addSpace(display);
    desktop.removeSpace(hidden);
    EXPECT_EQ(desktop.spaces(display), std::vector<SpaceID>{first});
    // Neither adding nor removing a Space that is not shown counts as a change.
    EXPECT_EQ(spaceChanges(), 0);

    const auto window = addWindow("Movie", Rect(100, 100, 400, 300));
    desktop.setFullScreen(window, true);
    const auto fullScreen = *desktop.window(window)->space;
    // Has no effect, since the window still fills this Space.
    desktop.removeSpace(fullScreen);
    EXPECT_EQ(desktop.activeSpace(display), fullScreen);
    desktop.setFullScreen(window, false);
    EXPECT_EQ(desktop.activeSpace(display), first);
}

TEST_F(SpaceRemovalTests, TheLastSwitchRemembersItsSwipe) {
    const auto first = *desktop.activeSpace(display);
    const auto second = desktop.addSpace(display);
    EXPECT_EQ(desktop.lastSpaceSwipe(), std::nullopt);
    desktop.swipeToSpace(second, SpaceSwipe::right);
    EXPECT_EQ(desktop.activeSpace(display), second);
    EXPECT_EQ(desktop.lastSpaceSwipe(), SpaceSwipe::right);
    desktop.swipeToSpace(first, SpaceSwipe::left);
    EXPECT_EQ(desktop.lastSpaceSwipe(), SpaceSwipe::left);
    desktop.switchToSpace(second);
    // A plain switch clears the swipe, so the value describes the latest switch only.
    EXPECT_EQ(desktop.lastSpaceSwipe(), std::nullopt);
    EXPECT_EQ(spaceChanges(), 3);
}

TEST_F(SpaceRemovalTests, WhatIsLeftOnAnEndingFullScreenSpaceGoesBackWithItsWindow) {
    const auto first = *desktop.activeSpace(display);
    platform::OwnWindowConfiguration configuration;
    configuration.frame = Rect(0, 899, 1, 1);
    // Ends the full-screen Space in both ways. Each round finishes with only the first Space left,
    // which the next round relies on.
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closed" : "left full screen");
        const auto window = addWindow("Movie", Rect(100, 100, 400, 300));
        desktop.setFullScreen(window, true);
        const auto fullScreen = *desktop.window(window)->space;
        // A beacon of ours, made while the full-screen Space is shown.
        auto beacon = desktop.ownWindows()->makeWindow(configuration);
        beacon->orderFrontRegardless();
        // Leaves the full-screen Space before it ends. The beacon is then on a hidden Space, so
        // its being on the active one at the end shows that it was moved.
        desktop.switchToSpace(first);
        EXPECT_FALSE(beacon->isOnActiveSpace());

        if (closes) {
            desktop.closeWindow(window);
        } else {
            desktop.setFullScreen(window, false);
        }
        EXPECT_EQ(desktop.spaces(display), std::vector<SpaceID>{first});
        EXPECT_NE(desktop.activeSpace(display), fullScreen);
        EXPECT_TRUE(beacon->isOnActiveSpace()) << "on the Space the full-screen one came from";
    }
}

}  // namespace
}  // namespace ovra::sim::testing
