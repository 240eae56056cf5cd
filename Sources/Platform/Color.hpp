#pragma once

#include <optional>

namespace ovra::platform {

// A colour as the platform's colour type holds it: components in one of a few colour spaces.
// Components may lie outside 0...1 (an extended-range or wide-gamut colour); converting such a
// colour to sRGB gives components outside 0...1 too. A pattern colour has no components and
// cannot be converted.
class Color {
public:
    enum class Space { sRGB, displayP3, gray, pattern };

    struct RGBA {
        double red = 0;
        double green = 0;
        double blue = 0;
        double alpha = 1;
        friend bool operator==(const RGBA&, const RGBA&) = default;
    };

    static Color sRGB(double red, double green, double blue, double alpha = 1);
    static Color displayP3(double red, double green, double blue, double alpha = 1);
    static Color gray(double white, double alpha = 1);
    static Color pattern();

    Space space() const { return space_; }
    // The colour in the sRGB colour space, or none when it has no such form.
    std::optional<RGBA> usingSRGB() const;

    friend bool operator==(const Color&, const Color&) = default;

private:
    Color(Space space, RGBA components) : space_(space), components_(components) {}
    Space space_;
    RGBA components_;
};

}  // namespace ovra::platform
