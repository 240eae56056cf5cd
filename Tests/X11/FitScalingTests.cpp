#include "Platform/X11/FitScaling.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ovra::x11 {
namespace {

constexpr std::uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;

TEST(FitScalingTests, AveragesTheCoveredPixelsAndLeavesTheMarginsClear) {
    // 4 × 2: the left half red, the right half blue, into 4 × 4 → drawn 4 × 2, centred.
    const std::vector<std::uint32_t> source = {red, red, blue, blue, red, red, blue, blue};
    const auto image = scaledToFit(source.data(), 4, 2, 4, 4, 4);
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(3, 3), 0u);
    EXPECT_EQ(image.pixel(0, 1), red);
    EXPECT_EQ(image.pixel(3, 2), blue);

    // Into 2 × 1 each pixel averages a 2 × 2 block; into 1 × 1 red and blue mix.
    EXPECT_EQ(scaledToFit(source.data(), 4, 2, 4, 2, 1).pixels, (std::vector<std::uint32_t>{red, blue}));
    EXPECT_EQ(scaledToFit(source.data(), 4, 2, 4, 1, 1).pixel(0, 0), 0xFF7F007Fu);
}

TEST(FitScalingTests, ReadsRowsAtTheirStrideAndEnlargesSmallSources) {
    // Two pixels of a row of three: the third is padding and never read.
    const std::vector<std::uint32_t> source = {red, blue, 0x12345678u, blue, red, 0x12345678u};
    const auto image = scaledToFit(source.data(), 2, 2, 3, 4, 4);
    EXPECT_EQ(image.pixel(0, 0), red);
    EXPECT_EQ(image.pixel(3, 0), blue);
    EXPECT_EQ(image.pixel(1, 3), blue);
    EXPECT_EQ(image.pixel(3, 3), red);
}

}  // namespace
}  // namespace ovra::x11
