#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Color.hpp"

namespace ovra {

// The focus border's colour is stored as "#" and six hexadecimal digits ("#3B82F6").

// "#" characters are removed from both ends; the rest must be exactly six hexadecimal digits
// (either case). Red, green and blue are its bytes from the highest, in sRGB, fully opaque.
std::optional<platform::Color> colorFromHexadecimal(std::string_view text);

// "#RRGGBB" in upper case from the colour's sRGB form. Each component is rounded to the
// nearest of 0...255 (halves away from zero) and limited to that range, so a colour outside
// sRGB still gives readable text. "#000000" when the colour has no sRGB form.
std::string hexadecimal(const platform::Color& color);

}  // namespace ovra
