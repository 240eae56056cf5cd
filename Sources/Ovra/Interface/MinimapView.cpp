/*
 * Lays out the window strip in miniature, paints it into an image and turns mouse input into
 * column selections and moves. A presentation is stored and arranged into tiles, which draw()
 * later paints without changing them. One linear scale maps strip positions to view positions, and
 * both the layout and the hit test use it, so they agree. A press is held from mouseDown() to
 * mouseUp() and becomes either a click or a drag; during a column drag the arrangement also
 * depends on the pointer.
 */
#include "Ovra/Interface/MinimapView.hpp"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "Ovra/Interface/InterfaceColors.hpp"
#include "Ovra/Interface/QtGeometry.hpp"

namespace ovra {

namespace {

constexpr double tileInset = 1;
constexpr double largestIcon = 22;
constexpr double smallestIcon = 8;
constexpr double iconClearance = 3;
constexpr double glassCornerRadius = 18;
constexpr double tileCornerRadius = 7;
constexpr double outlineCornerRadius = 9;
constexpr double outlineWidth = 1.5;

// The icon is a centred square limited by the tile's smaller side. A tile of 60 by 42 allows
// min(54, 36, 22) = 22; one 12 wide leaves 6, below the smallest size, and gets no icon.
std::optional<Rect> iconFrame(const Rect& tile) {
    const double side = std::min({tile.width() - 2 * iconClearance, tile.height() - 2 * iconClearance, largestIcon});
    if (side < smallestIcon) return std::nullopt;
    return Rect(tile.midX() - side / 2, tile.midY() - side / 2, side, side);
}

}  // namespace

MinimapView::MinimapView(IconSource icons) : iconSource_(std::move(icons)) {}

void MinimapView::setPresentation(const MinimapPresentation& presentation) {
    presentation_ = presentation;
    arrangeTiles();
}

// The span covers the columns and the viewport together, so the outline still fits when the strip
// is scrolled past an end. With offset -100, viewport 1000 and the last column ending at 1900, the
// span is -100 to 1900 and the factor 400 / 2000 = 0.2. The end is read from the last column
// alone, which relies on columns being ordered from left to right. A span below 1 counts as 1,
// which avoids dividing by zero.
MinimapView::Scale MinimapView::scale(const MinimapPresentation& presentation) const {
    const double offset = presentation.viewOffset;
    const double viewport = presentation.viewportWidth;
    const double start = std::min(offset, 0.0);
    double end = std::max(offset + viewport, 0.0);
    if (!presentation.columns.empty()) {
        const MinimapColumn& last = presentation.columns.back();
        end = std::max(last.origin + last.width, offset + viewport);
    }
    return {start, (width - 2 * margin) / std::max(end - start, 1.0)};
}

// Inverts the layout's mapping: with start -100 and factor 0.2, x = 110 is strip position -100 +
// 100 / 0.2 = 400. Both edges count as inside, so where two columns touch the earlier one wins.
std::optional<int> MinimapView::columnIndex(double x) const {
    if (!presentation_) return std::nullopt;
    const Scale s = scale(*presentation_);
    const double position = s.start + (x - margin) / s.factor;
    const auto& columns = presentation_->columns;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (columns[index].origin <= position && position <= columns[index].origin + columns[index].width) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

// Found icons are kept per process for the life of the view. A missing icon is not remembered, so
// the source is asked again the next time that window's tile is placed.
std::shared_ptr<const QImage> MinimapView::icon(const std::optional<std::int32_t>& processIdentifier) {
    if (!processIdentifier) return nullptr;
    if (auto cached = icons_.find(*processIdentifier); cached != icons_.end()) return cached->second;
    auto image = iconSource_ ? iconSource_(*processIdentifier) : nullptr;
    if (image) {
        icons_[*processIdentifier] = image;
    } else {
        icons_.erase(*processIdentifier);
    }
    return image;
}

// Growing the vector can move its tiles, so the returned reference holds only until the next call
// that grows it.
MinimapView::Tile& MinimapView::tileAt(std::size_t index) {
    if (index >= tiles_.size()) tiles_.resize(index + 1);
    return tiles_[index];
}

// Stacks the column's windows from the top by their share of the 44 points between the margins. A
// share of 0.5 takes 22 points: the tile starts at 11 and is 20 high, and the next share begins at
// 32. `used` counts on across columns, so tiles fill the shared vector without gaps.
void MinimapView::placeColumn(const MinimapColumn& column, double x, double columnWidth, Tint tint,
                              std::size_t& used) {
    const double contentHeight = height - 2 * margin;
    double y = margin;
    for (const MinimapTile& window : column.tiles) {
        Tile& tile = tileAt(used);
        tile.isHidden = false;
        tile.frame = Rect(x, y + tileInset, columnWidth,
                          std::max(contentHeight * window.heightShare - 2 * tileInset, 1.0));
        tile.tint = tint;
        auto image = icon(window.processIdentifier);
        if (tile.icon != image) tile.icon = std::move(image);
        tile.iconFrame = iconFrame(tile.frame);
        y += contentHeight * window.heightShare;
        ++used;
    }
}

void MinimapView::arrangeTiles() {
    if (!presentation_) return;
    const Scale s = scale(*presentation_);
    const double contentHeight = height - 2 * margin;
    const double offset = presentation_->viewOffset;
    // Set before the early return below: scrolling within the strip moves the outline while start,
    // factor and tiles can all stay the same.
    viewportOutline_ = Rect(margin + s.factor * (offset - s.start), 6, s.factor * presentation_->viewportWidth,
                            contentHeight + 8);

    // The pointer counts only during a column drag; otherwise a fixed point stands in, so pointer
    // movement alone does not force a new layout.
    TileArrangement arrangement{presentation_->columns, presentation_->focusedColumnIndex, s.start, s.factor,
                                Size{width, height}, draggedColumnIndex_,
                                draggedColumnIndex_ ? pointerPosition_ : Point{}};
    if (arrangedTiles_ && *arrangedTiles_ == arrangement) return;
    arrangedTiles_ = arrangement;

    const auto& columns = presentation_->columns;
    std::size_t used = 0;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // The dragged column is left out here and placed last, because tiles are painted in vector
        // order and it must lie over the others.
        if (draggedColumnIndex_ && static_cast<std::size_t>(*draggedColumnIndex_) == index) continue;
        const MinimapColumn& column = columns[index];
        const Tint tint =
            static_cast<int>(index) == presentation_->focusedColumnIndex ? Tint::accent : Tint::none;
        const double x = margin + s.factor * (column.origin - s.start) + tileInset;
        placeColumn(column, x, std::max(s.factor * column.width - 2 * tileInset, 1.0), tint, used);
    }
    if (draggedColumnIndex_ && *draggedColumnIndex_ >= 0 &&
        static_cast<std::size_t>(*draggedColumnIndex_) < columns.size()) {
        const MinimapColumn& column = columns[static_cast<std::size_t>(*draggedColumnIndex_)];
        const double scaledWidth = s.factor * column.width;
        // Follows the pointer and stays inside the view.
        const double x = std::min(width - scaledWidth, std::max(pointerPosition_.x - dragOffsetWithinColumn_, 0.0)) +
                         tileInset;
        placeColumn(column, x, std::max(scaledWidth - 2 * tileInset, 1.0), Tint::dragged, used);
    }
    // Surplus tiles are hidden rather than removed, so a later, longer strip can reuse them.
    for (std::size_t index = used; index < tiles_.size(); ++index) tiles_[index].isHidden = true;
}

void MinimapView::setHovered(bool hovered) {
    if (isHovered_ == hovered) return;
    isHovered_ = hovered;
    interactionChanged();
}

void MinimapView::interactionChanged() {
    if (onInteractionChange) onInteractionChange();
}

void MinimapView::mouseDown(Point location) {
    pressOrigin_ = location;
    isDragGesture_ = false;
    // A press holds the minimap: the panel shows itself at full opacity and stops its timer,
    // so a panel that was fading can never keep catching clicks while invisible.
    interactionChanged();
}

void MinimapView::mouseDragged(Point location) {
    if (!presentation_ || !pressOrigin_) return;
    pointerPosition_ = location;
    if (!draggedColumnIndex_) {
        if (!isDragGesture_) {
            // Small movements still count as a click. Only the horizontal distance matters: 3
            // points sideways is not yet a drag, however far the pointer went vertically.
            if (std::abs(location.x - pressOrigin_->x) <= dragThreshold) {
                arrangeTiles();
                return;
            }
            isDragGesture_ = true;
            // Only a drag that begins on a column moves one; one from a gap moves nothing.
            const auto pressed = columnIndex(pressOrigin_->x);
            if (!pressed) return;
            draggedColumnIndex_ = *pressed;
            const Scale s = scale(*presentation_);
            const auto& column = presentation_->columns[static_cast<std::size_t>(*pressed)];
            // Measured from the press, not from the current pointer, so the column stays under the
            // point where it was grabbed and does not jump by the threshold distance.
            dragOffsetWithinColumn_ = pressOrigin_->x - (margin + s.factor * (column.origin - s.start));
        } else {
            return;
        }
    }
    const auto target = columnIndex(location.x);
    const auto& columns = presentation_->columns;
    // The dragged column closed meanwhile: nothing moves until the release.
    if (*draggedColumnIndex_ < 0 || static_cast<std::size_t>(*draggedColumnIndex_) >= columns.size()) {
        arrangeTiles();
        return;
    }
    if (target && *target != *draggedColumnIndex_) {
        const Scale s = scale(*presentation_);
        const double position = s.start + (location.x - margin) / s.factor;
        const MinimapColumn& over = columns[static_cast<std::size_t>(*target)];
        const double middle = over.origin + over.width * 0.5;
        // The pointer must pass the target's middle in the direction of travel. Over a column from
        // 400 to 800, a column coming from the left moves once the position exceeds 600, one from
        // the right once it is below 600. Swapping at the edge could make columns of unequal width
        // swap back and forth.
        const bool passed = *draggedColumnIndex_ < *target ? position > middle : position < middle;
        if (passed) {
            const int previous = *draggedColumnIndex_;
            // Changed before the callback, so if the callback delivers a reordered presentation,
            // it is arranged with the dragged column at its new index. The window is still looked
            // up at the previous index, since the columns here keep the old order.
            draggedColumnIndex_ = *target;
            if (onColumnMove) {
                onColumnMove(columns[static_cast<std::size_t>(previous)].activeWindow, *target);
            }
        }
    }
    arrangeTiles();
}

void MinimapView::mouseUp(Point location) {
    if (!draggedColumnIndex_ && !isDragGesture_ && presentation_) {
        if (auto index = columnIndex(location.x); index && onColumnSelection) {
            onColumnSelection(presentation_->columns[static_cast<std::size_t>(*index)].activeWindow);
        }
    }
    // Cleared before the notification below, so a listener that asks isPressed() sees the press as
    // over and can start its hide timer.
    draggedColumnIndex_.reset();
    pressOrigin_.reset();
    isDragGesture_ = false;
    arrangeTiles();
    // Hover is taken from the release point, as a drag may end outside the view. setHovered()
    // would stay silent if hover had not changed, but the end of a press must be reported in
    // either case.
    isHovered_ = Rect(0, 0, width, height).contains(location);
    interactionChanged();
}

void MinimapView::mouseEntered() { setHovered(true); }
void MinimapView::mouseExited() { setHovered(false); }

QImage MinimapView::draw(double pixelsPerPoint) const {
    // A scale that is zero, negative or not finite falls back to 1. Partial pixels round up; a
    // scale of 1.5 gives 630 by 96. After painter.scale() all drawing is in points.
    const double scaleFactor = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    QImage image(static_cast<int>(std::ceil(width * scaleFactor)), static_cast<int>(std::ceil(height * scaleFactor)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scaleFactor, scaleFactor);

    QPainterPath glass;
    glass.addRoundedRect(QRectF(0, 0, width, height), glassCornerRadius, glassCornerRadius);
    painter.fillPath(glass, InterfaceColors::glass());
    painter.setPen(QPen(InterfaceColors::glassEdge(), 1));
    painter.drawPath(glass);
    if (!presentation_) return image;

    for (const Tile& tile : tiles_) {
        if (tile.isHidden) continue;
        QColor fill(255, 255, 255, 150);
        if (tile.tint == Tint::accent) {
            fill = InterfaceColors::accent();
            fill.setAlphaF(0.55f);
        } else if (tile.tint == Tint::dragged) {
            fill = QColor::fromRgbF(1, 1, 1, 0.7f);
        }
        // The radius is at most half the shorter side, so a tile 10 points wide gets 5 instead of
        // 7.
        const double radius = std::min({tileCornerRadius, tile.frame.width() / 2, tile.frame.height() / 2});
        QPainterPath surface;
        surface.addRoundedRect(toQRect(tile.frame), radius, radius);
        painter.fillPath(surface, fill);
        painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
        painter.drawPath(surface);
        if (tile.icon && tile.iconFrame) painter.drawImage(toQRect(*tile.iconFrame), *tile.icon);
    }
    // Painted after the tiles so that they cannot cover it.
    QPainterPath outline;
    outline.addRoundedRect(toQRect(viewportOutline_), outlineCornerRadius, outlineCornerRadius);
    painter.setPen(QPen(InterfaceColors::label(0.85), outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    return image;
}

}  // namespace ovra
