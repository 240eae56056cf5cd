#pragma once

#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Overview/OverviewTileView.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// The content of the overview panel: a translucent backdrop over the whole display with one
// card per window tile, in rows (one per strip) and columns. It animates the cards to their
// places, keeps the order of the rows and of each row's columns, packs reordered columns,
// keeps one selected card that the keyboard and the pointer move, and lets the user drag a
// column to another position of its row. View coordinates: points from the top-left corner.
class OverviewView {
public:
    struct TileLayout {
        OverviewTile tile;
        // Where the window is now; equal to `end` when it is not on screen.
        Rect start;
        // Its place in the overview.
        Rect end;
    };

    // One column of one row.
    struct ColumnReference {
        StripKey key;
        int index = 0;
        friend bool operator==(const ColumnReference&, const ColumnReference&) = default;
        friend auto operator<=>(const ColumnReference&, const ColumnReference&) = default;
    };

    using SpecialKey = platform::OwnWindowKeyEvent::SpecialKey;
    using KeyEvent = platform::OwnWindowKeyEvent;

    static constexpr double dragThreshold = 4;
    static constexpr double reflowDuration = 0.2;

    using IconSource = std::function<std::shared_ptr<const QImage>(std::int32_t processIdentifier)>;

    OverviewView(platform::RunLoop& runLoop, IconSource icons);

    std::function<void(WindowIdentifier)> onSelection;
    std::function<void()> onDismissal;
    std::function<void(WindowIdentifier, int)> onColumnMove;
    // Something on screen changed; the owner draws again.
    std::function<void()> onNeedsDisplay;

    void setSize(Size size);
    Size size() const { return size_; }

    // Replaces everything shown; the cards appear at their start frames.
    void present(std::vector<TileLayout> layouts, double columnGap);
    // Moves every card to its packed place, animated as given.
    void moveTilesToOverviewPositions(double duration, TimingCurve curve);
    // Shows the surface in that window's card; nothing without such a card.
    void display(std::shared_ptr<const platform::PixelImage> surface, WindowIdentifier window);

    void keyDown(const KeyEvent& event);
    void selectColumn(int offset);
    void selectWindowInColumn(int offset);

    void mouseMoved(Point location);
    void mouseDown(Point location);
    void mouseDragged(Point location);
    void mouseUp(Point location);

    // In layout order.
    const std::vector<std::unique_ptr<OverviewTileView>>& tileViews() const { return tileViews_; }
    // Back to front, as drawn.
    const std::vector<OverviewTileView*>& drawingOrder() const { return drawingOrder_; }
    const std::vector<TileLayout>& layouts() const { return layouts_; }
    const std::vector<StripKey>& rowOrder() const { return rowOrder_; }
    const std::map<StripKey, std::vector<int>>& columnOrders() const { return columnOrders_; }
    double columnGap() const { return columnGap_; }
    OverviewTileView* selectedTile() const { return selectedTile_; }
    bool isDragging() const { return drag_.has_value(); }
    // The card of a window; none when there is none.
    OverviewTileView* tileView(WindowIdentifier window) const;

    QImage draw(double pixelsPerPoint = 1) const;

private:
    struct ColumnDrag {
        ColumnReference column;
        Point pointerStart;
        int sourcePosition = 0;
        std::map<OverviewTileView*, Rect> tileFramesAtStart;
        std::vector<double> otherCentersAtStart;
        int destinationPosition = 0;
        bool isMoving = false;
    };

    using Replacement = std::pair<StripKey, std::vector<int>>;

    void setSelectedTile(OverviewTileView* tile);
    void choose();
    std::map<OverviewTileView*, Rect> tileFrames(const std::optional<Replacement>& replacement) const;
    std::optional<std::pair<double, double>> columnSpan(const ColumnReference& column) const;
    std::vector<OverviewTileView*> tiles(const ColumnReference& column) const;
    std::optional<WindowIdentifier> activeWindow(const ColumnReference& column) const;
    OverviewTileView* tileView(Point location) const;
    ColumnDrag beginDrag(const ColumnReference& column, Point location);
    std::vector<int> order(const ColumnReference& column, int position) const;
    void reflow(const StripKey& key, const std::vector<int>& order, const std::optional<ColumnReference>& excluded);
    static ColumnReference reference(const OverviewTileView& tile) {
        return {tile.tile().key, tile.tile().columnIndex};
    }
    void needsDisplay() const {
        if (onNeedsDisplay) onNeedsDisplay();
    }

    platform::RunLoop& runLoop_;
    IconSource icons_;
    Size size_;
    std::vector<std::unique_ptr<OverviewTileView>> tileViews_;
    std::vector<OverviewTileView*> drawingOrder_;
    std::vector<TileLayout> layouts_;
    std::vector<StripKey> rowOrder_;
    std::map<StripKey, std::vector<int>> columnOrders_;
    double columnGap_ = 0;
    OverviewTileView* pressedTile_ = nullptr;
    std::optional<Point> pressLocation_;
    std::optional<ColumnDrag> drag_;
    OverviewTileView* selectedTile_ = nullptr;
};

}  // namespace ovra
