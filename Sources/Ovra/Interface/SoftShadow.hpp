#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace ovra {

// A shadow as the window server draws one under a layer: the shape's silhouette in `color`
// (its alpha is the shadow's opacity), blurred by `radius` points and moved by `offset`.
// The blurred silhouette is kept while the shape stays the same apart from where it is, so a
// card that only moves is not blurred again on every frame.
class SoftShadow {
public:
    SoftShadow(QColor color, double radius, QPointF offset) : color_(color), radius_(radius), offset_(offset) {}

    void draw(QPainter& painter, const QPainterPath& shape) const;

private:
    QColor color_;
    double radius_;
    QPointF offset_;
    mutable QImage silhouette_;
    mutable QPainterPath silhouetteShape_;  // at the origin
    mutable double silhouetteScale_ = 1;
};

}  // namespace ovra
