/*
 * Checks the flip between screen coordinates, whose y grows upwards from the bottom of the main
 * display, and the system's space, whose y grows downwards from its top. Rectangles and points are
 * flipped against the main display's height H alone, so x never changes. The pointer tests run
 * through a simulated desktop, and then through a made-up pointer for locations that are not
 * finite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Ovra/WindowSystem/CoordinateSpace.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {
namespace {

TEST(CoordinateSpaceTests, ConvertsScreenRectanglesBothWays) {
    struct Case {
        double mainHeight;
        Rect screen;
        Rect accessibility;
    };
    // The flip is y' = H - y - height: the first row gives 1080 - 0 - 100 = 980, the fourth 1080 +
    // 200 - 50 = 1230. Applied again it undoes itself, 1080 - 980 - 100 = 0, which is why the loop
    // below can use one function for both directions.
    const Case cases[] = {
        {1080, Rect(0, 0, 400, 100), Rect(0, 980, 400, 100)},          // bottom of the main display
        {1080, Rect(1920, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)},  // a second display beside it
        {1080, Rect(0, 1080, 1280, 800), Rect(0, -800, 1280, 800)},    // a display above the main one
        {1080, Rect(-100, -200, 50, 50), Rect(-100, 1230, 50, 50)},    // below it
        {0, Rect(10, 20, 30, 40), Rect(10, -60, 30, 40)},              // no screen: H is 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoordinateSpace::accessibilityRect(c.screen, c.mainHeight), c.accessibility);
        EXPECT_EQ(CoordinateSpace::accessibilityRect(c.accessibility, c.mainHeight), c.screen);
    }
}

TEST(CoordinateSpaceTests, FlipsPointsAgainstTheMainDisplay) {
    // A point has no height to subtract, so y' is H - y, and 1200 gives -120 below.
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({300, 0}, 1080), (Point{300, 1080}));
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({300, 1080}, 1080), (Point{300, 0}));
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({2500, 1200}, 1080), (Point{2500, -120}));
}


TEST(CoordinateSpaceTests, PointerLocationIsInTheSystemsSpace) {
    platform::ManualRunLoop mainLoop;
    sim::Desktop desktop(mainLoop);
    desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    // Its top is 200 above the main display's, so the point at y -150 lies on it and must keep its
    // sign.
    desktop.addDisplay({"Studio Display", Rect(1920, -200, 1280, 800), std::nullopt});
    for (const Point location : {Point{100, 200}, Point{2500, -150}, Point{0, 1079}}) {
        desktop.movePointer(location);
        EXPECT_EQ(CoordinateSpace::pointerLocation(*desktop.pointer(), *desktop.displayList()), location);
    }
}

struct FixedPointer : platform::Pointer {
    Point at;
    Point location() const override { return at; }
    std::uint32_t pressedButtons() const override { return 0; }
    void warp(Point location) override { at = location; }
};

TEST(CoordinateSpaceTests, APointerLocationThatIsNotFiniteIsUnreadable) {
    platform::ManualRunLoop mainLoop;
    sim::Desktop desktop(mainLoop);
    desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    FixedPointer pointer;
    // One bad coordinate is enough to lose the location, even though the other one is finite.
    pointer.at = {std::numeric_limits<double>::quiet_NaN(), 10};
    EXPECT_EQ(CoordinateSpace::pointerLocation(pointer, *desktop.displayList()), std::nullopt);
    pointer.at = {10, std::numeric_limits<double>::infinity()};
    EXPECT_EQ(CoordinateSpace::pointerLocation(pointer, *desktop.displayList()), std::nullopt);
}

}  // namespace
}  // namespace ovra
