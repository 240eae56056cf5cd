/*
 * Draws the named symbols as vector shapes and renders them into pixmaps at twice their point
 * size. One routine holds the shapes in a shared grid; make() scales that grid to the size asked
 * for, and paneTile() shrinks it onto a tinted tile. Both set up the painter's transform first, so
 * the shapes need to know nothing of the final size.
 */
#include "Ovra/Interface/Settings/SymbolImage.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ovra {
namespace {

// Every symbol is drawn on a 22 × 22 grid and scaled.
void drawSymbol(QPainter& painter, const std::string& name, const QColor& color) {
    // The starting state is an outline without fill. Branches for solid shapes change the brush,
    // the pen or both, and need not restore them, as each call draws one symbol.
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == "gearshape") {
        painter.setBrush(color);
        QPainterPath gear;
        // Eight teeth, 45 degrees apart. Each is built above the origin, and the transform turns
        // it before moving it to the centre (11, 11): for tooth 2 the middle (0, -6) turns to (6,
        // 0) and lands at (17, 11). The inner end, 4 from the centre, lies inside the disc of
        // radius 5.6, so no gap shows.
        for (int tooth = 0; tooth < 8; ++tooth) {
            const double angle = tooth * M_PI / 4;
            QPainterPath piece;
            piece.addRect(QRectF(-1.6, -8, 3.2, 4));
            QTransform turn;
            turn.translate(11, 11);
            turn.rotateRadians(angle);
            gear.addPath(turn.map(piece));
        }
        gear.addEllipse(QPointF(11, 11), 5.6, 5.6);
        QPainterPath hole;
        hole.addEllipse(QPointF(11, 11), 2.4, 2.4);
        painter.setPen(Qt::NoPen);
        // simplified() merges the teeth and the disc into one outline; under the path's default
        // odd-even rule their overlaps would otherwise stay empty. The hole is cut out, not
        // painted over, so the background shows through.
        painter.drawPath(gear.simplified().subtracted(hole));
    } else if (name == "rectangle.split.3x1") {
        painter.drawRoundedRect(QRectF(3, 6, 16, 10), 1.5, 1.5);
        // The dividers split the width from 3 to 19 into parts of 5.3, 5.4 and 5.3.
        painter.drawLine(QPointF(8.3, 6), QPointF(8.3, 16));
        painter.drawLine(QPointF(13.7, 6), QPointF(13.7, 16));
    } else if (name == "paintbrush") {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        QPolygonF handle;
        handle << QPointF(17.5, 3) << QPointF(19, 4.5) << QPointF(11, 13) << QPointF(9, 11);
        painter.drawPolygon(handle);
        QPainterPath tip;
        tip.moveTo(8.2, 11.8);
        tip.cubicTo(5, 11.5, 5, 15, 4, 18);
        tip.cubicTo(8, 18, 10.5, 16.5, 10.2, 13.8);
        tip.closeSubpath();
        painter.drawPath(tip);
    } else if (name == "keyboard") {
        painter.drawRoundedRect(QRectF(2.5, 6, 17, 11), 2, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int row = 0; row < 2; ++row) {
            // The fifth key starts at 4.8 + 4 * 2.7 = 15.6 and ends at 17.2, inside the case,
            // whose right edge is at 19.5.
            for (int key = 0; key < 5; ++key) painter.drawRect(QRectF(4.8 + key * 2.7, 8.2 + row * 2.6, 1.6, 1.4));
        }
        painter.drawRect(QRectF(7, 13.6, 8, 1.4));
    } else if (name == "display.2") {
        painter.drawRoundedRect(QRectF(2, 5, 11, 8), 1, 1);
        painter.drawRoundedRect(QRectF(9, 8, 11, 8), 1, 1);
        painter.drawLine(QPointF(12, 19), QPointF(17, 19));
        painter.drawLine(QPointF(14.5, 16), QPointF(14.5, 19));
    } else if (name == "list.bullet.rectangle") {
        painter.drawRoundedRect(QRectF(2.5, 4.5, 17, 13), 2, 2);
        painter.setBrush(color);
        for (int row = 0; row < 3; ++row) {
            const double y = 8 + row * 3;
            // The pen is still on, so half its 1.6 width adds to the radius of 0.8 and the bullet
            // comes out 1.6 in radius.
            painter.drawEllipse(QPointF(6.5, y), 0.8, 0.8);
            painter.drawLine(QPointF(9, y), QPointF(16, y));
        }
    } else if (name == "server.rack") {
        for (int unit = 0; unit < 3; ++unit) {
            const double y = 3.5 + unit * 5.3;
            painter.drawRoundedRect(QRectF(3.5, y, 15, 4), 1, 1);
            // A point takes the pen's width and round cap, which makes it a visible dot.
            painter.drawPoint(QPointF(6.5, y + 2));
        }
    } else if (name == "checklist") {
        for (int row = 0; row < 3; ++row) {
            const double y = 6 + row * 5;
            QPolygonF tick;
            tick << QPointF(3, y) << QPointF(4.7, y + 1.7) << QPointF(7.5, y - 1.5);
            painter.drawPolyline(tick);
            painter.drawLine(QPointF(10, y), QPointF(19, y));
        }
    } else if (name == "chevron.left" || name == "chevron.right") {
        pen.setWidthF(2);
        // The painter holds its own copy of the pen, so a new width counts only once the pen is
        // set again.
        painter.setPen(pen);
        QPolygonF chevron;
        if (name == "chevron.left") {
            // The two chevrons mirror each other about x = 11: the tips at 7.5 and 14.5 add up to
            // 22, as do the ends at 13.5 and 8.5.
            chevron << QPointF(13.5, 5) << QPointF(7.5, 11) << QPointF(13.5, 17);
        } else {
            chevron << QPointF(8.5, 5) << QPointF(14.5, 11) << QPointF(8.5, 17);
        }
        painter.drawPolyline(chevron);
    } else if (name == "xmark") {
        pen.setWidthF(2.2);
        painter.setPen(pen);
        painter.drawLine(QPointF(6, 6), QPointF(16, 16));
        painter.drawLine(QPointF(16, 6), QPointF(6, 16));
    } else if (name == "minus.circle") {
        painter.drawEllipse(QPointF(11, 11), 8, 8);
        painter.drawLine(QPointF(7, 11), QPointF(15, 11));
    } else if (name == "checkmark.circle.fill") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(11, 11), 9, 9);
        // The tick is white whatever `color` is, so it stands out from the disc only when the
        // colour is not close to white.
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(7, 11.5) << QPointF(10, 14.5) << QPointF(15.5, 8);
        painter.drawPolyline(tick);
    } else if (name == "exclamationmark.triangle.fill") {
        // The outline in the fill's colour is there for its round joins, which soften the
        // triangle's corners.
        painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        QPolygonF triangle;
        triangle << QPointF(11, 3) << QPointF(20, 19) << QPointF(2, 19);
        painter.drawPolygon(triangle);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(11, 8.5), QPointF(11, 13.5));
        painter.drawPoint(QPointF(11, 16.5));
    }
}

}  // namespace

QPixmap SymbolImage::make(const std::string& name, int size, const QColor& color) {
    const qreal scale = 2;  // drawn at twice the size, for sharp edges
    QPixmap pixmap(QSize(size, size) * scale);
    // Set before the painter starts, so that it works in points. For size 10 the pixmap has 20 ×
    // 20 pixels, and the scale of 10/22 below puts grid position 22 at point 10, which is pixel
    // 20.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap's pixels are undefined until filled, and the symbol covers only some of them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 22.0, size / 22.0);
    drawSymbol(painter, name, color);
    return pixmap;
}

QPixmap SymbolImage::paneTile(SettingsView::Pane pane) {
    const qreal scale = 2;
    QPixmap pixmap(QSize(22, 22) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = QColor::fromRgb(SettingsView::tintColor(SettingsView::tint(pane)));
    QLinearGradient gradient(0, 0, 0, 22);
    // Slightly lighter than the tint at the top and slightly darker at the bottom.
    gradient.setColorAt(0, tint.lighter(118));
    gradient.setColorAt(1, tint.darker(108));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, 22, 22), 6, 6);
    // The symbol takes 16 of the 22 points, with 3 left on each side. Moving before scaling keeps
    // that margin in full points; the grid's centre 11 then lands at 3 + 11 * 16/22 = 11, the
    // tile's centre.
    painter.translate(3, 3);
    painter.scale(16 / 22.0, 16 / 22.0);
    drawSymbol(painter, SettingsView::symbolName(pane), Qt::white);
    return pixmap;
}

QIcon SymbolImage::icon(const std::string& name, int size, const QColor& color) {
    return QIcon(make(name, size, color));
}

}  // namespace ovra
