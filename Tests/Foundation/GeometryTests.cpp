/*
 * Pins down the edge cases of rectangle arithmetic and of a clamp whose bounds may cross: negative
 * sizes, touching edges, insets larger than the rectangle and the rounding of halves. The expected
 * values are worked out by hand and compared exactly.
 */
#include <gtest/gtest.h>

#include "Foundation/Clamp.hpp"
#include "Foundation/Geometry.hpp"

namespace ovra {
namespace {

TEST(RectTests, StandardisesNegativeSizes) {
    // A negative size reaches back from the origin: x runs from 100 - 40 = 60 to 100, and y from
    // 30 to 50. The accessors give these normalised edges even though the rectangle itself was
    // never standardised.
    const Rect rect(100, 50, -40, -20);
    EXPECT_EQ(rect.standardized(), Rect(60, 30, 40, 20));
    EXPECT_EQ(rect.minX(), 60);
    EXPECT_EQ(rect.maxX(), 100);
    EXPECT_EQ(rect.midX(), 80);
    EXPECT_EQ(rect.minY(), 30);
    EXPECT_EQ(rect.maxY(), 50);
    EXPECT_EQ(rect.width(), 40);
}

TEST(RectTests, IntersectsTable) {
    struct Case {
        Rect a, b;
        bool intersects;
    };
    const Case cases[] = {
        {{0, 0, 100, 100}, {50, 50, 100, 100}, true},
        {{0, 0, 100, 100}, {100, 0, 100, 100}, false},  // touching on the right edge
        {{0, 0, 100, 100}, {0, 100, 100, 100}, false},  // touching at the bottom
        {{0, 0, 100, 100}, {10, 10, 0, 50}, false},     // empty rectangle inside
        {{0, 0, 100, 100}, {99.5, 99.5, 10, 10}, true},
        {{0, 0, 100, 100}, {150, 0, -60, 10}, true},    // negative width reaching back in
    };
    // Each pair is tried both ways round, and intersection must have a value exactly when
    // intersects is true. In the last row, 150 with width -60 covers 90 to 150 and so overlaps by
    // 10.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.intersects) << c.b.origin.x << "," << c.b.origin.y;
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
        EXPECT_EQ(c.a.intersection(c.b).has_value(), c.intersects);
    }
    EXPECT_EQ(Rect(0, 0, 100, 100).intersection(Rect(50, 20, 100, 10)), Rect(50, 20, 50, 10));
}

// The left and top edges belong to the rectangle and the right and bottom edges do not. A
// rectangle with the same edges still counts as contained.
TEST(RectTests, ContainsIsHalfOpen) {
    const Rect rect(0, 0, 100, 50);
    EXPECT_TRUE(rect.contains(Point{0, 0}));
    EXPECT_TRUE(rect.contains(Point{99.9, 49.9}));
    EXPECT_FALSE(rect.contains(Point{100, 10}));
    EXPECT_FALSE(rect.contains(Point{10, 50}));
    EXPECT_TRUE(rect.contains(Rect(0, 0, 100, 50)));
    EXPECT_FALSE(rect.contains(Rect(1, 0, 100, 50)));
}

TEST(RectTests, InsetNeverInverts) {
    EXPECT_EQ(Rect(0, 0, 1440, 900).insetBy(8, 8), Rect(8, 8, 1424, 884));
    // 100 - 2 × 60 would be -20, so the width stops at 0 and x settles on the middle, 50. The
    // height is still reduced normally, to 900 - 16 = 884.
    EXPECT_EQ(Rect(0, 0, 100, 900).insetBy(60, 8), Rect(50, 8, 0, 884));
    EXPECT_TRUE(Rect(0, 0, 100, 100).insetBy(60, 60).isEmpty());
    EXPECT_EQ(Rect(10, 10, 10, 10).insetBy(-5, -5), Rect(5, 5, 20, 20));
}

TEST(RectTests, UnionAndRounding) {
    EXPECT_EQ(Rect(0, 0, 10, 10).unionWith(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    // Halves round away from zero: 0.5 to 1, -0.5 to -1 and 2.5 to 3.
    EXPECT_EQ(Rect(0.5, -0.5, 10.4, 2.5).rounded(), Rect(1, -1, 10, 3));
}

TEST(ClampTests, UpperBoundWinsWhenBoundsCross) {
    EXPECT_EQ(raisedThenLowered(5.0, 0.0, 10.0), 5.0);
    EXPECT_EQ(raisedThenLowered(-1.0, 0.0, 10.0), 0.0);
    EXPECT_EQ(raisedThenLowered(11.0, 0.0, 10.0), 10.0);
    // The value is raised to the lower bound first and then lowered to the upper one: 0.5 stays
    // 0.5, then becomes -0.1. The opposite order would end at 0.1.
    EXPECT_EQ(raisedThenLowered(0.5, 0.1, -0.1), -0.1);
    EXPECT_EQ(raisedThenLowered(3, 0, -1), -1);
}

}  // namespace
}  // namespace ovra
