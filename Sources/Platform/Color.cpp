/*
 * Holds colours tagged with their space and converts them to sRGB on request. The factories store
 * components as given, without clamping. Conversion returns sRGB and gray unchanged, refuses
 * patterns, and takes Display P3 through linear light, where the matrix applies, and back.
 */
#include "Platform/Color.hpp"

#include <cmath>

namespace ovra::platform {
namespace {

// The sRGB transfer function (Display P3 uses the same one), extended to negative values by
// symmetry as extended-range colour spaces do.
double linearised(double encoded) {
    // The sign is set aside because pow of a negative base with exponent 2.4 is NaN. So 0.5 gives
    // about 0.214 and -0.5 about -0.214.
    const double magnitude = std::abs(encoded);
    const double linear = magnitude <= 0.04045 ? magnitude / 12.92
                                                : std::pow((magnitude + 0.055) / 1.055, 2.4);
    return std::copysign(linear, encoded);
}

double encoded(double linear) {
    const double magnitude = std::abs(linear);
    const double value = magnitude <= 0.0031308 ? magnitude * 12.92
                                                : 1.055 * std::pow(magnitude, 1 / 2.4) - 0.055;
    return std::copysign(value, linear);
}

}  // namespace

Color Color::sRGB(double red, double green, double blue, double alpha) {
    return Color(Space::sRGB, {red, green, blue, alpha});
}

Color Color::displayP3(double red, double green, double blue, double alpha) {
    return Color(Space::displayP3, {red, green, blue, alpha});
}

Color Color::gray(double white, double alpha) {
    return Color(Space::gray, {white, white, white, alpha});
}

Color Color::pattern() { return Color(Space::pattern, {}); }

std::optional<Color::RGBA> Color::usingSRGB() const {
    switch (space_) {
        case Space::sRGB:
        case Space::gray:
            return components_;
        case Space::pattern:
            return std::nullopt;
        case Space::displayP3: {
            // Linear Display P3 to linear sRGB (both D65).
            const double r = linearised(components_.red);
            const double g = linearised(components_.green);
            const double b = linearised(components_.blue);
            // Each row sums to 1 within rounding, so greys stay grey. Pure P3 red gives about
            // 1.093 red and -0.227 green, left unclamped.
            return RGBA{encoded(1.2249401 * r - 0.2249404 * g),
                        encoded(-0.0420569 * r + 1.0420571 * g),
                        encoded(-0.0196376 * r - 0.0786361 * g + 1.0982735 * b),
                        components_.alpha};
        }
    }
    return std::nullopt;
}

}  // namespace ovra::platform
