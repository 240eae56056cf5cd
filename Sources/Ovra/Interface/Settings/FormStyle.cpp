/*
 * Holds the two fixed sets of colours for the settings window and turns a set into a QPalette for
 * Qt's widgets. A style is chosen either directly by appearance or from an existing palette, whose
 * window colour tells light from dark. palette() then spreads the nine colours over the palette's
 * roles.
 */
#include "Ovra/Interface/Settings/FormStyle.hpp"

namespace ovra {

FormStyle FormStyle::make(Appearance appearance) {
    if (appearance == Appearance::dark) {
        return FormStyle{QColor(0x1E, 0x1E, 0x1E), QColor(0x2A, 0x2A, 0x2C), QColor(0x2C, 0x2C, 0x2E),
                         QColor(0x3D, 0x3D, 0x40), QColor(0xEC, 0xEC, 0xEC), QColor(0x98, 0x98, 0x9D),
                         QColor(0x0A, 0x84, 0xFF), QColor(0xFF, 0x45, 0x3A), QColor(0x30, 0xD1, 0x58)};
    }
    return FormStyle{QColor(0xEC, 0xEC, 0xEC), QColor(0xE3, 0xE3, 0xE6), QColor(0xFF, 0xFF, 0xFF),
                     QColor(0xDD, 0xDD, 0xE0), QColor(0x1D, 0x1D, 0x1F), QColor(0x6E, 0x6E, 0x73),
                     QColor(0x00, 0x7A, 0xFF), QColor(0xD7, 0x00, 0x15), QColor(0x28, 0xA7, 0x45)};
}

FormStyle FormStyle::of(const QPalette& palette) {
    // HSL lightness runs from 0 to 255 and is split at 128: the dark window grey 0x1E gives 30,
    // the light one 0xEC gives 236, so a palette made from a style reads back as the same
    // appearance.
    return make(palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light);
}

QPalette FormStyle::palette() const {
    QPalette result;
    result.setColor(QPalette::Window, windowBackground);
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Base, groupBackground);
    result.setColor(QPalette::AlternateBase, sidebarBackground);
    result.setColor(QPalette::Text, text);
    result.setColor(QPalette::Button, isDark() ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xF5, 0xF5, 0xF7));
    result.setColor(QPalette::ButtonText, text);
    result.setColor(QPalette::Highlight, accent);
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::PlaceholderText, secondaryText);
    result.setColor(QPalette::Mid, separator);
    // setColor without a group writes all the groups, so the disabled colours have to come after
    // the general ones or they would be overwritten.
    result.setColor(QPalette::Disabled, QPalette::ButtonText, secondaryText);
    result.setColor(QPalette::Disabled, QPalette::WindowText, secondaryText);
    result.setColor(QPalette::Disabled, QPalette::Text, secondaryText);
    return result;
}

}  // namespace ovra
