#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/Presentation/MinimapPresentation.hpp"

namespace ovra {

// The content of the minimap: the whole strip in miniature, one rounded tile per window,
// columns side by side at their real proportions, the focused column tinted, the outline of
// the part on screen; a click focuses a column and a sideways drag reorders the strip.
// Coordinates: points from the view's top-left corner, y downwards.
class MinimapView {
public:
    static constexpr double width = 420;
    static constexpr double height = 64;
    static constexpr double margin = 10;
    static constexpr double dragThreshold = 3;

    struct Scale {
        double start = 0;
        double factor = 0;
        friend bool operator==(const Scale&, const Scale&) = default;
    };

    enum class Tint { none, accent, dragged };

    // One window tile.
    struct Tile {
        Rect frame;
        bool isHidden = false;
        Tint tint = Tint::none;
        std::shared_ptr<const QImage> icon;
        // Where the icon goes inside the tile; none when the tile is too small for one.
        std::optional<Rect> iconFrame;
    };

    // The icon of a running application; none when it has none or is gone.
    using IconSource = std::function<std::shared_ptr<const QImage>(std::int32_t processIdentifier)>;

    explicit MinimapView(IconSource icons = {});

    std::function<void()> onInteractionChange;
    std::function<void(WindowIdentifier)> onColumnSelection;
    std::function<void(WindowIdentifier, int)> onColumnMove;

    const std::optional<MinimapPresentation>& presentation() const { return presentation_; }
    void setPresentation(const MinimapPresentation& presentation);

    Scale scale(const MinimapPresentation& presentation) const;
    // The column under a horizontal view position; none between and beyond columns.
    std::optional<int> columnIndex(double x) const;
    void arrangeTiles();

    const std::vector<Tile>& tiles() const { return tiles_; }
    const Rect& viewportOutline() const { return viewportOutline_; }
    bool isHovered() const { return isHovered_; }
    bool isPressed() const { return pressOrigin_.has_value(); }
    std::optional<int> draggedColumnIndex() const { return draggedColumnIndex_; }

    void mouseDown(Point location);
    void mouseDragged(Point location);
    void mouseUp(Point location);
    void mouseEntered();
    void mouseExited();

    // The view on its glass, 420 x 64 points at `pixelsPerPoint`.
    QImage draw(double pixelsPerPoint = 1) const;

private:
    struct TileArrangement {
        std::vector<MinimapColumn> columns;
        int focusedColumnIndex = 0;
        double start = 0;
        double factor = 0;
        Size size;
        std::optional<int> draggedColumnIndex;
        Point pointerPosition;
        friend bool operator==(const TileArrangement&, const TileArrangement&) = default;
    };

    std::shared_ptr<const QImage> icon(const std::optional<std::int32_t>& processIdentifier);
    Tile& tileAt(std::size_t index);
    void placeColumn(const MinimapColumn& column, double x, double width, Tint tint, std::size_t& used);
    void setHovered(bool hovered);
    void interactionChanged();

    IconSource iconSource_;
    std::optional<MinimapPresentation> presentation_;
    bool isHovered_ = false;
    std::optional<Point> pressOrigin_;
    std::optional<int> draggedColumnIndex_;
    // A press that moved beyond the threshold is a drag, never a click, also when it began in
    // a gap and started no column drag.
    bool isDragGesture_ = false;
    double dragOffsetWithinColumn_ = 0;
    Point pointerPosition_;
    std::map<std::int32_t, std::shared_ptr<const QImage>> icons_;
    std::vector<Tile> tiles_;
    std::optional<TileArrangement> arrangedTiles_;
    Rect viewportOutline_;
};

}  // namespace ovra
