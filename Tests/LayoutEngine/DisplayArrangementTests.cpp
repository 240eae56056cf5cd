#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/DisplayArrangement.hpp"

namespace ovra {
namespace {

std::vector<std::string> identifiers(const DisplayArrangement& arrangement) {
    std::vector<std::string> result;
    for (const auto& placement : arrangement.placements) result.push_back(placement.identifier);
    return result;
}

Rect realFrame(const DisplayArrangement& arrangement, const std::string& identifier) {
    for (const auto& placement : arrangement.placements) {
        if (placement.identifier == identifier) return placement.realFrame;
    }
    ADD_FAILURE() << "no placement " << identifier;
    return {};
}

TEST(DisplayArrangementTests, OneDisplayKeepsItsFrame) {
    const DisplayArrangement arrangement({{"A", Rect(0, 0, 1920, 1080)}});
    ASSERT_EQ(arrangement.placements.size(), 1u);
    EXPECT_EQ(arrangement.placements[0],
              (DisplayArrangement::Placement{"A", Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1080)}));
}

TEST(DisplayArrangementTests, StaircaseOfTwoDisplays) {
    const DisplayArrangement right({{"A", Rect(0, 0, 1920, 1080)}, {"B", Rect(1920, 0, 1440, 900)}});
    EXPECT_EQ(realFrame(right, "A"), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(realFrame(right, "B"), Rect(1910, -900, 1440, 900));

    const DisplayArrangement left({{"A", Rect(0, 0, 1920, 1080)}, {"C", Rect(-1440, 0, 1440, 900)}});
    EXPECT_EQ(identifiers(left), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(realFrame(left, "C"), Rect(-1430, 1080, 1440, 900));
    EXPECT_EQ(realFrame(left, "A"), Rect(0, 0, 1920, 1080));
}

TEST(DisplayArrangementTests, StaircaseOfThreeDisplays) {
    // Anchor in the middle: one step down-left, one step up-right.
    const DisplayArrangement middle({{"A", Rect(0, 0, 1920, 1080)},
                                     {"B", Rect(1920, 0, 1440, 900)},
                                     {"C", Rect(-1440, 0, 1440, 900)}});
    EXPECT_EQ(identifiers(middle), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(realFrame(middle, "C"), Rect(-1430, 1080, 1440, 900));
    EXPECT_EQ(realFrame(middle, "B"), Rect(1910, -900, 1440, 900));

    // Anchor first: each step climbs on the one before it, not on the anchor.
    const DisplayArrangement climbing({{"A", Rect(0, 0, 1920, 1080)},
                                       {"B", Rect(1920, 0, 1440, 900)},
                                       {"D", Rect(3360, 200, 1280, 800)}});
    EXPECT_EQ(realFrame(climbing, "D"), Rect(3340, -1700, 1280, 800));

    // Anchor last: each step hangs below the one after it.
    const DisplayArrangement descending({{"A", Rect(0, 0, 1920, 1080)},
                                         {"C", Rect(-1440, 0, 1440, 900)},
                                         {"E", Rect(-2720, 300, 1280, 800)}});
    EXPECT_EQ(realFrame(descending, "C"), Rect(-1430, 1080, 1440, 900));
    EXPECT_EQ(realFrame(descending, "E"), Rect(-2700, 1980, 1280, 800));
}

TEST(DisplayArrangementTests, AnchorAndOrder) {
    // Nothing at (0, 0): the leftmost, then topmost display is the anchor.
    const DisplayArrangement noOrigin({{"X", Rect(100, 50, 1000, 800)},
                                       {"Y", Rect(100, -600, 800, 600)},
                                       {"Z", Rect(1100, 0, 800, 600)}});
    EXPECT_EQ(identifiers(noOrigin), (std::vector<std::string>{"Y", "X", "Z"}));
    EXPECT_EQ(realFrame(noOrigin, "Y"), Rect(0, 0, 800, 600));
    EXPECT_EQ(realFrame(noOrigin, "X"), Rect(790, -800, 1000, 800));

    // The display at the origin is the anchor even when it is not the leftmost.
    const DisplayArrangement originSecond({{"main", Rect(0, 0, 1000, 800)},
                                           {"side", Rect(-800, 0, 800, 600)}});
    EXPECT_EQ(realFrame(originSecond, "main"), Rect(0, 0, 1000, 800));

    // Equal corners are ordered by identifier.
    const DisplayArrangement mirroredCorners({{"b", Rect(0, 0, 800, 600)}, {"a", Rect(0, 0, 800, 600)}});
    EXPECT_EQ(identifiers(mirroredCorners), (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(noOrigin.realOrigin("X"), (Point{790, -800}));
    EXPECT_EQ(noOrigin.realOrigin("unknown"), std::nullopt);
    EXPECT_TRUE(DisplayArrangement(std::map<std::string, Rect>{}).placements.empty());
}

// A (0, 0, 1920, 1080) stays; B sits right of it virtually and at (1910, -900) really.
const DisplayArrangement sideBySide({{"A", Rect(0, 0, 1920, 1080)}, {"B", Rect(1920, 0, 1440, 900)}});

struct CorrectionCase {
    std::string name;
    Point start, motion, actual;
    std::optional<Point> expected;
};

TEST(DisplayArrangementTests, PointerCorrection) {
    const CorrectionCase cases[] = {
        {"across the virtual edge into B", {1919, 100}, {5, 0}, {1919, 100}, Point{1914, -800}},
        {"back from B into A", {1915, -800}, {-10, 0}, {1905, -800}, Point{1915, 100}},
        {"already carried out correctly", {1919, 100}, {5, 0}, {1914.5, -799.2}, std::nullopt},
        // One point in each axis is more than one point away, and still close enough.
        {"within 1 point per axis", {1919, 100}, {5, 0}, {1915, -799}, std::nullopt},
        {"more than 1 point in one axis", {1919, 100}, {5, 0}, {1915.5, -800}, Point{1914, -800}},
        // Target just inside B's corner (kept a point off its edge); the pointer is as close, but on A.
        {"close but on the wrong display", {1919, 899}, {1.5, 0.5}, {1911, 0}, Point{1910.5, -1}},
        {"a move within A", {500, 500}, {10, 0}, {510, 500}, std::nullopt},
        {"start on no display", {-50, -50}, {10, 0}, {-40, -50}, std::nullopt},
        // The staircase lets the pointer slip into B at the shared corner; it stays on A.
        {"off every display through the corner", {1915, 5}, {0, -10}, {1915, -5}, Point{1915, 0}},
        {"off every display, held on A", {100, 5}, {0, -10}, {100, 0}, std::nullopt},
        {"off every display and left on none", {5, 5}, {-10, -10}, {-5, -5}, Point{0, 0}},
        {"clamped to the last point of B", {3349, -800}, {0.75, 0}, {3300, -800}, Point{3349, -800}},
        {"off the far edge of B, clamped", {3349, -800}, {40, 0}, {1000, 500}, Point{3349, -800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sideBySide.pointerCorrection(c.start, c.motion, c.actual), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ovra
