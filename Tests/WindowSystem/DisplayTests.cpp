#include <gtest/gtest.h>

#include <limits>

#include "Ovra/System/Display.hpp"

namespace ovra {
namespace {

Display display(std::uint32_t identifier, Rect frame) {
    return {identifier, "UUID-" + std::to_string(identifier), "Display " + std::to_string(identifier), frame,
            Rect(frame.minX(), frame.minY() + 25, frame.width(), frame.height() - 25)};
}

// A 1920 x 1080 main display with a shorter 1280 x 800 display to its right, top edges aligned,
// so there is a gap below the second one.
const std::vector<Display> sideBySide{display(1, Rect(0, 0, 1920, 1080)), display(2, Rect(1920, 0, 1280, 800))};

std::optional<std::uint32_t> identifierOf(const std::optional<Display>& display) {
    if (!display) return std::nullopt;
    return display->identifier;
}

TEST(DisplayLookup, containingUsesHalfOpenFrames) {
    struct Case {
        Point point;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {{0, 0}, 1u},            // minimum corner inclusive
        {{1919.5, 500}, 1u},
        {{1920, 500}, 2u},       // the shared edge belongs to the display on the right
        {{3199.9, 799.9}, 2u},
        {{3200, 100}, std::nullopt},   // maximum edge exclusive
        {{2000, 800}, std::nullopt},   // the gap below the shorter display
        {{-1, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifierOf(displayContaining(sideBySide, c.point)), c.expected)
            << c.point.x << ", " << c.point.y;
    }
}

TEST(DisplayLookup, bestMatchingTakesTheDisplayOfTheCentreElseTheNearest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Display> displays;
        Rect frame;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"centreInside", sideBySide, Rect(1800, 100, 400, 300), 2u},  // centre (2000, 250)
        {"straddlingGoesByTheCentre", sideBySide, Rect(1500, 0, 1000, 100), 2u},  // centre x 2000
        // Centre (2100, 1000): 200 below the second display, 180 right of the first.
        {"centreInTheGapNearerTheFirst", sideBySide, Rect(2000, 900, 200, 200), 1u},
        // Centre (2300, 1000): 380 right of the first, 200 below the second.
        {"centreInTheGapNearerTheSecond", sideBySide, Rect(2200, 900, 200, 200), 2u},
        // Centre (2020, 900): 100 from each.
        {"equalDistancesPickTheFirstListed", sideBySide, Rect(1920, 800, 200, 200), 1u},
        {"equalDistancesInTheOtherOrder", {sideBySide[1], sideBySide[0]}, Rect(1920, 800, 200, 200), 2u},
        {"farAwayWithOneDisplay", {sideBySide[1]}, Rect(-5000, -5000, 10, 10), 2u},
        {"noDisplays", {}, Rect(0, 0, 100, 100), std::nullopt},
        {"notFiniteFrame", sideBySide, Rect(nan, 0, 100, 100), std::nullopt},
        {"notFiniteFrameWithOneDisplay", {sideBySide[0]}, Rect(0, 0, std::numeric_limits<double>::infinity(), 100),
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifierOf(displayBestMatching(c.displays, c.frame)), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ovra
