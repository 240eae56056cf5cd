/*
 * Draws one card in layers: shadow, translucent fill, cropped thumbnail or icon, then border. The
 * frame is an animated value, and each of its steps, like each new surface or border state,
 * reports through the same change callback, so the owner knows when to draw again. Nothing is
 * painted outside draw().
 */
#include "Ovra/Overview/OverviewTileView.hpp"

#include <QPainterPath>
#include <algorithm>

#include "Ovra/Interface/InterfaceColors.hpp"
#include "Ovra/Interface/OverlayPanel.hpp"
#include "Ovra/Interface/QtGeometry.hpp"

namespace ovra {

OverviewTileView::OverviewTileView(OverviewTile tile, std::shared_ptr<const QImage> icon, platform::RunLoop& runLoop,
                                   std::function<void()> onChange)
    : tile_(std::move(tile)),
      icon_(std::move(icon)),
      onChange_(std::move(onChange)),
      frame_(runLoop, Rect::zero(), [this](const Rect&) { changed(); }) {
    // Gives a focused window's card its accent border from the start; this already calls onChange
    // once, during construction.
    updateBorder();
}

Rect OverviewTileView::iconFrame() const {
    const Rect bounds(0, 0, frame().width(), frame().height());
    // At most half of either side: a card of 100 by 60 gets a 30-point icon at (35, 15), while one
    // of 400 by 300 is held to 64.
    const double side = std::min({bounds.width() / 2, bounds.height() / 2, largestIcon});
    return Rect(bounds.midX() - side / 2, bounds.midY() - side / 2, side, side);
}

void OverviewTileView::updateBorder() {
    border_ = isHighlighted_ || tile_.isFocused ? borderWidth : 0;
    // Selection wins over focus, so a card that is both gets the white border.
    borderColor_ = isHighlighted_ ? QColor(Qt::white) : InterfaceColors::accent();
    changed();
}

void OverviewTileView::display(std::shared_ptr<const platform::PixelImage> surface) {
    // An empty surface leaves the last thumbnail, or the icon, in place.
    if (!surface) return;
    thumbnail_ = std::move(surface);
    thumbnailImage_ = std::make_shared<const QImage>(qImage(*thumbnail_));
    isIconHidden_ = true;
    changed();
}

void OverviewTileView::draw(QPainter& painter) const {
    const QRectF card = toQRect(frame());
    if (card.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Limited to half the shorter side, so a card of 20 by 16 is rounded by 8 instead of 12.
    const double radius = std::min({cornerRadius, card.width() / 2, card.height() / 2});
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    shadow_.draw(painter, shape);
    painter.fillPath(shape, QColor(236, 236, 236, 153));
    if (thumbnailImage_ && !thumbnailImage_->isNull()) {
        // Fills the card and is cropped, never distorted.
        painter.save();
        painter.setClipPath(shape);
        const QSizeF source = thumbnailImage_->size();
        // The larger ratio covers both sides: an 800 by 600 image on a 200 by 200 card is scaled
        // by 1/3 to about 267 by 200, and the clip cuts some 33 points from the left and right.
        const double scale = std::max(card.width() / source.width(), card.height() / source.height());
        const QSizeF drawn = source * scale;
        painter.drawImage(QRectF(card.center().x() - drawn.width() / 2, card.center().y() - drawn.height() / 2,
                                 drawn.width(), drawn.height()),
                          *thumbnailImage_);
        painter.restore();
    }
    if (icon_ && !isIconHidden_) {
        painter.drawImage(toQRect(iconFrame().offsetBy(card.left(), card.top())), *icon_);
    }
    if (border_ > 0) {
        // The border lies inside the card's edge.
        QPainterPath edge;
        // A pen paints half its width on either side of the path, so a 3-point border is inset by
        // 1.5 and its radius drops from 12 to 10.5.
        const QRectF inner = card.adjusted(border_ / 2, border_ / 2, -border_ / 2, -border_ / 2);
        const double innerRadius = std::max(0.0, radius - border_ / 2);
        edge.addRoundedRect(inner, innerRadius, innerRadius);
        painter.setPen(QPen(borderColor_, border_));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
    painter.restore();
}

}  // namespace ovra
