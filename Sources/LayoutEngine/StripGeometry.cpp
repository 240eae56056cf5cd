#include "LayoutEngine/StripGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Foundation/Clamp.hpp"

namespace ovra {
namespace {

// The candidate nearest to the target; the earlier one on equal distance.
double nearestCandidate(const std::vector<double>& candidates, double target) {
    double best = candidates.front();
    for (double candidate : candidates) {
        if (std::abs(candidate - target) < std::abs(best - target)) best = candidate;
    }
    return best;
}

// The column whose centre is nearest to a strip coordinate; the lower index on ties.
std::optional<int> nearestColumn(const std::vector<ColumnExtent>& extents, double target) {
    if (extents.empty() || !std::isfinite(target)) return std::nullopt;
    std::size_t best = 0;
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (std::abs(extents[i].center() - target) < std::abs(extents[best].center() - target)) {
            best = i;
        }
    }
    return static_cast<int>(best);
}

}  // namespace

StripGeometry::StripGeometry(Strip strip, LayoutConfiguration configuration,
                             const Rect& displayArea)
    : strip(std::move(strip)), configuration(std::move(configuration)) {
    const double gap = this->configuration.innerGap;
    const double outerGap = this->configuration.outerGap;
    workingArea = displayArea.insetBy(outerGap, outerGap);
    isComputable_ = displayArea.isFinite() && workingArea.isFinite() && std::isfinite(gap) &&
                    std::isfinite(outerGap) && std::isfinite(this->configuration.tabBarHeight) &&
                    workingArea.width() > 0 && gap + workingArea.width() > 0;
    if (!workingArea.isFinite()) workingArea = Rect::zero();
    if (!isComputable_) return;

    const double viewport = workingArea.width();
    extents.reserve(this->strip.columns.size());
    double origin = 0;
    for (const Column& column : this->strip.columns) {
        const double width = resolvedWidth(column, viewport, gap);
        extents.push_back({origin, width});
        origin += width + gap;
    }
    // Gaps so large that the strip's length overflows cannot be laid out either.
    if (!std::isfinite(contentWidth())) {
        extents.clear();
        isComputable_ = false;
    }
}

double StripGeometry::resolvedWidth(const Column& column, double viewportWidth, double gap) {
    const double minimum = std::min(viewportWidth, minimumColumnWidth);
    double width = 0;
    if (column.acceptedWidth) {
        width = *column.acceptedWidth;
    } else if (column.isFullWidth) {
        return viewportWidth;
    } else if (column.width.isProportion()) {
        width = (viewportWidth + gap) * column.width.value - gap;
    } else {
        width = column.width.value;
    }
    if (std::isnan(width)) width = minimum;
    return raisedThenLowered(width, minimum, viewportWidth);
}

double StripGeometry::viewportWidth() const { return isComputable_ ? workingArea.width() : 0; }

double StripGeometry::contentWidth() const { return extents.empty() ? 0 : extents.back().end(); }

double StripGeometry::maximumViewOffset() const {
    return std::max(0.0, contentWidth() - viewportWidth());
}

double StripGeometry::proportion(double forWidth) const {
    const double gap = configuration.innerGap;
    // Without a viewport any width fills it.
    if (!isComputable_ || !std::isfinite(forWidth)) return 1.0;
    return (forWidth + gap) / (gap + viewportWidth());
}

double StripGeometry::centeredViewOffset(int forColumn) const {
    if (!isComputable_) return currentViewOffset();
    if (forColumn < 0 || static_cast<std::size_t>(forColumn) >= extents.size()) return 0;
    return extents[static_cast<std::size_t>(forColumn)].center() - viewportWidth() * 0.5;
}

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

double StripGeometry::currentViewOffset() const {
    return std::isfinite(strip.viewOffset) ? strip.viewOffset : 0;
}

double StripGeometry::clampedToContent(double offset) const {
    return raisedThenLowered(offset, 0.0, maximumViewOffset());
}

double StripGeometry::viewOffsetRevealingFocusedColumn() const {
    if (!isComputable_) return currentViewOffset();
    const int focused = strip.focusedColumnIndex;
    if (focused < 0 || static_cast<std::size_t>(focused) >= extents.size()) return 0;
    const ColumnExtent& f = extents[static_cast<std::size_t>(focused)];
    const double viewport = viewportWidth();
    const double outerGap = configuration.outerGap;
    const double current = currentViewOffset();
    const bool fits = isVisible(f, current, Overflow::right);

    switch (configuration.centeringMode) {
        case CenteringMode::always: return f.center() - viewport * 0.5;
        case CenteringMode::onOverflow:
            return clampedToContent(fits ? current : f.center() - viewport * 0.5);
        case CenteringMode::never: break;
    }

    switch (configuration.scrollAlignment) {
        case ScrollAlignment::nearest: {
            if (fits) return clampedToContent(current);
            const bool alignLeft = f.origin < current || f.width >= viewport;
            return clampedToContent(alignLeft ? f.origin : f.end() - viewport);
        }
        case ScrollAlignment::leading: {
            std::vector<double> candidates;
            for (const ColumnExtent& extent : extents) {
                const double candidate = extent.origin;
                if (candidate - roundingTolerance <= f.origin &&
                    f.end() <= candidate + viewport + outerGap) {
                    candidates.push_back(candidate);
                }
            }
            return candidates.empty() ? f.origin : nearestCandidate(candidates, current);
        }
        case ScrollAlignment::trailing: {
            std::vector<double> candidates;
            for (const ColumnExtent& extent : extents) {
                const double candidate = extent.end() - viewport;
                if (candidate - outerGap <= f.origin &&
                    f.end() <= candidate + viewport + roundingTolerance) {
                    candidates.push_back(candidate);
                }
            }
            return candidates.empty() ? f.end() - viewport : nearestCandidate(candidates, current);
        }
    }
    return 0;
}

double StripGeometry::settledViewOffset(double afterScrollingTo) const {
    if (!isComputable_ || !std::isfinite(afterScrollingTo)) return currentViewOffset();
    const auto nearest = columnIndexNearest(afterScrollingTo);
    if (!nearest) return 0;
    const double viewport = viewportWidth();
    if (configuration.centeringMode == CenteringMode::always) {
        return extents[static_cast<std::size_t>(*nearest)].center() - viewport * 0.5;
    }
    std::vector<double> candidates;
    candidates.reserve(extents.size() * 2);
    switch (configuration.scrollAlignment) {
        case ScrollAlignment::leading:
            for (const ColumnExtent& extent : extents) candidates.push_back(extent.origin);
            break;
        case ScrollAlignment::trailing:
            for (const ColumnExtent& extent : extents) candidates.push_back(extent.end() - viewport);
            break;
        case ScrollAlignment::nearest:
            for (const ColumnExtent& extent : extents) {
                candidates.push_back(clampedToContent(extent.origin));
            }
            for (const ColumnExtent& extent : extents) {
                candidates.push_back(clampedToContent(extent.end() - viewport));
            }
            break;
    }
    return nearestCandidate(candidates, afterScrollingTo);
}

std::optional<int> StripGeometry::columnIndexNearest(double toViewOffset) const {
    return nearestColumn(extents, toViewOffset + viewportWidth() * 0.5);
}

std::optional<int> StripGeometry::columnIndex(double atHorizontalPosition,
                                              double viewOffset) const {
    return nearestColumn(extents, viewOffset + (atHorizontalPosition - workingArea.minX()));
}

double StripGeometry::columnX(int index, double viewOffset) const {
    return workingArea.minX() + extents[static_cast<std::size_t>(index)].origin - viewOffset;
}

std::vector<WindowPlacement> StripGeometry::placements(double viewOffset) const {
    std::vector<WindowPlacement> result;
    if (!isComputable_ || !std::isfinite(viewOffset)) return result;
    const double gap = configuration.innerGap;
    const double height = workingArea.height();
    const double top = workingArea.minY();
    for (std::size_t c = 0; c < extents.size(); ++c) {
        const Column& column = strip.columns[c];
        const double x = columnX(static_cast<int>(c), viewOffset);
        const double width = extents[c].width;
        const int n = column.count();
        if (column.presentation == ColumnPresentation::tabbed) {
            const double windowTop = top + gap + configuration.tabBarHeight;
            const double windowHeight = std::max(height - gap - configuration.tabBarHeight, 1.0);
            for (int j = 0; j < n; ++j) {
                result.push_back({column.windows[static_cast<std::size_t>(j)],
                                  Rect(x, windowTop, width, windowHeight), static_cast<int>(c),
                                  j == column.activeWindowIndex});
            }
            continue;
        }
        const double usable = std::max(height - gap * (n - 1), 1.0);
        double y = top;
        for (int j = 0; j < n; ++j) {
            const auto at = static_cast<std::size_t>(j);
            const double share =
                at < column.heightShares.size() ? column.heightShares[at] : 1.0 / n;
            const double windowHeight = usable * share;
            result.push_back({column.windows[at], Rect(x, y, width, windowHeight),
                              static_cast<int>(c), j == column.activeWindowIndex});
            y += windowHeight + gap;
        }
    }
    // Finite inputs can still overflow (gaps near the largest double); such a layout places
    // nothing rather than sending infinite frames.
    for (const WindowPlacement& placement : result) {
        if (!placement.frame.isFinite()) return {};
    }
    return result;
}

std::vector<TabBarPlacement> StripGeometry::tabBarPlacements(double viewOffset) const {
    std::vector<TabBarPlacement> result;
    if (!isComputable_ || !std::isfinite(viewOffset)) return result;
    for (std::size_t c = 0; c < extents.size(); ++c) {
        if (strip.columns[c].presentation != ColumnPresentation::tabbed) continue;
        result.push_back({static_cast<int>(c),
                          Rect(columnX(static_cast<int>(c), viewOffset), workingArea.minY(),
                               extents[c].width, configuration.tabBarHeight)});
    }
    for (const TabBarPlacement& placement : result) {
        if (!placement.frame.isFinite()) return {};
    }
    return result;
}

}  // namespace ovra
