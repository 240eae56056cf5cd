/*
 * Lays a strip out along one horizontal axis and answers questions about it: which view offsets
 * show a column, which column is near a point and where windows and tab bars go on the display.
 * The constructor resolves each column to an origin and width once, and the other methods work
 * from those extents. Origins start at 0 in strip coordinates; subtracting the view offset and
 * adding the working area's left edge gives display coordinates. The strip is borrowed, so it must
 * outlive the geometry, and column edits call for a new one. Where the layout cannot be computed,
 * the queries return neutral answers and the placements stay empty.
 */
#include "LayoutEngine/StripGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/Clamp.hpp"

namespace ovra {
namespace {

// The first index in [first, last) at which `holds` is true, `holds` being false and then true
// along the range; `last` when it never holds.
template <typename Predicate>
std::size_t firstIndexWhere(std::size_t first, std::size_t last, Predicate holds) {
    // Everything before first is known to fail and everything from last on to hold, and the loop
    // narrows the gap until they meet. For four indices holding from 2 on, it tests 2, then 1, and
    // returns 2.
    while (first < last) {
        // Halving the difference avoids the overflow that adding both bounds could cause. The
        // middle is always below last, so each round shrinks the range.
        const std::size_t middle = first + (last - first) / 2;
        if (holds(middle)) {
            last = middle;
        } else {
            first = middle + 1;
        }
    }
    return first;
}

// The index in the non-empty range [first, last) whose value is nearest to the target; the
// earliest on equal distance. With `ordered` the values never decrease along the range, so the
// search bisects; otherwise it looks at every one.
template <typename Value>
std::size_t nearestIndex(std::size_t first, std::size_t last, double target, bool ordered,
                         Value value) {
    if (!ordered) {
        std::size_t best = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            // The strict comparison keeps the earlier index when two are equally near.
            if (std::abs(value(i) - target) < std::abs(value(best) - target)) best = i;
        }
        return best;
    }
    // The first value not below the target; the nearest is either this one or the one just before
    // it.
    const std::size_t above =
        firstIndexWhere(first, last, [&](std::size_t i) { return !(value(i) < target); });
    // No value lies below the target, so the first is the smallest and therefore the nearest.
    if (above == first) return first;
    // When every value is below the target, above equals last and must not be read. On a tie the
    // lower one wins: for 0, 100, 200 and target 150, above is 2, both distances are 50, and index
    // 1 is chosen.
    if (above < last && std::abs(value(above) - target) < std::abs(value(above - 1) - target)) {
        return above;
    }
    // Equal values before it are just as near: the earliest of them.
    const double nearest = value(above - 1);
    return firstIndexWhere(first, above - 1, [&](std::size_t i) { return !(value(i) < nearest); });
}

// Among the values that pass both tests, the one nearest to the target (the earliest on equal
// distance); none when no value passes. Along ordered values `fitsOnTheLeft` holds for a prefix
// and `fitsOnTheRight` for a suffix, so the values that pass are one run of indices.
template <typename Value, typename Left, typename Right>
std::optional<double> nearestPassing(std::size_t count, double target, bool ordered, Value value,
                                     Left fitsOnTheLeft, Right fitsOnTheRight) {
    if (!ordered) {
        std::optional<double> best;
        for (std::size_t i = 0; i < count; ++i) {
            const double candidate = value(i);
            if (!fitsOnTheLeft(candidate) || !fitsOnTheRight(candidate)) continue;
            if (!best || std::abs(candidate - target) < std::abs(*best - target)) best = candidate;
        }
        return best;
    }
    // The run starts where the right test begins to hold and ends where the left test stops
    // holding. When the two do not overlap, no value passes both.
    const std::size_t first =
        firstIndexWhere(0, count, [&](std::size_t i) { return fitsOnTheRight(value(i)); });
    const std::size_t last =
        firstIndexWhere(0, count, [&](std::size_t i) { return !fitsOnTheLeft(value(i)); });
    if (first >= last) return std::nullopt;
    return value(nearestIndex(first, last, target, true, value));
}

}  // namespace

// Resolves the widths and places the columns from left to right, each one gap after the end of the
// previous one.
StripGeometry::StripGeometry(const Strip& strip, LayoutConfiguration configuration,
                             const Rect& displayArea)
    : configuration(std::move(configuration)), strip_(&strip) {
    // The parameter was moved into the member of the same name, so the settings must be read
    // through this.
    const double gap = this->configuration.innerGap;
    const double outerGap = this->configuration.outerGap;
    workingArea = displayArea.insetBy(outerGap, outerGap);
    // The last condition keeps the divisor in proportion() positive even with a negative gap.
    isComputable_ = displayArea.isFinite() && workingArea.isFinite() && std::isfinite(gap) &&
                    std::isfinite(outerGap) && std::isfinite(this->configuration.tabBarHeight) &&
                    workingArea.width() > 0 && gap + workingArea.width() > 0;
    // Leaves finite coordinates for the methods that read the working area, even when nothing can
    // be laid out.
    if (!workingArea.isFinite()) workingArea = Rect::zero();
    if (!isComputable_) return;

    const double viewport = workingArea.width();
    extents.reserve(strip.columns.size());
    double origin = 0;
    for (const Column& column : strip.columns) {
        const double width = resolvedWidth(column, viewport, gap);
        const ColumnExtent extent{origin, width};
        if (!extents.empty()) {
            const ColumnExtent& previous = extents.back();
            // Bisecting needs origins, ends and centers that never decrease, and a large negative
            // gap can break that. A column 300 wide at 0 with a gap of -400 puts the next origin
            // at -100, and searches then have to look at every column.
            if (extent.origin < previous.origin || extent.end() < previous.end() ||
                extent.center() < previous.center()) {
                isOrdered_ = false;
            }
        }
        extents.push_back(extent);
        origin += width + gap;
    }
    // Gaps so large that the strip's length overflows cannot be laid out either.
    if (!std::isfinite(contentWidth())) {
        extents.clear();
        isComputable_ = false;
        return;
    }
    // Set last, so a layout given up on earlier keeps the member's default.
    viewportWidth_ = viewport;
}

// Precedence runs from the accepted width over full width to the column's own rule. The result
// lies between the minimum and the viewport, and the minimum itself is capped by the viewport so
// that the bounds cannot cross on a narrow display.
double StripGeometry::resolvedWidth(const Column& column, double viewportWidth, double gap) {
    const double minimum = std::min(viewportWidth, minimumColumnWidth);
    double width = 0;
    if (column.acceptedWidth) {
        width = *column.acceptedWidth;
    } else if (column.isFullWidth) {
        return viewportWidth;
    } else if (column.width.isProportion()) {
        // Adding the gap before scaling and taking it off afterwards makes proportions that sum to
        // 1 fill the viewport exactly. With a viewport of 1000 and a gap of 10, one half gives
        // 1010 * 0.5 - 10 = 495, and 495 + 10 + 495 = 1000.
        width = (viewportWidth + gap) * column.width.value - gap;
    } else {
        width = column.width.value;
    }
    // NaN cannot be ordered against the bounds, so it is replaced before clamping.
    if (std::isnan(width)) width = minimum;
    return raisedThenLowered(width, minimum, viewportWidth);
}

double StripGeometry::viewportWidth() const { return viewportWidth_; }

double StripGeometry::contentWidth() const { return extents.empty() ? 0 : extents.back().end(); }

// Zero when the content is narrower than the viewport, so clamped offsets then rest at the start.
double StripGeometry::maximumViewOffset() const {
    return std::max(0.0, contentWidth() - viewportWidth());
}

// The inverse of the proportion rule in resolvedWidth: with a viewport of 1000 and a gap of 10, a
// width of 495 gives 505 / 1010 = 0.5.
double StripGeometry::proportion(double forWidth) const {
    const double gap = configuration.innerGap;
    // Without a viewport any width fills it.
    if (!isComputable_ || !std::isfinite(forWidth)) return 1.0;
    return (forWidth + gap) / (gap + viewportWidth());
}

// Not clamped to the content, so the first column can be centered too: 495 wide in a viewport of
// 1000, its center of 247.5 gives an offset of -252.5.
double StripGeometry::centeredViewOffset(int forColumn) const {
    if (!isComputable_) return currentViewOffset();
    if (forColumn < 0 || static_cast<std::size_t>(forColumn) >= extents.size()) return 0;
    return extents[static_cast<std::size_t>(forColumn)].center() - viewportWidth() * 0.5;
}

// The viewport is the display less the outer gap on each side, so a column may reach into that gap
// and still be on the display. Only the side named by the overflow gets this allowance; the other
// side gets just the rounding tolerance.
bool StripGeometry::isVisible(const ColumnExtent& extent, double viewOffset,
                              Overflow overflow) const {
    const double viewport = viewportWidth();
    const double outerGap = configuration.outerGap;
    if (overflow == Overflow::right) {
        return extent.origin >= viewOffset - roundingTolerance &&
               extent.end() <= viewOffset + viewport + outerGap;
    }
    return extent.origin >= viewOffset - outerGap &&
           extent.end() <= viewOffset + viewport + roundingTolerance;
}

bool StripGeometry::isColumnFullyVisible(int index, double viewOffset) const {
    if (index < 0 || static_cast<std::size_t>(index) >= extents.size()) return false;
    if (!std::isfinite(viewOffset)) return false;
    return isVisible(extents[static_cast<std::size_t>(index)], viewOffset, Overflow::right);
}

// Read from the strip at each call rather than stored, with 0 in place of a value that is not
// finite.
double StripGeometry::currentViewOffset() const {
    return std::isfinite(strip_->viewOffset) ? strip_->viewOffset : 0;
}

double StripGeometry::clampedToContent(double offset) const {
    return raisedThenLowered(offset, 0.0, maximumViewOffset());
}

// Centering is decided first, and scroll alignment matters only when centering is never. An index
// without a column gives 0.
double StripGeometry::viewOffsetRevealingFocusedColumn() const {
    if (!isComputable_) return currentViewOffset();
    const int focused = strip_->focusedColumnIndex;
    if (focused < 0 || static_cast<std::size_t>(focused) >= extents.size()) return 0;
    const ColumnExtent& f = extents[static_cast<std::size_t>(focused)];
    const double viewport = viewportWidth();
    const double outerGap = configuration.outerGap;
    const double current = currentViewOffset();
    const bool fits = isVisible(f, current, Overflow::right);

    switch (configuration.centeringMode) {
        // Left unclamped, so the outermost columns are centered as well, with empty space beside
        // them. The onOverflow case clamps instead and moves only when the column does not fit
        // already.
        case CenteringMode::always: return f.center() - viewport * 0.5;
        case CenteringMode::onOverflow:
            return clampedToContent(fits ? current : f.center() - viewport * 0.5);
        case CenteringMode::never: break;
    }

    switch (configuration.scrollAlignment) {
        case ScrollAlignment::nearest: {
            if (fits) return clampedToContent(current);
            // Scrolls as little as needed: a column starting left of the view is aligned at its
            // left edge, one beyond the right at its right edge. With viewport 1000 and offset 0,
            // a column from 1010 to 1505 gives 505. A column that fills the viewport is aligned
            // left, so its start is shown.
            const bool alignLeft = f.origin < current || f.width >= viewport;
            return clampedToContent(alignLeft ? f.origin : f.end() - viewport);
        }
        case ScrollAlignment::leading: {
            // Offsets at a column's origin that show the focused column, overflowing right.
            const auto candidate = nearestPassing(
                extents.size(), current, isOrdered_,
                [&](std::size_t i) { return extents[i].origin; },
                [&](double offset) { return offset - roundingTolerance <= f.origin; },
                [&](double offset) { return f.end() <= offset + viewport + outerGap; });
            return candidate.value_or(f.origin);
        }
        case ScrollAlignment::trailing: {
            // Offsets at a column's end that show the focused column, overflowing left.
            const auto candidate = nearestPassing(
                extents.size(), current, isOrdered_,
                [&](std::size_t i) { return extents[i].end() - viewport; },
                [&](double offset) { return offset - outerGap <= f.origin; },
                [&](double offset) { return f.end() <= offset + viewport + roundingTolerance; });
            return candidate.value_or(f.end() - viewport);
        }
    }
    return 0;
}

// Picks a resting offset for the point a scroll reached, without regard to the focused column.
// Only CenteringMode::always centers here; onOverflow follows the scroll alignment just as never
// does.
double StripGeometry::settledViewOffset(double afterScrollingTo) const {
    if (!isComputable_ || !std::isfinite(afterScrollingTo)) return currentViewOffset();
    const double target = afterScrollingTo;
    const auto nearest = columnIndexNearest(target);
    // Also guards the searches below, which need at least one column.
    if (!nearest) return 0;
    const double viewport = viewportWidth();
    if (configuration.centeringMode == CenteringMode::always) {
        return extents[static_cast<std::size_t>(*nearest)].center() - viewport * 0.5;
    }
    const std::size_t count = extents.size();
    const auto origin = [&](std::size_t i) { return extents[i].origin; };
    const auto trailing = [&](std::size_t i) { return extents[i].end() - viewport; };
    switch (configuration.scrollAlignment) {
        case ScrollAlignment::leading:
            return origin(nearestIndex(0, count, target, isOrdered_, origin));
        case ScrollAlignment::trailing:
            return trailing(nearestIndex(0, count, target, isOrdered_, trailing));
        case ScrollAlignment::nearest: break;
    }
    // Every clamped origin, then every clamped end: an origin wins a tie.
    const auto clampedOrigin = [&](std::size_t i) { return clampedToContent(origin(i)); };
    const auto clampedEnd = [&](std::size_t i) { return clampedToContent(trailing(i)); };
    const double atOrigin = clampedOrigin(nearestIndex(0, count, target, isOrdered_, clampedOrigin));
    const double atEnd = clampedEnd(nearestIndex(0, count, target, isOrdered_, clampedEnd));
    return std::abs(atEnd - target) < std::abs(atOrigin - target) ? atEnd : atOrigin;
}

// Measures the distance to column centers, so a point in a gap or outside the content still finds
// a column.
std::optional<int> StripGeometry::nearestColumn(double target) const {
    if (extents.empty() || !std::isfinite(target)) return std::nullopt;
    return static_cast<int>(nearestIndex(0, extents.size(), target, isOrdered_,
                                         [&](std::size_t i) { return extents[i].center(); }));
}

// Uses the middle of the view. At offset 0 with a viewport of 1000 the point is 500; centers at
// 247.5 and 752.5 are equally far from it, and the earlier column wins.
std::optional<int> StripGeometry::columnIndexNearest(double toViewOffset) const {
    return nearestColumn(toViewOffset + viewportWidth() * 0.5);
}

std::optional<int> StripGeometry::columnIndex(double atHorizontalPosition,
                                              double viewOffset) const {
    // Reverses the mapping in columnX: with the working area starting at 10 and an offset of 505,
    // position 310 is 805 in the strip.
    return nearestColumn(viewOffset + (atHorizontalPosition - workingArea.minX()));
}

double StripGeometry::columnX(std::size_t index, double viewOffset) const {
    return workingArea.minX() + extents[index].origin - viewOffset;
}

// The extents date from construction while the strip is read live, so the smaller count keeps
// indices valid in both if their lengths differ.
std::size_t StripGeometry::columnCount() const {
    return std::min(extents.size(), strip_->columns.size());
}

// Replaces the contents of the caller's vector, which lets its storage be reused from one call to
// the next. Columns outside the view are placed too, with frames beyond the working area.
void StripGeometry::placements(double viewOffset, std::vector<WindowPlacement>& into) const {
    into.clear();
    if (!isComputable_ || !std::isfinite(viewOffset)) return;
    const std::size_t columns = columnCount();
    std::size_t windows = 0;
    // Counting first lets one reservation cover all the windows.
    for (std::size_t c = 0; c < columns; ++c) windows += strip_->columns[c].windows.size();
    into.reserve(windows);

    const double gap = configuration.innerGap;
    const double tabBarHeight = configuration.tabBarHeight;
    const double height = workingArea.height();
    const double top = workingArea.minY();
    const double minX = workingArea.minX();
    bool finite = true;
    for (std::size_t c = 0; c < columns; ++c) {
        const Column& column = strip_->columns[c];
        // Must agree with columnX, which places the tab bars, or the bars would not line up with
        // their windows.
        const double x = minX + extents[c].origin - viewOffset;
        const double width = extents[c].width;
        const int n = column.count();
        const int index = static_cast<int>(c);
        if (column.presentation == ColumnPresentation::tabbed) {
            // The windows of a tabbed column share one frame below the tab bar and a gap, and only
            // the active flag tells them apart. The height is kept at 1 or more when the bar and
            // gap use up the area.
            const Rect frame(x, top + gap + tabBarHeight, width,
                             std::max(height - gap - tabBarHeight, 1.0));
            finite = finite && frame.isFinite();
            for (int j = 0; j < n; ++j) {
                into.push_back({column.windows[static_cast<std::size_t>(j)], frame, index,
                                j == column.activeWindowIndex});
            }
            continue;
        }
        // Gaps lie between windows only, hence n - 1 of them. With height 1000, gap 10 and three
        // windows, 980 is shared out: shares of 0.5, 0.25 and 0.25 give 490, 245 and 245, which
        // with two gaps add up to 1000 again.
        const double usable = std::max(height - gap * (n - 1), 1.0);
        double y = top;
        for (int j = 0; j < n; ++j) {
            const auto at = static_cast<std::size_t>(j);
            // A window without a stored share gets an equal part, which avoids reading past the
            // end of the list.
            const double share =
                at < column.heightShares.size() ? column.heightShares[at] : 1.0 / n;
            const Rect frame(x, y, width, usable * share);
            finite = finite && frame.isFinite();
            into.push_back({column.windows[at], frame, index, j == column.activeWindowIndex});
            y += frame.size.height + gap;
        }
    }
    // Finite inputs can still overflow (gaps near the largest double); such a layout places
    // nothing rather than sending infinite frames.
    if (!finite) into.clear();
}

std::vector<WindowPlacement> StripGeometry::placements(double viewOffset) const {
    std::vector<WindowPlacement> result;
    placements(viewOffset, result);
    return result;
}

// Bars take the top of the working area, above the gap that placements() leaves before the windows
// of a tabbed column. Stacked columns are skipped, so the stored column index is what links a bar
// to its column.
void StripGeometry::tabBarPlacements(double viewOffset, std::vector<TabBarPlacement>& into) const {
    into.clear();
    if (!isComputable_ || !std::isfinite(viewOffset)) return;
    const double top = workingArea.minY();
    bool finite = true;
    for (std::size_t c = 0; c < columnCount(); ++c) {
        if (strip_->columns[c].presentation != ColumnPresentation::tabbed) continue;
        const Rect frame(columnX(c, viewOffset), top, extents[c].width,
                         configuration.tabBarHeight);
        finite = finite && frame.isFinite();
        into.push_back({static_cast<int>(c), frame});
    }
    // One frame that is not finite discards the whole list, in step with placements().
    if (!finite) into.clear();
}

std::vector<TabBarPlacement> StripGeometry::tabBarPlacements(double viewOffset) const {
    std::vector<TabBarPlacement> result;
    tabBarPlacements(viewOffset, result);
    return result;
}

}  // namespace ovra
