#include <gtest/gtest.h>

#include "Ovra/Shell/DesktopPictureMapping.hpp"

namespace ovra::test {
namespace {

TEST(DesktopPictureMappingTests, FitsTheDisplaysWholeAtOneScaleFromTheTopLeftCorner) {
    struct Case {
        const char* name;
        std::vector<Rect> displays;
        Size area;
        DesktopPictureMapping expected;
    };
    const Case cases[] = {
        // The width limits: 3360 points into 1680 pixels.
        {"side by side", {Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)}, {1680, 1000}, {Rect(0, 0, 3360, 1080), 0.5}},
        // The height limits: a display above the main one has negative coordinates.
        {"stacked", {Rect(0, 0, 1000, 500), Rect(0, -500, 1000, 500)}, {1000, 250}, {Rect(0, -500, 1000, 1000), 0.25}},
        {"no display", {}, {800, 600}, {Rect(), 1}},
        {"no area", {Rect(0, 0, 1000, 500)}, {0, 0}, {Rect(0, 0, 1000, 500), 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto mapping = DesktopPictureMapping::fitting(test.displays, test.area);
        EXPECT_EQ(mapping, test.expected);
        const Point corner{mapping.bounds.minX(), mapping.bounds.minY()};
        EXPECT_EQ(mapping.windowPoint(corner), (Point{0, 0}));
        const Point inside{corner.x + 100, corner.y + 60};
        EXPECT_EQ(mapping.desktopPoint(mapping.windowPoint(inside)), inside);
    }
}

TEST(DesktopPictureMappingTests, OpensOnMostOfTheAvailableAreaInTheDisplaysProportions) {
    struct Case {
        const char* name;
        std::vector<Rect> displays;
        Size available;
        Size expected;
    };
    const Case cases[] = {
        // 3360 x 1080 into 90 % of 1920 x 1160: the width limits, the height follows.
        {"demo displays, wide screen", {Rect(0, 0, 1440, 900), Rect(1440, 0, 1920, 1080)}, {1920, 1160}, {1728, 555}},
        // One display taller than the area's proportions: the height limits.
        {"tall display", {Rect(0, 0, 1000, 1000)}, {1600, 1000}, {900, 900}},
        {"no display", {}, {1000, 800}, {900, 720}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Size size = DesktopPictureMapping::openingSize(test.displays, test.available);
        EXPECT_EQ(size, test.expected);
        if (test.displays.empty()) continue;
        // The picture then fills the window but for the rounding to whole pixels.
        const auto mapping = DesktopPictureMapping::fitting(test.displays, size);
        EXPECT_GT(mapping.bounds.width() * mapping.scale, size.width - 2);
        EXPECT_GT(mapping.bounds.height() * mapping.scale, size.height - 2);
    }
}

}  // namespace
}  // namespace ovra::test
