/*
 * Keeps the cards of one overview and turns keys and mouse events into a selection, a dismissal or
 * a column move. present() must run first: it fills layouts_ and tileViews_ in the same order and
 * derives the row and column orders from them. Positions come from tileFrames(), which packs each
 * row's columns in a given order, and the opening glide, the reflow during a drag and the drop all
 * use it. A drag leaves the stored column order alone until the mouse is released. Outcomes leave
 * through callbacks, and draw() paints the cards' current frames.
 */
#include "Ovra/Overview/OverviewView.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Ovra/ViewModels/PixelCount.hpp"

namespace ovra {

OverviewView::OverviewView(platform::RunLoop& runLoop, IconSource icons)
    : runLoop_(runLoop), icons_(std::move(icons)) {}

void OverviewView::setSize(Size size) {
    size_ = size;
    needsDisplay();
}

// MARK: Presenting

void OverviewView::present(std::vector<TileLayout> layouts, double columnGap) {
    layouts_ = std::move(layouts);
    columnGap_ = columnGap;
    // Rows keep the order in which their strips first appear in the layouts, while columns are
    // sorted by index below, whatever order their tiles came in.
    rowOrder_.clear();
    columnOrders_.clear();
    for (const auto& layout : layouts_) {
        const StripKey& key = layout.tile.key;
        if (std::find(rowOrder_.begin(), rowOrder_.end(), key) == rowOrder_.end()) rowOrder_.push_back(key);
        auto& columns = columnOrders_[key];
        if (std::find(columns.begin(), columns.end(), layout.tile.columnIndex) == columns.end()) {
            columns.push_back(layout.tile.columnIndex);
        }
    }
    for (auto& [key, columns] : columnOrders_) std::sort(columns.begin(), columns.end());
    // The drag, the pressed card and the drawing order hold plain pointers into tileViews_, so
    // they are cleared before the cards are destroyed.
    drag_.reset();
    pressedTile_ = nullptr;
    pressLocation_.reset();
    // The old cards go; the selection must not outlive them, also when nothing replaces them.
    selectedTile_ = nullptr;
    drawingOrder_.clear();
    tileViews_.clear();
    for (const auto& layout : layouts_) {
        auto icon = icons_ ? icons_(layout.tile.processIdentifier) : nullptr;
        auto view = std::make_unique<OverviewTileView>(layout.tile, std::move(icon), runLoop_, [this] { needsDisplay(); });
        view->setFrame(layout.start);
        drawingOrder_.push_back(view.get());
        tileViews_.push_back(std::move(view));
    }
    // The first focused card is selected, else the first card, else none when there are no cards.
    OverviewTileView* selection = nullptr;
    for (const auto& view : tileViews_) {
        if (view->tile().isFocused) {
            selection = view.get();
            break;
        }
    }
    if (!selection && !tileViews_.empty()) selection = tileViews_.front().get();
    setSelectedTile(selection);
    needsDisplay();
}

void OverviewView::moveTilesToOverviewPositions(double duration, TimingCurve curve) {
    // The targets come from packing, not straight from the layouts, so the glide ends exactly
    // where a later reflow would put the cards.
    const auto frames = tileFrames(std::nullopt);
    for (const auto& view : tileViews_) {
        auto found = frames.find(view.get());
        view->animateFrame(found != frames.end() ? found->second : view->frame(), duration, curve);
    }
}

void OverviewView::display(std::shared_ptr<const platform::PixelImage> surface, WindowIdentifier window) {
    // A surface for a window that has no card is dropped.
    if (OverviewTileView* view = tileView(window)) view->display(std::move(surface));
}

OverviewTileView* OverviewView::tileView(WindowIdentifier window) const {
    for (const auto& view : tileViews_) {
        if (view->tile().window == window) return view.get();
    }
    return nullptr;
}

// MARK: Packing

std::optional<std::pair<double, double>> OverviewView::columnSpan(const ColumnReference& column) const {
    // Spans the tiles from the leftmost to the rightmost edge in their end frames, so stacked
    // tiles of different widths count as one column. None when the column has no tile.
    std::optional<std::pair<double, double>> span;
    for (const auto& layout : layouts_) {
        if (layout.tile.key != column.key || layout.tile.columnIndex != column.index) continue;
        if (!span) {
            span = {layout.end.minX(), layout.end.maxX()};
        } else {
            span->first = std::min(span->first, layout.end.minX());
            span->second = std::max(span->second, layout.end.maxX());
        }
    }
    return span;
}

// Gives each column one horizontal offset and applies it to the end frames of its tiles. Take
// columns at 100 to 300 and 310 to 410 with a gap of 10, in swapped order: the second moves by
// -210 to start at 100, x advances to 210, and the first moves by 110 to start there. A
// replacement changes the order of one strip for this calculation only.
std::map<OverviewTileView*, Rect> OverviewView::tileFrames(const std::optional<Replacement>& replacement) const {
    std::map<ColumnReference, double> offsets;
    for (const StripKey& key : rowOrder_) {
        std::vector<int> order;
        if (replacement && replacement->first == key) {
            order = replacement->second;
        } else if (auto found = columnOrders_.find(key); found != columnOrders_.end()) {
            order = found->second;
        }
        std::vector<std::pair<ColumnReference, std::pair<double, double>>> spans;
        for (int index : order) {
            if (auto span = columnSpan({key, index})) spans.emplace_back(ColumnReference{key, index}, *span);
        }
        if (spans.empty()) continue;
        // A row starts at the smallest left edge of its columns, so it stays in place whichever
        // column comes first.
        double x = std::numeric_limits<double>::infinity();
        for (const auto& [column, span] : spans) x = std::min(x, span.first);
        for (const auto& [column, span] : spans) {
            offsets[column] = x - span.first;
            x += span.second - span.first + columnGap_;
        }
    }
    std::map<OverviewTileView*, Rect> frames;
    // Cards and layouts are matched by index, which is why raising a dragged card reorders
    // drawingOrder_ and never tileViews_.
    for (std::size_t index = 0; index < tileViews_.size() && index < layouts_.size(); ++index) {
        auto offset = offsets.find(reference(*tileViews_[index]));
        if (offset == offsets.end()) continue;
        frames[tileViews_[index].get()] = layouts_[index].end.offsetBy(offset->second, 0);
    }
    return frames;
}

std::vector<OverviewTileView*> OverviewView::tiles(const ColumnReference& column) const {
    std::vector<OverviewTileView*> result;
    for (const auto& view : tileViews_) {
        if (reference(*view) == column) result.push_back(view.get());
    }
    // Sorted from top to bottom by the current frames, which may still be animating.
    std::stable_sort(result.begin(), result.end(),
                     [](const OverviewTileView* a, const OverviewTileView* b) { return a->frame().minY() < b->frame().minY(); });
    return result;
}

std::optional<WindowIdentifier> OverviewView::activeWindow(const ColumnReference& column) const {
    // The first tile of the column in layout order stands for the whole column when a move is
    // reported.
    for (const auto& layout : layouts_) {
        if (layout.tile.key == column.key && layout.tile.columnIndex == column.index) return layout.tile.window;
    }
    return std::nullopt;
}

// MARK: Selection and keyboard

void OverviewView::setSelectedTile(OverviewTileView* tile) {
    selectedTile_ = tile;
    // Every card is updated, so at most one is highlighted, and a null tile clears them all.
    for (const auto& view : tileViews_) view->setHighlighted(view.get() == tile);
}

void OverviewView::choose() {
    if (selectedTile_ && onSelection) onSelection(selectedTile_->tile().window);
}

void OverviewView::keyDown(const KeyEvent& event) {
    // A special key not handled here falls through to the character tests below.
    if (event.specialKey) {
        switch (*event.specialKey) {
            case SpecialKey::leftArrow: selectColumn(-1); return;
            case SpecialKey::rightArrow: selectColumn(1); return;
            case SpecialKey::upArrow: selectWindowInColumn(-1); return;
            case SpecialKey::downArrow: selectWindowInColumn(1); return;
            case SpecialKey::carriageReturn:
            case SpecialKey::enter: choose(); return;
        }
    }
    const std::string& characters = event.charactersIgnoringModifiers;
    if (characters == "h") {
        selectColumn(-1);
    } else if (characters == "l") {
        selectColumn(1);
    } else if (characters == "k") {
        selectWindowInColumn(-1);
    } else if (characters == "j") {
        selectWindowInColumn(1);
    } else if (characters == " ") {
        choose();
    } else if (characters == "\x1B") {
        if (onDismissal) onDismissal();
    }
}

void OverviewView::selectColumn(int offset) {
    // The selection stays put while a column is dragged, since the cards' frames are then in
    // motion.
    if (!selectedTile_ || drag_) return;
    const ColumnReference selected = reference(*selectedTile_);
    auto found = columnOrders_.find(selected.key);
    if (found == columnOrders_.end() || found->second.empty()) return;
    const auto& order = found->second;
    auto position = std::find(order.begin(), order.end(), selected.index);
    if (position == order.end()) return;
    const auto target = (position - order.begin()) + offset;
    // No wrapping: beyond the first or last column the selection stays.
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(order.size())) return;
    // Lands on the tile whose vertical centre is nearest to the selected one's. On a tie the upper
    // tile stays, as tiles() runs from top to bottom and the comparison is strict.
    const double centre = selectedTile_->frame().midY();
    OverviewTileView* best = nullptr;
    for (OverviewTileView* tile : tiles({selected.key, order[static_cast<std::size_t>(target)]})) {
        if (!best || std::abs(tile->frame().midY() - centre) < std::abs(best->frame().midY() - centre)) best = tile;
    }
    if (best) setSelectedTile(best);
}

void OverviewView::selectWindowInColumn(int offset) {
    if (!selectedTile_ || drag_) return;
    const ColumnReference selected = reference(*selectedTile_);
    const auto column = tiles(selected);
    auto position = std::find(column.begin(), column.end(), selectedTile_);
    // Steps within the column first; only past its top or bottom does the search go on to the
    // neighbouring row.
    if (position != column.end()) {
        const auto target = (position - column.begin()) + offset;
        if (target >= 0 && target < static_cast<std::ptrdiff_t>(column.size())) {
            setSelectedTile(column[static_cast<std::size_t>(target)]);
            return;
        }
    }
    auto row = std::find(rowOrder_.begin(), rowOrder_.end(), selected.key);
    if (row == rowOrder_.end()) return;
    const auto targetRow = (row - rowOrder_.begin()) + offset;
    if (targetRow < 0 || targetRow >= static_cast<std::ptrdiff_t>(rowOrder_.size())) return;
    const StripKey& key = rowOrder_[static_cast<std::size_t>(targetRow)];
    // The nearest card by horizontal centre picks the column to enter in that row.
    const double centre = selectedTile_->frame().midX();
    OverviewTileView* nearest = nullptr;
    for (const auto& view : tileViews_) {
        if (view->tile().key != key) continue;
        if (!nearest || std::abs(view->frame().midX() - centre) < std::abs(nearest->frame().midX() - centre)) {
            nearest = view.get();
        }
    }
    if (!nearest) return;
    const auto landing = tiles(reference(*nearest));
    // Moving up enters the column at its bottom tile and moving down at its top one, so repeated
    // presses walk through the tiles in order. The column holds at least the nearest card, so it
    // is not empty.
    setSelectedTile(offset < 1 ? landing.back() : landing.front());
}

// MARK: Mouse

OverviewTileView* OverviewView::tileView(Point location) const {
    // Searched from the last card back, so the later one wins where two overlap.
    for (auto view = tileViews_.rbegin(); view != tileViews_.rend(); ++view) {
        if ((*view)->frame().contains(location)) return view->get();
    }
    return nullptr;
}

void OverviewView::mouseMoved(Point location) {
    // Over the background the last selection stays, so the keyboard can go on from it.
    if (OverviewTileView* tile = tileView(location)) setSelectedTile(tile);
}

void OverviewView::mouseDown(Point location) {
    // A press on the background stores no card but still a location; mouseUp() tells it from no
    // press at all by that.
    pressedTile_ = tileView(location);
    pressLocation_ = location;
}

void OverviewView::mouseDragged(Point location) {
    if (!pressedTile_ || !pressLocation_) return;
    if (!drag_) {
        // Below the threshold the press can still end as a click. Once passed, the drag is
        // measured from the press itself, so the column catches up with the pointer instead of
        // trailing by the threshold.
        if (std::hypot(location.x - pressLocation_->x, location.y - pressLocation_->y) < dragThreshold) return;
        drag_ = beginDrag(reference(*pressedTile_), *pressLocation_);
    }
    ColumnDrag& drag = *drag_;
    const double dx = location.x - drag.pointerStart.x;
    const double dy = location.y - drag.pointerStart.y;
    double centre = 0;
    for (OverviewTileView* tile : tiles(drag.column)) {
        auto start = drag.tileFramesAtStart.find(tile);
        if (start == drag.tileFramesAtStart.end()) continue;
        // Placed from the frame at the start of the drag plus the whole distance, so errors do not
        // add up over many events.
        tile->setFrame(start->second.offsetBy(dx, dy));
        centre = tile->frame().midX();
    }
    // The position is the number of other columns whose centre lies left of the dragged one: with
    // centres at 100, 300 and 500, a dragged centre of 350 gives 2.
    const int position = static_cast<int>(std::count_if(drag.otherCentersAtStart.begin(), drag.otherCentersAtStart.end(),
                                                        [&](double other) { return other < centre; }));
    // Reflowing only when the position changes keeps the neighbours' animation from restarting
    // with each mouse event.
    if (position != drag.destinationPosition) {
        reflow(drag.column.key, order(drag.column, position), drag.column);
        drag.destinationPosition = position;
    }
    drag.isMoving = true;
    needsDisplay();
}

OverviewView::ColumnDrag OverviewView::beginDrag(const ColumnReference& column, Point location) {
    ColumnDrag drag;
    drag.column = column;
    drag.pointerStart = location;
    const auto& rowOrder = columnOrders_[column.key];
    auto source = std::find(rowOrder.begin(), rowOrder.end(), column.index);
    // The index found in the current order, not the column's own index, since an earlier drop may
    // have reordered the row.
    drag.sourcePosition = static_cast<int>(source - rowOrder.begin());
    for (OverviewTileView* tile : tiles(column)) {
        drag.tileFramesAtStart[tile] = tile->frame();
        // Above every other card while it is dragged.
        drawingOrder_.erase(std::remove(drawingOrder_.begin(), drawingOrder_.end(), tile), drawingOrder_.end());
        drawingOrder_.push_back(tile);
    }
    // Centres are taken from the packed places, not the current frames, so an animation still
    // running does not shift the points at which columns swap. They stay fixed for the whole drag,
    // even as the neighbours move aside.
    const auto packed = tileFrames(std::nullopt);
    for (int index : rowOrder) {
        if (index == column.index) continue;
        double sum = 0;
        int count = 0;
        for (OverviewTileView* tile : tiles({column.key, index})) {
            if (auto frame = packed.find(tile); frame != packed.end()) {
                sum += frame->second.midX();
                ++count;
            }
        }
        drag.otherCentersAtStart.push_back(count > 0 ? sum / count : 0);
    }
    drag.destinationPosition = drag.sourcePosition;
    drag.isMoving = false;
    return drag;
}

// The position counts among the other columns, so the column is removed before it is inserted:
// with 0, 1, 2, moving column 0 to position 2 gives 1, 2, 0. Positions out of range are clamped to
// the ends.
std::vector<int> OverviewView::order(const ColumnReference& column, int position) const {
    std::vector<int> result;
    if (auto found = columnOrders_.find(column.key); found != columnOrders_.end()) result = found->second;
    result.erase(std::remove(result.begin(), result.end(), column.index), result.end());
    const auto at = std::min(static_cast<std::size_t>(std::max(position, 0)), result.size());
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), column.index);
    return result;
}

void OverviewView::reflow(const StripKey& key, const std::vector<int>& columnOrder,
                          const std::optional<ColumnReference>& excluded) {
    const auto frames = tileFrames(Replacement{key, columnOrder});
    for (const auto& view : tileViews_) {
        if (view->tile().key != key) continue;
        // The excluded column follows the pointer; animating it as well would pull it back to its
        // slot.
        if (excluded && reference(*view) == *excluded) continue;
        auto found = frames.find(view.get());
        view->animateFrame(found != frames.end() ? found->second : view->frame(), reflowDuration,
                           TimingCurve::easeInEaseOut);
    }
}

void OverviewView::mouseUp(Point location) {
    // A drag exists only once the threshold was passed, so shorter movements go on to the click
    // handling below.
    if (drag_ && drag_->isMoving) {
        // Copied, because drag_ is reset before the copy's last use.
        const ColumnDrag drag = *drag_;
        // Only the order changes here. The tiles keep their columnIndex, which from now on
        // identifies a column and no longer tells its place.
        columnOrders_[drag.column.key] = order(drag.column, drag.destinationPosition);
        // Nothing is excluded now, so the dropped column glides into its slot with the others.
        reflow(drag.column.key, columnOrders_[drag.column.key], std::nullopt);
        pressedTile_ = nullptr;
        pressLocation_.reset();
        drag_.reset();
        // Called after the drag state is cleared, so a handler may present anew. Dropping a column
        // back where it came from reports nothing.
        if (drag.destinationPosition != drag.sourcePosition && onColumnMove) {
            if (auto window = activeWindow(drag.column)) onColumnMove(*window, drag.destinationPosition);
        }
        return;
    }
    // Everything needed is read into locals and the press state is cleared before any callback,
    // since a callback may hide the overview or replace the cards.
    OverviewTileView* released = tileView(location);
    OverviewTileView* pressed = pressedTile_;
    const bool pressedBackground = pressLocation_ && !pressed;
    pressedTile_ = nullptr;
    pressLocation_.reset();
    drag_.reset();
    // A click is a press and a release on the same card; two misses are not a card.
    if (pressed && released == pressed) {
        if (onSelection) onSelection(pressed->tile().window);
    } else if (pressedBackground) {
        if (onDismissal) onDismissal();
    }
}

// MARK: Drawing

QImage OverviewView::draw(double pixelsPerPoint) const {
    // A zero, negative or non-finite density counts as 1.
    const double scale = std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    const int width = pixelCount(size_.width * scale, 16384);
    const int height = pixelCount(size_.height * scale, 16384);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The translucent backdrop of the full-screen material.
    image.fill(QColor(22, 24, 32, 200));
    QPainter painter(&image);
    // Cards draw in points; the painter's scale turns them into pixels, so their frames need no
    // conversion.
    painter.scale(scale, scale);
    // Later cards cover earlier ones, which puts a dragged column on top.
    for (const OverviewTileView* tile : drawingOrder_) tile->draw(painter);
    return image;
}

}  // namespace ovra
