/*
 * Checks how simulated displays are reported: frames, the area left free by menu bar and Dock,
 * UUIDs, announcements of changes and the fate of windows on a removed display. Tests set up
 * displays in top-left coordinates and read them back from the desktop directly, or flipped
 * through the display list.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/DisplayList.hpp"

namespace ovra::sim::testing {
namespace {

using platform::ScreenDescription;

class DisplayListTests : public DesktopTests {
protected:
    std::vector<ScreenDescription> screens() const { return desktop.displayList()->screens(); }
};

// The desktop is modelled top-left; the screen list answers bottom-left, measured from the
// primary display, the way the real framework does.
TEST_F(DisplayListTests, ScreensAreReportedFlippedAgainstThePrimaryDisplay) {
    const auto right = desktop.addDisplay({"Wide", Rect(1440, 0, 1920, 1080), std::nullopt});
    const auto above =
        desktop.addDisplay({"Above", Rect(0, -768, 1024, 768), std::string("AB0FE000-0000-4000-8000-000000000001")});

    const auto list = screens();
    ASSERT_EQ(list.size(), 3u);
    // The menu bar takes 24 points at the top and the Dock 64 at the bottom, which leaves 900 - 24
    // - 64 = 812, starting 64 above the bottom edge.
    EXPECT_EQ(list[0], (ScreenDescription{display, "Built-in Display", Rect(0, 0, 1440, 900), Rect(0, 64, 1440, 812)}));
    EXPECT_EQ(list[1].displayNumber, right);
    // The flipped y is the primary height minus the display's lower edge: 900 - 1080 = -180. For
    // the display above, the lower edge is at 0, which gives 900.
    EXPECT_EQ(list[1].frame, Rect(1440, -180, 1920, 1080));
    EXPECT_EQ(list[1].visibleFrame, Rect(1440, -180, 1920, 1056)) << "a menu bar but no Dock";
    EXPECT_EQ(list[2].frame, Rect(0, 900, 1024, 768));
    EXPECT_EQ(desktop.displayList()->displayUUID(above), "AB0FE000-0000-4000-8000-000000000001");
    EXPECT_EQ(desktop.displayList()->displayUUID(display), "5AD1D15C-0000-4000-8000-000000000001");
    EXPECT_EQ(desktop.displayList()->displayUUID(99), std::nullopt);
}

TEST_F(DisplayListTests, TheDockTakesItsEdgeOutOfTheVisibleFrame) {
    struct Case {
        DockPosition position;
        Rect visible;  // top-left coordinates
    };
    for (const Case& c : {Case{DockPosition::bottom, Rect(0, 24, 1440, 812)},
                          Case{DockPosition::left, Rect(64, 24, 1376, 876)},
                          Case{DockPosition::right, Rect(0, 24, 1376, 876)}}) {
        desktop.setDock(std::nullopt, c.position);
        EXPECT_EQ(desktop.visibleFrame(display), c.visible);
    }
    const auto second = desktop.addDisplay({"Second", Rect(1440, 0, 1280, 800), std::nullopt});
    desktop.setDock(second, DockPosition::bottom);
    // With the Dock gone to the second display, the first loses only its menu bar, 900 - 24 = 876,
    // and the second keeps 800 - 24 - 64 = 712.
    EXPECT_EQ(desktop.visibleFrame(display), Rect(0, 24, 1440, 876));
    EXPECT_EQ(desktop.visibleFrame(second), Rect(1440, 24, 1280, 712));
}

TEST_F(DisplayListTests, EveryChangeOfTheScreensIsAnnouncedOnTheMainRunLoop) {
    int changes = 0;
    auto subscription = desktop.displayList()->observeScreenParameters([&] { ++changes; });
    const auto second = desktop.addDisplay({"Second", Rect(1440, 0, 1280, 800), std::nullopt});
    desktop.setDisplayFrame(second, Rect(1440, 0, 1920, 1080));
    desktop.setDock(second, DockPosition::left);
    // Changes are queued, not announced from inside the call that makes them. Three changes give
    // three announcements; they are not merged into one.
    EXPECT_EQ(changes, 0);
    loop.runUntilIdle();
    EXPECT_EQ(changes, 3);

    desktop.removeDisplay(second);
    subscription.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(changes, 3) << "cancelled before delivery";
}

TEST_F(DisplayListTests, WindowsOfARemovedDisplayMoveToThePrimaryDisplay) {
    const auto second = desktop.addDisplay({"Second", Rect(1440, 0, 1280, 800), std::nullopt});
    const auto near = addWindow("Near", Rect(1540, 100, 400, 300));
    const auto wide = addWindow("Wide", Rect(2000, 100, 1000, 300));

    desktop.removeDisplay(second);
    EXPECT_EQ(screens().size(), 1u);
    EXPECT_EQ(desktop.window(near)->frame, Rect(100, 100, 400, 300));
    // The offset from the removed display would be 2000 - 1440 = 560, but a width of 1000 would
    // then reach 1560. The window is pushed left to 1440 - 1000 = 440.
    EXPECT_EQ(desktop.window(wide)->frame, Rect(440, 100, 1000, 300)) << "kept inside the display";
    EXPECT_EQ(desktop.window(near)->space, desktop.activeSpace(display));
    EXPECT_TRUE(desktop.window(near)->isOnScreen);
}

}  // namespace
}  // namespace ovra::sim::testing
