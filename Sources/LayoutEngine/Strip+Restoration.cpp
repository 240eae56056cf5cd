/*
 * Brings archived windows back into a strip, either all at once into a new strip or one at a time
 * into a live one, and records the widths that windows were measured at. Both ways of restoring
 * rely on the same keys: placements with equal column keys share a column, and the order of the
 * keys gives the order of the columns. Inserting one by one also needs the archived positions of
 * the windows already there, since the columns themselves do not hold their keys.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripGeometry.hpp"

namespace ovra {
namespace {

using ColumnKey = std::vector<std::int64_t>;

// A column's key is the archived key of its topmost window that has an archived position.
std::optional<ColumnKey> keyOf(const Column& column,
                               const std::map<WindowIdentifier, ArchivedPosition>& positions) {
    for (WindowIdentifier window : column.windows) {
        auto found = positions.find(window);
        if (found != positions.end()) return found->second.columnKey;
    }
    return std::nullopt;
}

}  // namespace

Strip Strip::restoring(const std::vector<ArchivedPlacement>& placements,
                       std::optional<WindowIdentifier> focusing) {
    // std::map orders the keys lexicographically, a proper prefix first.
    std::map<ColumnKey, std::vector<ArchivedPlacement>> groups;
    std::set<WindowIdentifier> seen;
    for (const ArchivedPlacement& placement : placements) {
        // A damaged archive may name a window twice; its first placement wins.
        if (!seen.insert(placement.window).second) continue;
        groups[placement.columnKey].push_back(placement);
    }

    Strip strip;
    for (auto& [key, group] : groups) {
        // Stable, so placements with the same window index keep their order in the archive.
        std::stable_sort(group.begin(), group.end(),
                         [](const ArchivedPlacement& a, const ArchivedPlacement& b) {
                             return a.windowIndex < b.windowIndex;
                         });
        std::vector<WindowIdentifier> windows;
        std::vector<double> shares;
        int active = -1;
        for (const ArchivedPlacement& placement : group) {
            // Counts places in the rebuilt column, not archived indices: if the windows archived
            // at 2 and 5 are left and the second was active, this gives 1. The first active mark
            // wins, and without one the top window becomes active.
            if (active < 0 && placement.isActiveInColumn) active = static_cast<int>(windows.size());
            windows.push_back(placement.window);
            shares.push_back(placement.heightShare);
        }
        // Width, full width and presentation belong to the column but are archived with each
        // window; the topmost window's values decide.
        const ArchivedPlacement& first = group.front();
        strip.columns.emplace_back(std::move(windows), std::move(shares), std::max(active, 0),
                                   first.width, first.isFullWidth, first.presentation);
    }
    if (focusing) strip.focus(*focusing);
    return strip;
}

void Strip::insertRestored(const ArchivedPlacement& placement,
                           const std::map<WindowIdentifier, ArchivedPosition>& positions,
                           Focusing focusing) {
    // A window never stands twice in a strip.
    if (contains(placement.window)) return;
    const ColumnKey& key = placement.columnKey;

    std::vector<std::optional<ColumnKey>> keys;
    keys.reserve(columns.size());
    for (const Column& column : columns) keys.push_back(keyOf(column, positions));

    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A column without a key compares unequal to any key, so it is passed over.
        if (keys[c] != key) continue;
        Column& column = columns[c];
        // Counts the windows archived above the new one. With windows archived at 0 and 2, one
        // archived at 1 gets place 1. Windows without an archived position are not counted.
        int place = 0;
        for (WindowIdentifier window : column.windows) {
            auto found = positions.find(window);
            if (found != positions.end() && found->second.windowIndex < placement.windowIndex) {
                ++place;
            }
        }
        column.insert(placement.window, place);
        // The share and the active mark address the window by its place, so it must have been
        // inserted first.
        column.setHeightShare(placement.heightShare, place);
        if (placement.isActiveInColumn) column.activate(place);
        if (focusing == Focusing::takesFocus) focus(placement.window);
        return;
    }

    // No column has this key, so a new one is needed. It goes directly before the first column
    // with a greater key, failing that directly after the last with a smaller key, and at the end
    // if no column has a key. For key 2 among columns keyed 1, none, 3 the index is 2; among 1,
    // none it is 1.
    int index = count();
    const auto greater = std::find_if(keys.begin(), keys.end(),
                                      [&](const auto& other) { return other && *other > key; });
    if (greater != keys.end()) {
        index = static_cast<int>(greater - keys.begin());
    } else {
        for (std::size_t c = keys.size(); c-- > 0;) {
            if (keys[c] && *keys[c] < key) {
                index = static_cast<int>(c) + 1;
                break;
            }
        }
    }
    insert(Column(placement.window, placement.width, placement.isFullWidth, placement.presentation),
           InsertionPosition::index(index), focusing);
}

// Answers true only when a recorded width was replaced. The layout is computed once up front, so
// widths adopted during the loop do not affect the comparisons for later columns.
bool Strip::adoptMeasuredWidths(const std::map<int, double>& measured,
                                const LayoutConfiguration& configuration,
                                const Rect& displayArea, double tolerance) {
    const StripGeometry layout = geometry(configuration, displayArea);
    if (!layout.isComputable()) return false;
    bool changed = false;
    for (const auto& [index, width] : measured) {
        // Entries for columns that do not exist are skipped, as are widths that are not finite,
        // which would break a strip invariant once recorded.
        if (index < 0 || index >= count() || !std::isfinite(width)) continue;
        const double computed = layout.extents[static_cast<std::size_t>(index)].width;
        if (!(std::abs(width - computed) > tolerance)) continue;
        Column& column = columns[static_cast<std::size_t>(index)];
        // A width the layout cannot give (wider than the viewport, below the minimum) stays
        // unlike the computed one at every measurement; once recorded, the same width give or
        // take the tolerance is no change.
        if (column.acceptedWidth && !(std::abs(width - *column.acceptedWidth) > tolerance)) {
            continue;
        }
        // With a tolerance of 1, a computed width of 400 and a measured 500, this records 500; a
        // later 500.4 differs from the record by only 0.4 and reports no change.
        column.acceptedWidth = width;
        changed = true;
    }
    return changed;
}

}  // namespace ovra
