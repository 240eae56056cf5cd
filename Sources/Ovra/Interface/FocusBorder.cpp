/*
 * Works out the geometry and colour of a window's border first, then paints it on request.
 * around() rejects unusable input and fills every field; draw() reads only those fields, so equal
 * borders give equal pictures.
 */
#include "Ovra/Interface/FocusBorder.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Ovra/Interface/InterfaceColors.hpp"
#include "Ovra/Preferences/Color+Hexadecimal.hpp"

namespace ovra {

namespace {
// The radius at the stroke's inner edge: the path adds half the line width, which the stroke's
// inner half takes away again.
constexpr double innerCornerRadius = 10;
constexpr int largestSide = 8192;
}  // namespace

std::optional<FocusBorder> FocusBorder::around(const Rect& windowFrame, double width, const std::string& colorText) {
    if (!std::isfinite(width) || width <= 0 || !windowFrame.isFinite()) return std::nullopt;
    FocusBorder border;
    border.panelFrame = windowFrame.insetBy(-width, -width);
    // A stroke is centred on its path, hence half the width. For a 100 by 50 window and width 4,
    // the panel is 108 by 58, the path 104 by 54 and the radius 12.
    border.path = Rect(0, 0, border.panelFrame.width(), border.panelFrame.height()).insetBy(width / 2, width / 2);
    // A radius beyond half the shorter side would turn the rounded rectangle inside out.
    const double limit = std::min(border.path.width(), border.path.height()) / 2;
    border.cornerRadius = std::clamp(width / 2 + innerCornerRadius, 0.0, limit);
    border.lineWidth = width;
    std::optional<QColor> parsed;
    if (auto color = colorFromHexadecimal(colorText)) parsed = InterfaceColors::qColor(*color);
    border.color = parsed.value_or(InterfaceColors::accent());
    return border;
}

QImage FocusBorder::draw() const {
    // Never enlarges: a panel of 16384 by 1000 gets scale 0.5 and a picture of 8192 by 500.
    const double scale = std::min({1.0, largestSide / std::max(panelFrame.width(), 1.0),
                                   largestSide / std::max(panelFrame.height(), 1.0)});
    // At least one pixel, since a QImage without area is null and cannot be painted on.
    const int width = std::max(1, static_cast<int>(std::ceil(panelFrame.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(panelFrame.height() * scale)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    QPainterPath stroke;
    stroke.addRoundedRect(QRectF(path.minX(), path.minY(), path.width(), path.height()), cornerRadius, cornerRadius);
    QPen pen(color, lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroke);
    return image;
}

}  // namespace ovra
