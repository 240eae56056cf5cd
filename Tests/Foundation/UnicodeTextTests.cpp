/*
 * Checks the text helpers against Unicode's own rules: case mapping, trimming, number detection
 * and UTF-8 encoding. Case mapping has to cope with broken UTF-8, while the encoder gives an empty
 * string for values that are no scalar.
 */
#include <gtest/gtest.h>

#include "Foundation/UnicodeText.hpp"

namespace ovra {
namespace {

TEST(UnicodeTextTests, UpperCasingIsFullUnicodeUpperCasing) {
    // Some literals are split, as in "a\xff" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the b.
    const std::pair<std::string, std::string> cases[] = {
        {"q", "Q"},
        {"Key 10 = [x]", "KEY 10 = [X]"},
        {"é", "É"},
        {"ç1ù§", "Ç1Ù§"},
        {"ω", "Ω"},
        {"ÿ", "Ÿ"},
        // Characters whose upper case is several characters.
        {"ß", "SS"},
        {"straße", "STRASSE"},
        {"ŉ", "\u02bcN"},
        {"ﬁ", "FI"},
        {"ﬃ", "FFI"},
        {"ΐ", "\u0399\u0308\u0301"},
        {"ᾳ", "\u0391\u0399"},
        {"ǰ", "J\u030c"},
        // Already upper case, or without case.
        {"ẞ", "ẞ"},
        {"SS", "SS"},
        {"←", "←"},
        {"", ""},
        // Bytes that are not UTF-8 pass through unchanged; the valid characters around them
        // are still mapped.
        {"a\xff" "b", "A\xff" "B"},
        {"ß\xc3", "SS\xc3"},                         // a sequence cut short
        {"\xc0\xaf" "a", "\xc0\xaf" "A"},             // an overlong "/"
        {"\xed\xa0\x80" "ß", "\xed\xa0\x80" "SS"},    // an encoded surrogate
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // beyond U+10FFFF
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(uppercased(text), expected) << text;
}

TEST(UnicodeTextTests, LowerCasingMapsOneToOne) {
    EXPECT_EQ(lowercased("QÉЖ"), "qéж");
    // Unlike upper casing, which can turn one character into three, each character here gives one:
    // ẞ becomes ß and not "ss".
    EXPECT_EQ(lowercased("SS ẞ"), "ss ß");
    EXPECT_EQ(lowercased("A\xff"), "a\xff");
}

TEST(UnicodeTextTests, TrimsWhiteSpaceAndLineBreaksAtBothEnds) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\r\n"), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\xc2\xa0x y\xe2\x80\xa8"), "x y");  // NBSP, U+2028
    // A control character that is not white space stays.
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\x10"), "\x10");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(""), "");
}

TEST(UnicodeTextTests, NumbersAreTheDigitsLetterNumbersAndOtherNumbersOfEveryScript) {
    // Digits, letter numbers such as the Roman numeral U+2160 and other numbers such as the
    // fraction U+00BD all count.
    for (const char32_t number : {U'0', U'9', U'\u0660', U'\u00B2', U'\u00BD', U'\u2160', U'\U0001D7FF', U'\U0001FBF9'}) {
        EXPECT_TRUE(isNumber(number)) << std::hex << static_cast<unsigned>(number);
    }
    // "/" and ":" are the neighbours of 0 and 9, and U+1FBFA directly follows an accepted digit,
    // so a range one too wide would show. 0x110000 lies beyond Unicode and is simply no number.
    for (const char32_t other : {U'/', U':', U'.', U'a', U'\u00B4', U'\U0001FBFA', char32_t{0x110000}}) {
        EXPECT_FALSE(isNumber(other)) << std::hex << static_cast<unsigned>(other);
    }
}

TEST(UnicodeTextTests, EncodesScalarsOnly) {
    EXPECT_EQ(utf8(0xF702), "\xef\x9c\x82");
    EXPECT_EQ(utf8(0x1F600), "\xf0\x9f\x98\x80");
    // 0xD800 is a surrogate and 0x110000 is past the last code point, 0x10FFFF; neither has a
    // UTF-8 form.
    EXPECT_EQ(utf8(0xD800), "");
    EXPECT_EQ(utf8(0x110000), "");
}

}  // namespace
}  // namespace ovra
