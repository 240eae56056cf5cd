#pragma once

#include <string>
#include <string_view>

namespace ovra {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// The text with every ill-formed byte replaced by U+FFFD (one replacement per byte).
std::string replacingInvalidUtf8(std::string_view text);

}  // namespace ovra
