/*
 * Checks conversion to sRGB through usingSRGB(): sRGB and gray components come back as given,
 * Display P3 ones are recalculated, and a pattern yields no value.
 */
#include <gtest/gtest.h>

#include "Platform/Color.hpp"

namespace ovra::platform {
namespace {

TEST(ColorTests, SRGBAndGrayConvertUnchanged) {
    EXPECT_EQ(Color::sRGB(0.2, 0.4, 0.6, 0.5).usingSRGB(), (Color::RGBA{0.2, 0.4, 0.6, 0.5}));
    EXPECT_EQ(Color::gray(0.3).usingSRGB(), (Color::RGBA{0.3, 0.3, 0.3, 1}));
}

TEST(ColorTests, DisplayP3RedLiesOutsideSRGB) {
    const auto red = Color::displayP3(1, 0, 0).usingSRGB();
    ASSERT_TRUE(red);
    // The result is not clamped to 0 to 1, so a colour outside sRGB keeps its negative green and
    // blue.
    EXPECT_NEAR(red->red, 1.093, 0.002);
    EXPECT_NEAR(red->green, -0.227, 0.002);
    EXPECT_NEAR(red->blue, -0.150, 0.002);
    // Neutral colours are the same in both spaces.
    const auto white = Color::displayP3(1, 1, 1).usingSRGB();
    EXPECT_NEAR(white->red, 1, 1e-6);
    EXPECT_NEAR(white->green, 1, 1e-6);
    EXPECT_NEAR(white->blue, 1, 1e-6);
}

TEST(ColorTests, APatternHasNoSRGBForm) { EXPECT_FALSE(Color::pattern().usingSRGB()); }

}  // namespace
}  // namespace ovra::platform
