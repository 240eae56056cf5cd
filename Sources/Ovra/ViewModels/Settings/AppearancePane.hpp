#pragma once

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Platform/Color.hpp"

namespace ovra {

// The focus border (on or off, width, colour) and the dimming of unfocused windows.
class AppearancePane {
public:
    // The system's control accent colour, shown for a stored colour that does not read.
    static platform::Color accentColor();

    explicit AppearancePane(PreferencesStore& store);
    AppearancePane(const AppearancePane&) = delete;
    AppearancePane& operator=(const AppearancePane&) = delete;

    ObservedPreferences& preferences() { return preferences_; }

    ToggleControl drawsBorder();
    SliderControl borderWidth();
    static constexpr const char* colourTitle = "Colour";
    // The stored colour, or the accent colour when the stored text is no colour (it stays
    // stored until a colour is picked).
    platform::Color borderColor() const;
    // Stores the picked colour as "#RRGGBB", fully opaque.
    void setBorderColor(const platform::Color& color);

    ToggleControl dimsUnfocused();
    SliderControl dimmingAmount();

private:
    ObservedPreferences preferences_;
};

}  // namespace ovra
