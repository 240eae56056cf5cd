#include <gtest/gtest.h>

#include "Ovra/System/CoordinateSpace.hpp"

namespace ovra {
namespace {

TEST(CoordinateSpace, convertsScreenRectanglesBothWays) {
    struct Case {
        double mainHeight;
        Rect screen;
        Rect accessibility;
    };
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

TEST(CoordinateSpace, flipsPointsAgainstTheMainDisplay) {
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({300, 0}, 1080), (Point{300, 1080}));
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({300, 1080}, 1080), (Point{300, 0}));
    EXPECT_EQ(CoordinateSpace::accessibilityPoint({2500, 1200}, 1080), (Point{2500, -120}));
}

}  // namespace
}  // namespace ovra
