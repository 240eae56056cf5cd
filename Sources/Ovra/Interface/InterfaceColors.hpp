#pragma once

#include <QColor>

#include "Platform/Color.hpp"

namespace ovra::InterfaceColors {

// The system's control accent colour (the default blue).
inline QColor accent() { return QColor(0x00, 0x7A, 0xFF); }
// Text and outlines in the light appearance.
inline QColor label(double opacity = 1) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(0.85 * opacity)); }
inline QColor secondaryLabel() { return QColor::fromRgbF(0, 0, 0, 0.5f); }
// The regular glass material over the desktop.
inline QColor glass() { return QColor(246, 246, 248, 215); }
inline QColor glassEdge() { return QColor(255, 255, 255, 140); }

// A colour of the settings in sRGB; none when it has no such form.
inline std::optional<QColor> qColor(const platform::Color& color) {
    auto rgba = color.usingSRGB();
    if (!rgba) return std::nullopt;
    auto unit = [](double value) { return static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value); };
    return QColor::fromRgbF(unit(rgba->red), unit(rgba->green), unit(rgba->blue), unit(rgba->alpha));
}

}  // namespace ovra::InterfaceColors
