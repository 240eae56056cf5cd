#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <string>

namespace ovra {

// The symbols of the guided start, drawn by hand since the machine has no icon theme: those
// of the pretend windows, the checks, the goal line, the swipe and the finish cards.
struct GuidedStartSymbols {
    // Draws the named symbol into the square centred in `bounds`; an unknown name draws
    // nothing. `lineWidth` is in points of a 22-point symbol.
    static void draw(QPainter& painter, const std::string& name, const QRectF& bounds, const QColor& color,
                     double lineWidth = 1.6);
    // The application's icon: a strip of columns on a rounded tile.
    static void drawApplicationIcon(QPainter& painter, const QRectF& bounds, const QColor& tile, const QColor& paper);
};

}  // namespace ovra
