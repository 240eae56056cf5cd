/*
 * Checks the conversion between hexadecimal text and Color in both directions: reading gives an
 * empty result for text it refuses, and writing gives # and six digits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Ovra/Preferences/Color+Hexadecimal.hpp"

namespace ovra {
namespace {

using platform::Color;

TEST(ColorHexadecimalTests, ReadsSixHexadecimalDigitsWithHashesTrimmedAtBothEnds) {
    const auto expected = Color::sRGB(0x3B / 255.0, 0x82 / 255.0, 0xF6 / 255.0, 1);
    for (const char* text : {"#3B82F6", "3B82F6", "#3b82f6", "##3B82F6", "#3B82F6##"}) {
        EXPECT_EQ(colorFromHexadecimal(text), expected) << text;
    }
    // The refusals cover a wrong digit count, a hash between digits, a sign, a space and a
    // character outside 0 to F.
    for (const char* text : {"#3B82F", "#3B82F60", "", "#", "#3B#2F6", "+3B82F", "-3B82F", " 3B82F6",
                             "0x3B82", "#3B82G6", "#3B82F6 "}) {
        EXPECT_FALSE(colorFromHexadecimal(text)) << text;
    }
}

TEST(ColorHexadecimalTests, WritesRoundedUpperCaseDigitsLimitedToTheByteRange) {
    EXPECT_EQ(hexadecimal(*colorFromHexadecimal("#3b82f6")), "#3B82F6");
    EXPECT_EQ(hexadecimal(*colorFromHexadecimal("000000")), "#000000");
    EXPECT_EQ(hexadecimal(*colorFromHexadecimal("FFFFFF")), "#FFFFFF");
    // Halves round up: 127.5 becomes 128, written 80, and 0.5 becomes 01, while 0.49 drops to 00.
    EXPECT_EQ(hexadecimal(Color::sRGB(127.5 / 255, 0.5 / 255, 0.49 / 255)), "#800100");
    EXPECT_EQ(hexadecimal(Color::gray(0.5)), "#808080");
    // Outside sRGB: each component is limited to 0...255, so the text stays readable.
    EXPECT_EQ(hexadecimal(Color::sRGB(1.2, -0.3, 0.5)), "#FF0080");
    // Display P3 red has red above 1 and the others below 0 in sRGB, so the limits give FF0000.
    EXPECT_EQ(hexadecimal(Color::displayP3(1, 0, 0)), "#FF0000");
    EXPECT_TRUE(colorFromHexadecimal(hexadecimal(Color::sRGB(1e9, -1e9, 2))));
    // No sRGB form, or components that are not numbers.
    EXPECT_EQ(hexadecimal(Color::pattern()), "#000000");
    EXPECT_EQ(hexadecimal(Color::sRGB(std::numeric_limits<double>::quiet_NaN(), 0, 0)), "#000000");
}

}  // namespace
}  // namespace ovra
