#pragma once

#include <string>
#include <string_view>

namespace ovra {

// Unicode text operations that do not depend on the user's locale. Input is UTF-8; bytes that
// are not valid UTF-8 pass through unchanged.

// Full Unicode upper-casing: a character may become several ("ß" gives "SS", "ﬁ" gives "FI").
std::string uppercased(std::string_view text);
// Simple (one-to-one) Unicode lower-casing of every character.
std::string lowercased(std::string_view text);

// The text without the white space and line breaks at both ends (Unicode separators, the
// control characters U+0009 to U+000D and U+0085).
std::string trimmingWhitespaceAndNewlines(std::string_view text);

// The UTF-8 form of one code point; empty for a value that is not a Unicode scalar.
std::string utf8(char32_t codePoint);

}  // namespace ovra
