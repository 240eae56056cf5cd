/*
 * Builds the controls for the focus border and the dimming, each reading and writing the stored
 * preferences directly. The colour is stored as hexadecimal text, so it is parsed on reading and
 * formatted on writing.
 */
#include "Ovra/ViewModels/Settings/AppearancePane.hpp"

#include "Ovra/Preferences/Color+Hexadecimal.hpp"

namespace ovra {

platform::Color AppearancePane::accentColor() { return platform::Color::sRGB(0.0, 122.0 / 255, 1.0); }

AppearancePane::AppearancePane(PreferencesStore& store) : preferences_(store) {}

ToggleControl AppearancePane::drawsBorder() {
    return preferenceToggle(preferences_, "Draw a border around the focused window", &Preferences::focusBorderEnabled);
}

SliderControl AppearancePane::borderWidth() {
    // Steps of 1 counted from 1 make the slider write whole widths from 1 to 10.
    return preferenceSlider(preferences_, "Width", &Preferences::focusBorderWidth, 1, 10, 1, 1, "pt");
}

platform::Color AppearancePane::borderColor() const {
    return colorFromHexadecimal(preferences_.current().focusBorderColor).value_or(accentColor());
}

void AppearancePane::setBorderColor(const platform::Color& color) {
    const std::string text = hexadecimal(color);
    preferences_.change([&](Preferences& changed) { changed.focusBorderColor = text; });
}

ToggleControl AppearancePane::dimsUnfocused() {
    return preferenceToggle(preferences_, "Dim the windows that are not focused", &Preferences::dimmingEnabled);
}

SliderControl AppearancePane::dimmingAmount() {
    // Step 0 leaves the value unsnapped, and the readout multiplies it by 100 and truncates: 0.255
    // shows as "25 %".
    return preferenceSlider(preferences_, "Amount", &Preferences::dimmingOpacity, 0.05, 0.7, 0, 100, "%");
}

}  // namespace ovra
