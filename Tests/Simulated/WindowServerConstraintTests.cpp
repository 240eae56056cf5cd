/*
 * Checks two rules of the simulated window server: where a position written through accessibility
 * ends up near a menu bar, and which displays show a window that spans two. Positions are written
 * by the accessibility route and read back from the desktop's own record, so a test sees what the
 * server kept and not what was asked for.
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXValue;

class WindowServerConstraintTests : public DesktopTests {
protected:
    Point positionAfterWriting(std::uint32_t window, Point origin) {
        accessibility->setAttributeValue(element(window), platform::AXAttribute::position, AXValue::point(origin));
        return desktop.window(window)->frame.origin;
    }
};

TEST_F(WindowServerConstraintTests, ATitleBarIsKeptBelowTheMenuBar) {
    // This display starts at y = 200, so its menu bar ends at 224; the limit has to be found for
    // each display and is not one global height.
    desktop.addDisplay({"Right", Rect(1440, 200, 1280, 800), std::nullopt});
    const auto window = addWindow("Window", Rect(100, 100, 400, 300));
    struct Case {
        Point written;
        Point result;
    };
    // The window is 400 points wide, so at x = -420 it ends at -20 and touches no display, which
    // is why the last case stays as written.
    for (const Case& c : {Case{{100, -50}, {100, 24}},      // above the display: down to its menu bar
                          Case{{100, 10}, {100, 24}},       // on the menu bar
                          Case{{100, 24}, {100, 24}},
                          Case{{1500, 210}, {1500, 224}},   // the other display's menu bar
                          Case{{1500, 100}, {1500, 224}},   // sticking out above the other display
                          Case{{3000, -500}, {3000, -500}},  // off every display: left alone
                          Case{{-420, 50}, {-420, 50}}}) {
        EXPECT_EQ(positionAfterWriting(window, c.written), c.result) << c.written.x << ", " << c.written.y;
    }
    // The user's own drag is not held back.
    desktop.setWindowFrame(window, Rect(100, -50, 400, 300));
    EXPECT_EQ(desktop.window(window)->frame.origin, Point(100, -50));
}

TEST_F(WindowServerConstraintTests, WithoutSeparateSpacesAWindowShowsOnEveryDisplayItTouches) {
    const auto right = desktop.addDisplay({"Right", Rect(1440, 0, 1280, 800), std::nullopt});
    // From 1140 to 1540 this window has 300 points left of the border at 1440 and 100 right of it;
    // the next, from 1240 to 1640, has 200 on either side.
    const auto mostlyLeft = addWindow("Mostly left", Rect(1140, 100, 400, 300));
    const auto straddling = addWindow("Half and half", Rect(1240, 100, 400, 300));
    EXPECT_TRUE(desktop.displaysHaveSeparateSpaces());
    EXPECT_EQ(desktop.displaysShowing(mostlyLeft), std::vector<std::uint32_t>{display});
    // An even split counts for both displays.
    EXPECT_EQ(desktop.displaysShowing(straddling), (std::vector<std::uint32_t>{display, right}));
    desktop.setDisplaysHaveSeparateSpaces(false);
    EXPECT_EQ(desktop.displaysShowing(mostlyLeft), (std::vector<std::uint32_t>{display, right}));
    desktop.setMinimized(mostlyLeft, true);
    EXPECT_EQ(desktop.displaysShowing(mostlyLeft), std::vector<std::uint32_t>{});
}

}  // namespace
}  // namespace ovra::sim::testing
