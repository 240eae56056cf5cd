/*
 * Keeps three things in step while a column changes: the window list, the parallel list of height
 * shares and the active index. Edits that add, remove or swap windows apply the same change to
 * both lists, then adjust the index so that it follows the right window. Shares are rescaled in
 * proportion where possible, and equal shares are the fallback when the stored ones cannot be
 * used.
 */
#include "LayoutEngine/Column.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Foundation/Clamp.hpp"

namespace ovra {

Column::Column(WindowIdentifier window, ColumnWidth width, bool isFullWidth,
               ColumnPresentation presentation)
    : windows{window},
      heightShares{1.0},
      width(width),
      isFullWidth(isFullWidth),
      presentation(presentation) {}

Column::Column(std::vector<WindowIdentifier> windows, std::vector<double> heightShares,
               int activeWindowIndex, ColumnWidth width, bool isFullWidth,
               ColumnPresentation presentation)
    : windows(std::move(windows)),
      heightShares(std::move(heightShares)),
      width(width),
      isFullWidth(isFullWidth),
      presentation(presentation) {
    // Without windows the upper bound is -1; the outer max keeps the index from going negative.
    this->activeWindowIndex = std::max(0, raisedThenLowered(activeWindowIndex, 0, count() - 1));
    normalizeHeightShares();
}

std::optional<WindowIdentifier> Column::activeWindow() const {
    if (activeWindowIndex < 0 || activeWindowIndex >= count()) return std::nullopt;
    return windows[static_cast<std::size_t>(activeWindowIndex)];
}

bool Column::activate(int index) {
    if (index < 0 || index >= count()) return false;
    activeWindowIndex = index;
    return true;
}

void Column::insert(WindowIdentifier window, int index) {
    index = raisedThenLowered(index, 0, count());
    const double share = 1.0 / static_cast<double>(count() + 1);
    // Shrinking the others first makes room for the new share: 0.75 and 0.25 become 0.5 and about
    // 0.167, leaving a third for the new window.
    for (double& existing : heightShares) existing *= 1.0 - share;
    windows.insert(windows.begin() + index, window);
    heightShares.insert(heightShares.begin() + index, share);
    // The count has already grown, so `count() - 1` is the old count. In an empty column the test
    // fails and the index stays 0, which makes the new window active.
    if (activeWindowIndex >= index && activeWindowIndex < count() - 1) ++activeWindowIndex;
}

void Column::append(WindowIdentifier window) { insert(window, count()); }

void Column::remove(int index) {
    if (index < 0 || index >= count()) return;
    windows.erase(windows.begin() + index);
    if (static_cast<std::size_t>(index) < heightShares.size()) {
        heightShares.erase(heightShares.begin() + index);
    }
    normalizeHeightShares();
    // Removing a window above the active one shifts the index down with it. If the active window
    // itself goes, the one below moves into its place, or the one above when it was last.
    if (index < activeWindowIndex || activeWindowIndex >= count()) {
        activeWindowIndex = std::max(0, activeWindowIndex - 1);
    }
}

void Column::replace(WindowIdentifier window, WindowIdentifier replacement) {
    auto found = std::find(windows.begin(), windows.end(), window);
    if (found != windows.end()) *found = replacement;
}

bool Column::moveActiveWindow(int offset) {
    // In 64 bits, so that no offset can overflow.
    const std::int64_t target = static_cast<std::int64_t>(activeWindowIndex) + offset;
    if (target < 0 || target >= count()) return false;
    const auto from = static_cast<std::size_t>(activeWindowIndex);
    const auto to = static_cast<std::size_t>(target);
    std::swap(windows[from], windows[to]);
    // The share travels with its window, so both keep their heights after the swap.
    std::swap(heightShares[from], heightShares[to]);
    activeWindowIndex = static_cast<int>(target);
    return true;
}

void Column::setHeightShare(double share, int index) {
    const int n = count();
    if (n < 2 || index < 0 || static_cast<std::size_t>(index) >= heightShares.size()) return;
    if (!std::isfinite(share)) return;
    // From eleven windows on, ten minimum shares would not fit; each window may then get 1/n.
    const double lower = std::min(minimumHeightShare, 1.0 / n);
    // The most one window may take while each other could still have the lower bound: 0.9 for two
    // windows, 0.8 for three.
    const double upper = 1.0 - lower * (n - 1);
    const double newShare = raisedThenLowered(share, lower, upper);
    const auto at = static_cast<std::size_t>(index);
    const double oldShare = heightShares[at];
    const double remaining = 1.0 - newShare;
    // The others split what is left in their old proportions: with 0.5, 0.3 and 0.2, raising the
    // first to 0.6 gives 0.24 and 0.16. If the changed window held the whole height, there are no
    // proportions to keep and they split it equally.
    for (std::size_t j = 0; j < heightShares.size(); ++j) {
        if (j == at) continue;
        heightShares[j] = 1.0 - oldShare > 0 ? remaining * heightShares[j] / (1.0 - oldShare)
                                             : remaining / (n - 1);
    }
    heightShares[at] = newShare;
}

void Column::equalizeHeightShares() {
    heightShares.assign(windows.size(), 1.0 / static_cast<double>(windows.size()));
}

void Column::normalizeHeightShares() {
    double sum = 0;
    bool scalable = !heightShares.empty() && heightShares.size() == windows.size();
    for (double share : heightShares) {
        // Written as a negation so that NaN is caught too, which `share <= 0` would let through.
        if (!(share > 0)) scalable = false;
        sum += share;
    }
    if (scalable && sum > 0 && std::isfinite(sum)) {
        for (double& share : heightShares) share /= sum;
        // A share many orders of magnitude below the others can underflow to zero.
        if (std::all_of(heightShares.begin(), heightShares.end(),
                        [](double share) { return share > 0; })) {
            return;
        }
    }
    equalizeHeightShares();
}

}  // namespace ovra
