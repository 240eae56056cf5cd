#pragma once

#include <QColor>
#include <QImage>
#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"

namespace ovra {

// The focus border around one window: a rounded stroke in a panel that exceeds the window by
// the border's width on every side, so the stroke's inner edge lies on the window's frame.
struct FocusBorder {
    // The panel, global top-left coordinates.
    Rect panelFrame;
    // The stroke's path inside the panel, and its corner radius.
    Rect path;
    double cornerRadius = 0;
    double lineWidth = 0;
    QColor color;

    // None when nothing is to be drawn: a width that is zero, negative or not finite, or a
    // window frame that is not finite.
    static std::optional<FocusBorder> around(const Rect& windowFrame, double width, const std::string& colorText);

    // The stroke on a clear picture of the panel's size (at most 8192 pixels a side, scaled
    // down beyond).
    QImage draw() const;

    friend bool operator==(const FocusBorder&, const FocusBorder&) = default;
};

}  // namespace ovra
