/*
 * Converts between six-digit hexadecimal text and colours. Reading builds one 24-bit number and
 * splits it into bytes; writing goes through sRGB and formats each component as two digits.
 */
#include "Ovra/Preferences/Color+Hexadecimal.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Foundation/Clamp.hpp"

namespace ovra {
namespace {

int hexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

int byteComponent(double component) {
    // The limit is applied while the value is still a double, because converting an out-of-range
    // double to int is undefined. 0.5 becomes 127.5, then 128; 1.2 becomes 306, then 255.
    return static_cast<int>(raisedThenLowered(std::round(component * 255), 0.0, 255.0));
}

}  // namespace

std::optional<platform::Color> colorFromHexadecimal(std::string_view text) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    while (!text.empty() && text.back() == '#') text.remove_suffix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint32_t value = 0;
    for (char character : text) {
        const int digit = hexDigit(character);
        if (digit < 0) return std::nullopt;
        // Each digit shifts the earlier ones up four bits: "3B" gives 3, then 3 * 16 + 11 = 59.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return platform::Color::sRGB(((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0,
                                 (value & 255) / 255.0, 1);
}

std::string hexadecimal(const platform::Color& color) {
    const auto srgb = color.usingSRGB();
    if (!srgb || !std::isfinite(srgb->red) || !std::isfinite(srgb->green) || !std::isfinite(srgb->blue)) {
        return "#000000";
    }
    // Seven characters and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteComponent(srgb->red),
                  byteComponent(srgb->green), byteComponent(srgb->blue));
    return text;
}

}  // namespace ovra
