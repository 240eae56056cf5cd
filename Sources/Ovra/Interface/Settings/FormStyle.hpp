#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace ovra {

// The colours of the settings window in the light or the dark appearance: grouped forms on a
// window background, with secondary text for headers and footers and red for failures.
struct FormStyle {
    enum class Appearance { light, dark };

    QColor windowBackground;
    QColor sidebarBackground;
    QColor groupBackground;
    QColor separator;
    QColor text;
    QColor secondaryText;
    QColor accent;
    QColor failure;
    QColor success;

    static FormStyle make(Appearance appearance);
    // The appearance the widget is drawn in, read from its palette.
    static FormStyle of(const QPalette& palette);
    QPalette palette() const;
    bool isDark() const { return windowBackground.lightness() < 128; }
};

}  // namespace ovra
