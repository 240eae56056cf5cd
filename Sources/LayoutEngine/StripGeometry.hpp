#pragma once

#include <optional>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/Column.hpp"
#include "LayoutEngine/ColumnExtent.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/TabBarPlacement.hpp"
#include "LayoutEngine/WindowPlacement.hpp"

namespace ovra {

// A strip laid out on a display area: column widths in points, where each column lies, which
// offset reveals the focused column, where a scroll comes to rest, and the window and tab-bar
// frames. It never changes the strip.
//
// The geometry borrows its strip, which must outlive it. It reads the strip's view offset when
// asked, so one geometry serves every animation tick while only the offset moves; after any
// other change of the strip, build a new one. The frame pass runs at 60 Hz, so the frames can
// be written into buffers the caller keeps from one pass to the next.
//
// A geometry that cannot be computed (a non-finite input, a working area without width, or
// inner gaps that cancel the viewport) has no extents: it places nothing, and every offset it
// answers is the strip's own (0 when that is not finite), so callers that apply its answers
// leave the strip as it was and never see NaN or infinity.
struct StripGeometry {
    static constexpr double minimumColumnWidth = 120.0;
    static constexpr double roundingTolerance = 0.5;

    LayoutConfiguration configuration;
    Rect workingArea;  // the display area inset by the outer gap on every side
    // Running sums along the strip: each origin is the previous end plus the inner gap.
    std::vector<ColumnExtent> extents;

    StripGeometry(const Strip& strip, LayoutConfiguration configuration, const Rect& displayArea);
    // A temporary strip would be gone before the geometry is used.
    StripGeometry(Strip&& strip, LayoutConfiguration configuration, const Rect& displayArea) =
        delete;

    // The width rule: an accepted width beats full width, which beats the width rule; the
    // result is at least min(viewport, 120) and at most the viewport (full width is exactly the
    // viewport). A width that is not a number counts as the minimum.
    static double resolvedWidth(const Column& column, double viewportWidth, double gap);

    const Strip& strip() const { return *strip_; }
    bool isComputable() const { return isComputable_; }
    double viewportWidth() const;
    double contentWidth() const;
    // max(0, contentWidth − viewportWidth).
    double maximumViewOffset() const;

    // The proportion a width in points represents; 1 when the geometry cannot be computed.
    double proportion(double forWidth) const;
    // The offset that centres the column, not clamped; 0 for an index outside the extents.
    double centeredViewOffset(int forColumn) const;
    // Fully visible allowing overflow into the outer gap on the right; false outside extents.
    bool isColumnFullyVisible(int index, double viewOffset) const;
    double viewOffsetRevealingFocusedColumn() const;
    double settledViewOffset(double afterScrollingTo) const;
    // Ties go to the lower index; none without columns.
    std::optional<int> columnIndexNearest(double toViewOffset) const;
    // The column nearest a horizontal display coordinate (a pointer), even in a gap.
    std::optional<int> columnIndex(double atHorizontalPosition, double viewOffset) const;

    // Every window's frame, column by column from the left, each column top to bottom. The
    // buffer forms replace the buffer's contents and keep its storage.
    void placements(double viewOffset, std::vector<WindowPlacement>& into) const;
    std::vector<WindowPlacement> placements(double viewOffset) const;
    // One bar per tabbed column, in column order.
    void tabBarPlacements(double viewOffset, std::vector<TabBarPlacement>& into) const;
    std::vector<TabBarPlacement> tabBarPlacements(double viewOffset) const;

private:
    enum class Overflow { right, left };
    bool isVisible(const ColumnExtent& extent, double viewOffset, Overflow overflow) const;
    // The strip's offset, or 0 when it is not finite.
    double currentViewOffset() const;
    double clampedToContent(double offset) const;
    double columnX(std::size_t index, double viewOffset) const;
    // The column whose centre is nearest to a strip coordinate; the lower index on ties.
    std::optional<int> nearestColumn(double target) const;
    // The columns that both the strip and the extents know (the same unless the strip was
    // changed under the geometry).
    std::size_t columnCount() const;

    const Strip* strip_;
    bool isComputable_ = false;
    double viewportWidth_ = 0;  // the working area's width; 0 when nothing can be computed
    // Origins and ends never decrease along the strip (no inner gap below minus a column's
    // width), so nearest-value searches can bisect.
    bool isOrdered_ = true;
};

}  // namespace ovra
