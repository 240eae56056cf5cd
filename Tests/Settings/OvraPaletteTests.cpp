/*
 * Pins the palette's colours for the light and dark appearances and checks how other appearance
 * names are matched to one of the two. Each colour is resolved against an appearance and compared
 * channel by channel with its expected value.
 */
#include <gtest/gtest.h>

#include "Ovra/ViewModels/GuidedStart/OvraPalette.hpp"

namespace ovra {
namespace {

using RGB = DynamicColor::RGB;

TEST(OvraPaletteTests, EachColourHasItsLightAndDarkValue) {
    struct Row {
        const char* name;
        const DynamicColor& color;
        std::uint32_t light;
        std::uint32_t dark;
    };
    const std::vector<Row> rows = {
        {"paperColor", OvraPalette::paperColor(), 0xF2EEE3, 0x1B1A17},
        {"paper", OvraPalette::paper(), 0xF2EEE3, 0x1B1A17},
        {"paperDim", OvraPalette::paperDim(), 0xE6E0D2, 0x262420},
        {"ink", OvraPalette::ink(), 0x1B1A17, 0xECE7DA},
        {"inkMuted", OvraPalette::inkMuted(), 0x6B665C, 0x9A9488},
        {"rule", OvraPalette::rule(), 0xCFC8B8, 0x3D3A34},
        {"accent", OvraPalette::accent(), 0xB8321E, 0xE0553A},
        {"success", OvraPalette::success(), 0x3F7D4A, 0x6FAE6A},
    };
    // Splits 0xRRGGBB into channels; each cast keeps the lowest eight bits. 0xE0553A gives 224, 85
    // and 58.
    const auto rgb = [](std::uint32_t value) {
        return RGB{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value)};
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.color.resolved(Appearance::light()), rgb(row.light));
        EXPECT_EQ(row.color.resolved(Appearance::dark()), rgb(row.dark));
    }
    // Repeats one value in decimal, independently of the helper above.
    EXPECT_EQ(OvraPalette::accent().resolved(Appearance::dark()), (RGB{224, 85, 58}));
}

TEST(OvraPaletteTests, AppearancesPickTheirClosestBasicAppearance) {
    // Names other than the two basic ones resolve through their closest match: vibrantDark takes
    // the dark ink, and the high-contrast Aqua name the light one.
    EXPECT_EQ(OvraPalette::ink().resolved({"vibrantDark"}), (RGB{0xEC, 0xE7, 0xDA}));
    EXPECT_EQ(OvraPalette::ink().resolved({"accessibilityHighContrastAqua"}), (RGB{0x1B, 0x1A, 0x17}));
    // Neither light nor dark: the light value.
    EXPECT_EQ(Appearance{"somethingNew"}.bestMatch(), std::nullopt);
    EXPECT_EQ(OvraPalette::ink().resolved({"somethingNew"}), (RGB{0x1B, 0x1A, 0x17}));
}

}  // namespace
}  // namespace ovra
