#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

// The appearance a view is drawn in, as the system names it ("aqua", "darkAqua",
// "vibrantDark", "accessibilityHighContrastAqua" …).
struct Appearance {
    enum class Match { aqua, darkAqua };

    std::string name;

    // The closest of the two basic appearances; none for a name that is neither light nor dark.
    std::optional<Match> bestMatch() const;

    static Appearance light() { return {"aqua"}; }
    static Appearance dark() { return {"darkAqua"}; }
};

// One colour for the light and one for the dark appearance, picked when it is drawn, so the
// views follow a change of appearance without being rebuilt.
struct DynamicColor {
    struct RGB {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        friend bool operator==(const RGB&, const RGB&) = default;
    };

    std::uint32_t light = 0;
    std::uint32_t dark = 0;

    // The dark value only for an appearance that matches dark aqua; light otherwise.
    RGB resolved(const Appearance& appearance) const;
};

// The guided start's paper-and-ink colours, with one red accent and one green for success.
struct OvraPalette {
    // The guided start window's background.
    static const DynamicColor& paperColor();
    static const DynamicColor& paper();
    static const DynamicColor& paperDim();
    static const DynamicColor& ink();
    static const DynamicColor& inkMuted();
    static const DynamicColor& rule();
    static const DynamicColor& accent();
    static const DynamicColor& success();
};

}  // namespace ovra
