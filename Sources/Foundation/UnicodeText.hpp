#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Unicode text operations that do not depend on the user's locale. Input is UTF-8; bytes that
// are not valid UTF-8 pass through unchanged.

// Full Unicode upper-casing: a character may become several ("ß" gives "SS", "ﬁ" gives "FI").
std::string uppercased(std::string_view text);
// Simple (one-to-one) Unicode lower-casing of every character.
std::string lowercased(std::string_view text);

struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;  // in bytes
};
// The UTF-8 sequence at `index`, or none when the bytes there are not a valid sequence.
std::optional<DecodedCharacter> decodeAt(std::string_view text, std::size_t index);

// White space and line breaks: the Unicode separators, the control characters U+0009 to
// U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
// White space within a line: the tab and the Unicode space separators.
bool isSpaceOrTab(char32_t c);

// A character of the Unicode number categories: decimal digits of every script, letter
// numbers such as Roman numerals, and other numbers such as superscripts and fractions.
bool isNumber(char32_t c);

// The text without the characters at both ends that `isTrimmed` holds for. Bytes that are not
// valid UTF-8 are never trimmed.
std::string_view trimming(std::string_view text, bool (*isTrimmed)(char32_t));
// The text without the white space and line breaks at both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// The UTF-8 form of one code point; empty for a value that is not a Unicode scalar.
std::string utf8(char32_t codePoint);

}  // namespace ovra
