/*
 * Chooses between the light and dark value of a colour from the name of an appearance. A name is
 * first sorted into one of two basic appearances, then the matching packed number is split into
 * red, green and blue. The palette functions hand out shared constants, so the choice happens in
 * resolved() and not when a colour is fetched.
 */
#include "Ovra/ViewModels/GuidedStart/OvraPalette.hpp"

#include <array>
#include <string_view>

namespace ovra {

// Compares whole, case-sensitive names, so "Aqua" matches neither list and gives no result.
std::optional<Appearance::Match> Appearance::bestMatch() const {
    static constexpr std::array<std::string_view, 4> lightNames = {"aqua", "vibrantLight",
                                                                   "accessibilityHighContrastAqua",
                                                                   "accessibilityHighContrastVibrantLight"};
    static constexpr std::array<std::string_view, 4> darkNames = {"darkAqua", "vibrantDark",
                                                                  "accessibilityHighContrastDarkAqua",
                                                                  "accessibilityHighContrastVibrantDark"};
    for (auto candidate : lightNames) {
        if (name == candidate) return Match::aqua;
    }
    for (auto candidate : darkNames) {
        if (name == candidate) return Match::darkAqua;
    }
    return std::nullopt;
}

DynamicColor::RGB DynamicColor::resolved(const Appearance& appearance) const {
    // An unknown name yields an empty optional, which compares unequal to darkAqua and so falls to
    // the light value.
    const std::uint32_t value = appearance.bestMatch() == Appearance::Match::darkAqua ? dark : light;
    // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xB8321E gives 184, 50, 30.
    return RGB{static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
               static_cast<std::uint8_t>(value & 0xFF)};
}

const DynamicColor& OvraPalette::paperColor() { return paper(); }

// Built on the first call and kept until the program ends, so callers may hold the reference.
const DynamicColor& OvraPalette::paper() {
    static const DynamicColor color{0xF2EEE3, 0x1B1A17};
    return color;
}

const DynamicColor& OvraPalette::paperDim() {
    static const DynamicColor color{0xE6E0D2, 0x262420};
    return color;
}

const DynamicColor& OvraPalette::ink() {
    static const DynamicColor color{0x1B1A17, 0xECE7DA};
    return color;
}

const DynamicColor& OvraPalette::inkMuted() {
    static const DynamicColor color{0x6B665C, 0x9A9488};
    return color;
}

const DynamicColor& OvraPalette::rule() {
    static const DynamicColor color{0xCFC8B8, 0x3D3A34};
    return color;
}

const DynamicColor& OvraPalette::accent() {
    static const DynamicColor color{0xB8321E, 0xE0553A};
    return color;
}

const DynamicColor& OvraPalette::success() {
    static const DynamicColor color{0x3F7D4A, 0x6FAE6A};
    return color;
}

}  // namespace ovra
