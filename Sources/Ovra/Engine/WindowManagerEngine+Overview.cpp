// The overview command: every strip of one display, and every full-screen Space on it, as rows
// of tiles for the overview to show. A new presentation is built at every showing.
#include <algorithm>
#include <limits>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// Hides the overview when it is visible, otherwise builds and shows it. Showing needs a current
// strip and a display for it; without either, or when no row comes out, the call does nothing.
// Keys are collected first, then sorted, and only then turned into rows.
void WindowManagerEngine::toggleOverview() {
    if (overview->isVisible()) {
        overview->hide();
        return;
    }
    const auto current = currentStripKey();
    if (!current) return;
    const auto shownOn = display(*current);
    if (!shownOn) return;

    // A display with no recorded order gets an empty one, in which no Space has a position.
    const SpaceOrder* foundOrder = spacesAndDisplays_.spaceOrder(shownOn->uuid);
    const SpaceOrder order = foundOrder ? *foundOrder : SpaceOrder();

    std::vector<std::shared_ptr<ManagedWindow>> fullScreen;
    for (const auto& [identifier, window] : session->windows()) {
        if (window->fullScreenSpace && window->fullScreenSpace->displayUUID == shownOn->uuid) {
            fullScreen.push_back(window);
        }
    }

    // Each key is kept once, so two full-screen windows on the same Space lead to one row that
    // holds both.
    std::vector<StripKey> keys;
    auto add = [&](const StripKey& key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (key.displayUUID == shownOn->uuid && !strip.isEmpty()) add(key);
    }
    for (const auto& window : fullScreen) add(*window->fullScreenSpace);

    // A Space without a recorded position takes the largest value and so sorts last: positions 2,
    // none and 0 come out as 0, 2, none. Equal positions are ordered by workspace, and the stable
    // sort keeps the order of collection for keys that tie on both.
    constexpr std::size_t missing = std::numeric_limits<std::size_t>::max();
    auto position = [&](const StripKey& key) { return order.position(key.space).value_or(missing); };
    std::stable_sort(keys.begin(), keys.end(), [&](const StripKey& a, const StripKey& b) {
        const std::size_t pa = position(a);
        const std::size_t pb = position(b);
        if (pa != pb) return pa < pb;
        return a.workspace < b.workspace;
    });

    std::vector<OverviewRow> rows;
    for (const auto& key : keys) {
        // A key with a non-empty strip is shown as that strip; the full-screen row is tried only
        // when this returns nothing.
        if (auto row = overviewRow(key, *shownOn, key == *current)) {
            rows.push_back(std::move(*row));
            continue;
        }
        std::vector<std::shared_ptr<ManagedWindow>> windows;
        for (const auto& window : fullScreen) {
            if (*window->fullScreenSpace == key) windows.push_back(window);
        }
        if (auto row = fullScreenRow(key, windows, *shownOn)) rows.push_back(std::move(*row));
    }
    if (rows.empty()) return;
    overview->show({shownOn->frame, configuration(*shownOn).innerGap, std::move(rows)});
}

// Takes the strip's placements at its shown scroll offset and converts them to coordinates of the
// strip itself, so tile positions in the row do not depend on scrolling. Returns nothing for an
// unknown or empty strip.
std::optional<OverviewRow> WindowManagerEngine::overviewRow(const StripKey& key, const Display& on,
                                                            bool isCurrent) const {
    const Strip* strip = session->strips.find(key);
    if (!strip || strip->isEmpty()) return std::nullopt;
    const StripGeometry geometry(*strip, configuration(on), on.visibleFrame);
    const double offset = shownViewOffset(key, *strip);
    const Rect& area = geometry.workingArea;

    OverviewRow row{key, {}, Size{geometry.contentWidth(), area.height()}};
    for (const auto& placement : geometry.placements(offset)) {
        if (!placement.isActiveInColumn) continue;
        const auto window = managedWindow(placement.window);
        if (!window) continue;
        OverviewTile tile;
        tile.window = placement.window;
        tile.key = key;
        tile.columnIndex = placement.columnIndex;
        tile.windowNumber = window->windowNumber;
        tile.processIdentifier = window->processIdentifier;
        tile.title = window->title;
        tile.isFocused = session->focus.focusedWindow == placement.window;
        // Only tiles of the current strip are given their frame on the display; the others keep
        // the default.
        if (isCurrent) tile.displayFrame = placement.frame;
        // Takes back the scrolling and the working area's origin: with an offset of 300 and an
        // area starting at x 10, a frame at x 210 lands at x 500 in the row.
        tile.stripFrame = placement.frame.offsetBy(offset - area.minX(), -area.minY());
        row.tiles.push_back(std::move(tile));
    }
    return row;
}

std::optional<OverviewRow> WindowManagerEngine::fullScreenRow(const StripKey& key,
                                                              const std::vector<std::shared_ptr<ManagedWindow>>& of,
                                                              const Display& on) const {
    if (of.empty()) return std::nullopt;
    const double width = on.frame.width();
    const double height = on.frame.height();
    const double gap = configuration(on).innerGap;
    const double step = width + gap;

    // The gap stands between neighbours but not after the last window: three windows 1000 wide
    // with a gap of 10 start at 0, 1010 and 2020, and the row is 3020 wide.
    OverviewRow row{key, {}, Size{step * static_cast<double>(of.size()) - gap, height}};
    int index = 0;
    for (const auto& window : of) {
        OverviewTile tile;
        tile.window = window->identifier;
        tile.key = key;
        tile.columnIndex = index;
        tile.windowNumber = window->windowNumber;
        tile.processIdentifier = window->processIdentifier;
        tile.title = window->title;
        tile.isFocused = session->focus.focusedWindow == window->identifier;
        tile.stripFrame = Rect(index * step, 0, width, height);
        row.tiles.push_back(std::move(tile));
        ++index;
    }
    return row;
}

}  // namespace ovra
