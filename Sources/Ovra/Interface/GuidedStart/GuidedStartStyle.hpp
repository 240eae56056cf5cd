#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <string>

#include "Ovra/ViewModels/GuidedStart/GuidedStartButton.hpp"
#include "Ovra/ViewModels/GuidedStart/OvraPalette.hpp"

namespace ovra {

// The guided start's palette resolved for one appearance, and the fonts of its text styles.
struct GuidedStartStyle {
    Appearance appearance = Appearance::light();

    QColor color(const DynamicColor& dynamic) const;
    QColor paper() const { return color(OvraPalette::paper()); }
    QColor paperDim() const { return color(OvraPalette::paperDim()); }
    QColor ink() const { return color(OvraPalette::ink()); }
    QColor inkMuted() const { return color(OvraPalette::inkMuted()); }
    QColor rule() const { return color(OvraPalette::rule()); }
    QColor accent() const { return color(OvraPalette::accent()); }
    QColor success() const { return color(OvraPalette::success()); }
    // The secondary foreground style: ink, dimmed.
    QColor secondary() const;
    // The colour `amount` of the way from `from` to `to`, transparency included, for a colour
    // on its way to another.
    static QColor mix(const QColor& from, const QColor& to, double amount);

    // The system font at `size` points (one point is one pixel offscreen).
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static QFont serif(double size, QFont::Weight weight = QFont::Bold);
    static QFont monospaced(double size, QFont::Weight weight = QFont::Medium);
    // The platform's text styles.
    static QFont title3() { return font(20); }
    static QFont headline() { return font(13, QFont::DemiBold); }
    static QFont body(QFont::Weight weight = QFont::Normal) { return font(13, weight); }
    static QFont callout(QFont::Weight weight = QFont::Normal) { return font(12, weight); }

    // Text shown as it stands, never as rich text.
    static QLabel* label(const std::string& text, const QFont& font, const QColor& color, bool wraps = false);

    // A push button in the bordered or the bordered-prominent style, tinted; `large` for the
    // navigation bar's controls.
    void styleButton(QPushButton& button, GuidedStartButton::Style buttonStyle, const QColor& tint,
                     bool large = false) const;
    // A borderless button whose text is the tint.
    void styleLink(QPushButton& button, const QColor& tint) const;

    // Window and text colours for widgets that draw with the palette.
    QPalette palette() const;
};

}  // namespace ovra
