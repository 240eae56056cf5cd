/*
 * Paints the guided start's symbols and the application icon with plain QPainter strokes and
 * fills. A symbol's shape is written once in coordinates of a 22-unit grid; draw() moves and
 * scales the painter so that this grid covers the centred square of the target, then hands over to
 * a chain of name comparisons. The icon takes no such transform and multiplies its own unit
 * instead. Both entry points save the painter and restore it, so the pens, brushes and hints set
 * in between do not reach the caller.
 */
#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ovra {
namespace {

void drawWindow(QPainter& painter, const QRectF& frame) {
    painter.drawRoundedRect(frame, 2, 2);
    painter.drawLine(QPointF(frame.left(), frame.top() + 3.5), QPointF(frame.right(), frame.top() + 3.5));
}

// On a 22 × 22 grid.
void drawOnGrid(QPainter& painter, const std::string& name, const QColor& color, double lineWidth) {
    // The pen's width is in grid units and grows with the painter's scale: 1.6 drawn into a
    // 26-pixel square comes out 1.6 × 26 / 22, about 1.9 pixels wide. The branches below start
    // from this pen and an empty brush, and change them where a shape needs a fill.
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == "globe") {
        painter.drawEllipse(QPointF(11, 11), 8.5, 8.5);
        painter.drawEllipse(QPointF(11, 11), 3.6, 8.5);
        painter.drawLine(QPointF(2.5, 11), QPointF(19.5, 11));
        painter.drawLine(QPointF(4.2, 6.5), QPointF(17.8, 6.5));
        painter.drawLine(QPointF(4.2, 15.5), QPointF(17.8, 15.5));
    } else if (name == "chevron.left.forwardslash.chevron.right") {
        painter.drawPolyline(QPolygonF({QPointF(7, 6.5), QPointF(2.5, 11), QPointF(7, 15.5)}));
        painter.drawPolyline(QPolygonF({QPointF(15, 6.5), QPointF(19.5, 11), QPointF(15, 15.5)}));
        painter.drawLine(QPointF(12.8, 5), QPointF(9.2, 17));
    } else if (name == "music.note") {
        painter.setBrush(color);
        painter.drawEllipse(QPointF(8, 16.5), 3, 2.3);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(11, 16.5), QPointF(11, 3.5));
        painter.drawPolyline(QPolygonF({QPointF(11, 3.5), QPointF(16.5, 5.5), QPointF(16.5, 8.5), QPointF(11, 6.5)}));
    } else if (name == "terminal") {
        painter.drawRoundedRect(QRectF(2.5, 4, 17, 14), 2.5, 2.5);
        painter.drawPolyline(QPolygonF({QPointF(6, 8.5), QPointF(9, 11), QPointF(6, 13.5)}));
        painter.drawLine(QPointF(11, 14), QPointF(15.5, 14));
    } else if (name == "note.text") {
        painter.drawRoundedRect(QRectF(3.5, 3, 15, 16), 2.5, 2.5);
        // The text lines fall at 8, 11.2 and 14.4, inside the sheet that spans 3 to 19.
        for (int line = 0; line < 3; ++line) painter.drawLine(QPointF(7, 8 + line * 3.2), QPointF(15, 8 + line * 3.2));
    } else if (name == "envelope") {
        painter.drawRoundedRect(QRectF(2.5, 5, 17, 12), 2, 2);
        painter.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(11, 12), QPointF(19, 6)}));
    } else if (name == "macwindow") {
        drawWindow(painter, QRectF(2.5, 4, 17, 14));
    } else if (name == "macwindow.badge.plus") {
        // The window is smaller than the plain one and shifted down, which leaves the upper right
        // for the plus centred on (18, 5.5). The plus still crosses the window's corner, as
        // nothing is erased behind it.
        drawWindow(painter, QRectF(2.5, 5, 14, 12));
        painter.drawLine(QPointF(18, 2.5), QPointF(18, 8.5));
        painter.drawLine(QPointF(15, 5.5), QPointF(21, 5.5));
    } else if (name == "checkmark.circle.fill") {
        // Without a pen the disc keeps its exact radius of 9; an outline would add half its width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(11, 11), 9, 9);
        // The check is white and 2 units wide whatever colour and line width were passed, since it
        // has to stand out from a disc filled with that colour.
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(7, 11.5), QPointF(10, 14.5), QPointF(15.5, 8)}));
    } else if (name == "circle") {
        painter.drawEllipse(QPointF(11, 11), 8.5, 8.5);
    } else if (name == "target") {
        painter.drawEllipse(QPointF(11, 11), 8.5, 8.5);
        painter.drawEllipse(QPointF(11, 11), 5, 5);
        // Fills the centre dot alone. The pen is still set, so at the default width the dot
        // reaches 1.6 + 0.8 = 2.4 units from the centre.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(11, 11), 1.6, 1.6);
    } else if (name == "hand.draw") {
        // A hand's swipe: an arrow both ways over two fingertips.
        painter.drawLine(QPointF(3, 6), QPointF(19, 6));
        painter.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(3, 6), QPointF(6, 8.5)}));
        painter.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(19, 6), QPointF(16, 8.5)}));
        // One open outline: up the left side, over the two rounded fingertips and the thumb-side
        // curve, then down to (14, 20). The path is not closed, so the wrist between x 8 and 14
        // has no line.
        QPainterPath hand;
        hand.moveTo(8, 20);
        hand.lineTo(7, 13);
        hand.quadTo(7, 11, 8.5, 11);
        hand.quadTo(10, 11, 10, 13);
        hand.lineTo(10, 12);
        hand.quadTo(10, 10, 11.5, 10);
        hand.quadTo(13, 10, 13, 12);
        hand.lineTo(13, 13);
        hand.quadTo(13, 11.5, 14.3, 11.5);
        hand.quadTo(15.6, 11.5, 15.6, 13.5);
        hand.lineTo(15.4, 17);
        hand.quadTo(15, 19.5, 14, 20);
        painter.drawPath(hand);
    } else if (name == "square.grid.2x2") {
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                // Tiles of 7 units at a pitch of 8.5 leave gaps of 1.5 and span 3 to 18.5 both
                // ways.
                painter.drawRoundedRect(QRectF(3 + column * 8.5, 3 + row * 8.5, 7, 7), 1.5, 1.5);
            }
        }
    } else if (name == "rectangle.stack") {
        // The front card is a full rectangle; the cards behind it are lines that shorten from 12
        // to 8 units, which gives the depth.
        painter.drawRoundedRect(QRectF(3, 8, 16, 11), 2, 2);
        painter.drawLine(QPointF(5, 5.5), QPointF(17, 5.5));
        painter.drawLine(QPointF(7, 3), QPointF(15, 3));
    } else if (name == "pause.circle") {
        painter.drawEllipse(QPointF(11, 11), 8.5, 8.5);
        painter.drawLine(QPointF(9, 7.5), QPointF(9, 14.5));
        painter.drawLine(QPointF(13, 7.5), QPointF(13, 14.5));
    }
}

}  // namespace

void GuidedStartSymbols::draw(QPainter& painter, const std::string& name, const QRectF& bounds, const QColor& color,
                              double lineWidth) {
    // The shorter side decides, so a symbol keeps its proportions in an oblong target: bounds of
    // 40 × 20 give a square of 20, set in 10 from the left.
    const double side = std::min(bounds.width(), bounds.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scale because the offset is in the caller's coordinates; after the
    // scale it would be multiplied by side / 22 as well.
    painter.translate(bounds.center().x() - side / 2, bounds.center().y() - side / 2);
    painter.scale(side / 22.0, side / 22.0);
    drawOnGrid(painter, name, color, lineWidth);
    painter.restore();
}

void GuidedStartSymbols::drawApplicationIcon(QPainter& painter, const QRectF& bounds, const QColor& tile,
                                             const QColor& paper) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    // Corner radius, gaps and column heights are fractions of the width alone. The columns are
    // therefore centred vertically when the bounds are square: 6 + 10 + 6 and 5 + 12 + 5 units
    // both make 22.
    const double radius = bounds.width() * 0.225;
    painter.drawRoundedRect(bounds, radius, radius);
    // Three columns of a strip, the middle one focused and the last running past the edge.
    const double unit = bounds.width() / 22.0;
    // With a width of 44 a unit is 2, so the columns cover 6 to 16, 18 to 30 and 32 to 38, with
    // gaps of one unit between them.
    painter.setBrush(paper);
    painter.drawRoundedRect(QRectF(bounds.left() + 3 * unit, bounds.top() + 6 * unit, 5 * unit, 10 * unit), unit, unit);
    painter.drawRoundedRect(QRectF(bounds.left() + 9 * unit, bounds.top() + 5 * unit, 6 * unit, 12 * unit), unit, unit);
    QColor faded = paper;
    // Sets the alpha outright, replacing any transparency that `paper` brought along.
    faded.setAlphaF(0.55);
    painter.setBrush(faded);
    painter.drawRoundedRect(QRectF(bounds.left() + 16 * unit, bounds.top() + 6 * unit, 3 * unit, 10 * unit), unit, unit);
    painter.restore();
}

}  // namespace ovra
