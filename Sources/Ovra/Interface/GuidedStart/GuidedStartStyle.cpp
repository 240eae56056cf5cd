/*
 * Supplies the colours, fonts and widget styling the guided start's pages share. Colours are
 * resolved against the style's appearance when asked for, and the styling methods write the result
 * into the widget as fixed values. A widget styled earlier therefore keeps its colours until it is
 * styled again.
 */
#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"

namespace ovra {

QColor GuidedStartStyle::color(const DynamicColor& dynamic) const {
    const auto rgb = dynamic.resolved(appearance);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor GuidedStartStyle::secondary() const {
    QColor dimmed = ink();
    // Translucent rather than a fixed grey, so it blends with whatever lies behind it.
    dimmed.setAlphaF(0.62);
    return dimmed;
}

QColor GuidedStartStyle::mix(const QColor& from, const QColor& to, double amount) {
    // Amounts outside 0 to 1 give the end colours unchanged. Between them every channel, alpha
    // included, moves linearly: from 0.2 to 0.6 at 0.25 gives 0.3.
    if (amount >= 1) return to;
    if (amount <= 0) return from;
    const auto channel = [amount](float a, float b) { return static_cast<float>(a + (b - a) * amount); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

QFont GuidedStartStyle::font(double size, QFont::Weight weight) {
    QFont result("DejaVu Sans");
    // Fractions are cut off, so 13.9 gives 13 pixels. Sizes below 1 would become 0, which Qt does
    // not accept.
    result.setPixelSize(static_cast<int>(size));
    result.setWeight(weight);
    return result;
}

QFont GuidedStartStyle::serif(double size, QFont::Weight weight) {
    QFont result("DejaVu Serif");
    result.setPixelSize(static_cast<int>(size));
    result.setWeight(weight);
    return result;
}

QFont GuidedStartStyle::monospaced(double size, QFont::Weight weight) {
    QFont result("DejaVu Sans Mono");
    result.setPixelSize(static_cast<int>(size));
    result.setWeight(weight);
    return result;
}

// The label is returned without a parent; the caller must put it in a layout or own it.
QLabel* GuidedStartStyle::label(const std::string& text, const QFont& font, const QColor& color, bool wraps) {
    auto* label = new QLabel(QString::fromStdString(text));
    // QLabel guesses the format by default, and text that looks like markup would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    label->setWordWrap(wraps);
    return label;
}

// The prominent style fills the button with the tint and writes in the paper colour; any other
// style writes in the tint on a faint wash of it. Only the prominent one has a pressed look.
void GuidedStartStyle::styleButton(QPushButton& button, GuidedStartButton::Style buttonStyle, const QColor& tint,
                                   bool large) const {
    button.setFont(font(large ? 14 : 13, QFont::Medium));
    const QString padding = large ? "7px 18px" : "4px 12px";
    QColor soft = tint;
    soft.setAlphaF(0.14);
    if (buttonStyle == GuidedStartButton::Style::borderedProminent) {
        button.setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 7px; "
                                     "padding: %3; } QPushButton:pressed { background: %4; }")
                                 .arg(tint.name(), paper().name(), padding, tint.darker(115).name()));
    } else {
        // The background needs HexArgb: the plain name() drops the alpha, which would leave tinted
        // text on a solid background of the same tint.
        button.setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 7px; "
                                     "padding: %3; }")
                                 .arg(soft.name(QColor::HexArgb), tint.name(), padding));
    }
}

void GuidedStartStyle::styleLink(QPushButton& button, const QColor& tint) const {
    button.setFont(body());
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    // Without padding the text starts right at the button's left edge, in line with the content
    // above it.
    button.setStyleSheet(QString("QPushButton { color: %1; border: none; background: transparent; padding: 0; text-align: left; }")
                             .arg(tint.name()));
}

QPalette GuidedStartStyle::palette() const {
    QPalette result;
    // All three groups get the same colours, so the palette does not change when the window loses
    // focus or a widget is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        result.setColor(group, QPalette::Window, paper());
        result.setColor(group, QPalette::Base, paper());
        result.setColor(group, QPalette::WindowText, ink());
        result.setColor(group, QPalette::Text, ink());
        result.setColor(group, QPalette::ButtonText, ink());
        result.setColor(group, QPalette::Button, paper());
        result.setColor(group, QPalette::Highlight, accent());
        result.setColor(group, QPalette::HighlightedText, paper());
    }
    return result;
}

}  // namespace ovra
