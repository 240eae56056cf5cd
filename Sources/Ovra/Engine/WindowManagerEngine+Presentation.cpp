// What the overlays show after each frame pass: focus border, dimming, tab bars, minimap.
#include <algorithm>
#include <utility>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

void WindowManagerEngine::beginPresentation() {
    auto& presentation = frameBuffers_.presentation;
    presentation.focus.reset();
    presentation.dimmed.clear();
    presentation.tabBars.clear();
    // A request to reveal the minimap is consumed by exactly one pass.
    presentation.revealsMinimap = std::exchange(session->revealsMinimapOnNextLayout, false);
    frameBuffers_.hasMinimap = false;
    // The focused strip when there is one (even when it is not shown: then no minimap),
    // else the strip under the pointer.
    frameBuffers_.minimapKey = focusedStripKey();
    if (!frameBuffers_.minimapKey) frameBuffers_.minimapKey = stripKeyUnderPointer();
}

void WindowManagerEngine::presentWindowInView(const ManagedWindow& window, const Rect& presented,
                                              const Display& display) {
    auto& presentation = frameBuffers_.presentation;
    if (session->focus.focusedWindow == window.identifier) {
        presentation.focus = WindowOutline{window.windowNumber, presented};
        return;
    }
    presentation.dimmed.push_back({window.windowNumber, presented.intersection(display.frame).value_or(Rect())});
}

void WindowManagerEngine::presentTabBars(const Strip& strip, const StripGeometry& geometry, double offset,
                                         const Display& display) {
    auto& bars = frameBuffers_.tabBars;
    geometry.tabBarPlacements(offset, bars);
    for (const auto& bar : bars) {
        const auto visible = bar.frame.intersection(display.frame);
        if (!visible || visible->width() < 1.0) continue;
        const auto index = static_cast<std::size_t>(bar.columnIndex);
        if (index >= strip.columns.size()) continue;
        const Column& column = strip.columns[index];
        const auto active = column.activeWindow();
        if (!active) continue;
        TabBarPresentation presentation{bar.frame, *visible, {}, *active};
        presentation.tabs.reserve(column.windows.size());
        for (const auto window : column.windows) {
            const ManagedWindow* managed = windowRecord(window);
            presentation.tabs.push_back({window, managed ? managed->title : std::string()});
        }
        frameBuffers_.presentation.tabBars.push_back(std::move(presentation));
    }
}

void WindowManagerEngine::presentMinimap(const StripKey& key, const Strip& strip, const StripGeometry& geometry,
                                         double offset, const Display& display) {
    if (!frameBuffers_.minimapKey || !(*frameBuffers_.minimapKey == key)) return;
    // Rebuilt in place: the columns and tiles keep their storage from pass to pass.
    auto& minimap = frameBuffers_.minimap;
    minimap.key = key;
    minimap.displayFrame = display.visibleFrame;
    minimap.focusedColumnIndex = strip.focusedColumnIndex;
    minimap.viewOffset = offset;
    minimap.viewportWidth = geometry.viewportWidth();
    const auto& extents = geometry.extents;
    const std::size_t count = std::min(strip.columns.size(), extents.size());
    minimap.columns.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        const Column& column = strip.columns[index];
        MinimapColumn& entry = minimap.columns[index];
        entry.activeWindow = column.activeWindow().value_or(WindowIdentifier());
        entry.origin = extents[index].origin;
        entry.width = extents[index].width;
        const std::size_t tiles = std::min(column.windows.size(), column.heightShares.size());
        entry.tiles.resize(tiles);
        for (std::size_t tile = 0; tile < tiles; ++tile) {
            const ManagedWindow* managed = windowRecord(column.windows[tile]);
            entry.tiles[tile] = {managed ? std::optional(managed->processIdentifier) : std::nullopt,
                                 column.heightShares[tile]};
        }
    }
    frameBuffers_.hasMinimap = true;
}

void WindowManagerEngine::finishPresentation() {
    auto& presentation = frameBuffers_.presentation;
    if (!presentation.focus) {
        // A focused window outside every strip gets its border from the frame last read back;
        // a tiled one scrolled out of view gets none.
        if (const auto focused = session->focus.focusedWindow) {
            const ManagedWindow* window = windowRecord(*focused);
            if (window && !isTiled(*window) && window->reportedFrame) {
                presentation.focus = WindowOutline{window->windowNumber, *window->reportedFrame};
            }
        }
    }
    // The minimap's storage goes out with the presentation and comes back, so its columns
    // are not built from nothing in every pass.
    if (frameBuffers_.hasMinimap) presentation.minimap = std::move(frameBuffers_.minimap);
    overlays->present(presentation, preferences());
    if (presentation.minimap) {
        frameBuffers_.minimap = std::move(*presentation.minimap);
        presentation.minimap.reset();
    }
}

}  // namespace ovra
