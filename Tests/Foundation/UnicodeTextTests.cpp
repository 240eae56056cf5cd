#include <gtest/gtest.h>

#include "Foundation/UnicodeText.hpp"

namespace ovra {
namespace {

TEST(UnicodeTextTests, CaseMappingCoversMoreThanASCII) {
    EXPECT_EQ(uppercased("q"), "Q");
    EXPECT_EQ(uppercased("é"), "É");
    EXPECT_EQ(uppercased("ç1ù§"), "Ç1Ù§");
    EXPECT_EQ(uppercased("ω"), "Ω");
    EXPECT_EQ(lowercased("QÉЖ"), "qéж");
    // Bytes that are not UTF-8 pass through.
    EXPECT_EQ(uppercased("a\xff" "b"), "A\xff" "B");
}

TEST(UnicodeTextTests, TrimsWhiteSpaceAndLineBreaksAtBothEnds) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\r\n"), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\xc2\xa0x y\xe2\x80\xa8"), "x y");  // NBSP, U+2028
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\x10"), "\x10");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(""), "");
}

TEST(UnicodeTextTests, EncodesScalarsOnly) {
    EXPECT_EQ(utf8(0xF702), "\xef\x9c\x82");
    EXPECT_EQ(utf8(0x1F600), "\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8(0xD800), "");
    EXPECT_EQ(utf8(0x110000), "");
}

}  // namespace
}  // namespace ovra
