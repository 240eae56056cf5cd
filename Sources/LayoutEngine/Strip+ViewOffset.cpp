/*
 * Moves the view over the strip and changes column widths in relation to it. The methods share a
 * pattern: compute a geometry from the current columns, give up without changes if it is not
 * computable, then write back an offset, a width or a focused index. A geometry describes the
 * columns as they were when it was made, so it has to be computed again after widths change.
 */
#include <cmath>

#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripGeometry.hpp"

namespace ovra {

StripGeometry Strip::geometry(const LayoutConfiguration& configuration,
                              const Rect& displayArea) const& {
    return StripGeometry(*this, configuration, displayArea);
}

void Strip::revealFocusedColumn(const LayoutConfiguration& configuration,
                                const Rect& displayArea) {
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return;
    viewOffset = layout.viewOffsetRevealingFocusedColumn();
}

void Strip::centerFocusedColumn(const LayoutConfiguration& configuration,
                                const Rect& displayArea) {
    // An empty strip has the focused index 0, which names no column.
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count()) return;
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return;
    viewOffset = layout.centeredViewOffset(focusedColumnIndex);
}

bool Strip::cycleFocusedColumnWidth(const std::vector<double>& presets,
                                    const LayoutConfiguration& configuration,
                                    const Rect& displayArea) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count() || presets.empty()) return false;
    // Checked before the full-width case too: no width changes over an area without a layout.
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return false;
    if (columns[static_cast<std::size_t>(focusedColumnIndex)].isFullWidth) {
        // A full-width column goes to the first preset whatever its current width.
        return setFocusedColumnProportion(presets.front());
    }
    const double gap = configuration.innerGap;
    const double width = layout.extents[static_cast<std::size_t>(focusedColumnIndex)].width;
    // The small margin moves a column that sits at (or just below) a preset on to the next.
    const double current = (width + gap) / (gap + layout.viewportWidth()) + 0.005;
    // Stays chosen when no preset is larger, which makes the cycle wrap round. The search takes
    // the first larger preset in list order, so the presets need to be ascending to be visited in
    // turn.
    double chosen = presets.front();
    for (double preset : presets) {
        if (preset > current) {
            chosen = preset;
            break;
        }
    }
    return setFocusedColumnProportion(chosen);
}

bool Strip::adjustFocusedColumnWidth(double by, const LayoutConfiguration& configuration,
                                     const Rect& displayArea) {
    if (focusedColumnIndex < 0 || focusedColumnIndex >= count() || !std::isfinite(by)) {
        return false;
    }
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return false;
    const double gap = configuration.innerGap;
    const double width = layout.extents[static_cast<std::size_t>(focusedColumnIndex)].width;
    // The step is added to the proportion, not to the width: at 0.5, a step of 0.1 asks for 0.6.
    return setFocusedColumnProportion((width + gap) / (gap + layout.viewportWidth()) + by);
}

bool Strip::equalizeWidthsOfColumnsInView(const LayoutConfiguration& configuration,
                                          const Rect& displayArea) {
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return false;
    const double offset = viewOffset;
    const double viewport = layout.viewportWidth();
    std::vector<std::size_t> inView;
    for (std::size_t i = 0; i < layout.extents.size(); ++i) {
        const ColumnExtent& extent = layout.extents[i];
        // A column counts as in view when at least half of its width shows. With the view from 0
        // to 1000, a column at 800 that is 400 wide shows 200 and just counts.
        if (std::min(offset + viewport, extent.end()) - std::max(extent.origin, offset) >=
            extent.width * 0.5) {
            inView.push_back(i);
        }
    }
    if (inView.size() < 2) return false;
    const double share = 1.0 / static_cast<double>(inView.size());
    for (std::size_t index : inView) {
        Column& column = columns[index];
        // The full-width flag and the accepted width go as well, as both belong to the old width
        // and not to the new share.
        column.width = ColumnWidth::proportion(share);
        column.isFullWidth = false;
        column.acceptedWidth.reset();
    }
    // The new widths have moved the origins, so the layout is computed afresh; the first column
    // that was in view then starts at the left edge of the view.
    viewOffset = geometry(configuration, displayArea).extents[inView.front()].origin;
    return true;
}

void Strip::settle(double afterScrollingTo, const LayoutConfiguration& configuration,
                   const Rect& displayArea) {
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable() || !std::isfinite(afterScrollingTo)) return;
    // Snaps first, because the focus is judged against the offset where the view comes to rest,
    // not where the scroll ended.
    viewOffset = layout.settledViewOffset(afterScrollingTo);
    if (layout.isColumnFullyVisible(focusedColumnIndex, viewOffset)) return;
    // Here the focus follows the view, the reverse of revealing: it moves to the nearest column
    // only once the focused one is no longer fully visible.
    const auto nearest = layout.columnIndexNearest(viewOffset);
    if (nearest && *nearest != focusedColumnIndex) focusedColumnIndex = *nearest;
}

}  // namespace ovra
