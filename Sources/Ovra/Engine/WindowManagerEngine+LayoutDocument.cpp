// The arrangement as a client reads it (the layout document) and the one-line description of a
// window that window search answers with. Both are built from the engine's state at the call
// and change nothing but, through the revision, what the last read counted.
#include <algorithm>
#include <cmath>
#include <map>

#include "Foundation/Utf8Validation.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// None when the process is no longer found or has no name. The text comes from another
// application, so invalid bytes are replaced.
std::optional<std::string> WindowManagerEngine::applicationName(const ManagedWindow& window) const {
    const auto application = runningApplication(window.processIdentifier);
    if (!application || !application->localizedName) return std::nullopt;
    return replacingInvalidUtf8(*application->localizedName);
}

// Fills in only what holds for a window in any state. Frame, height share and visibility depend on
// where the window is, so the callers add them.
LayoutDocument::Window WindowManagerEngine::windowReport(const ManagedWindow& window) const {
    LayoutDocument::Window report;
    report.id = window.identifier.rawValue;
    report.app = applicationName(window);
    // Titles come from other applications and may be any bytes.
    report.title = replacingInvalidUtf8(window.title);
    return report;
}

LayoutDocument WindowManagerEngine::layoutDocument(const std::optional<std::set<StripKey>>& strips,
                                                   bool includesFrames) {
    // Plain pointers to windows that the session owns, used only within this call. Background tabs
    // are left out, so a tab that is not shown is not listed as a window of its own.
    std::vector<const ManagedWindow*> loose;
    for (const auto& [identifier, window] : session->windows()) {
        if (!isTiled(*window) && !window->isBackgroundTab) loose.push_back(window.get());
    }

    LayoutDocument document;
    document.revision = currentLayoutRevision();
    document.isRunning = isRunning;
    if (session->focus.focusedWindow) document.focusedWindow = session->focus.focusedWindow->rawValue;
    for (const auto& connected : displays()) {
        if (auto report = displayReport(connected, strips, includesFrames)) document.displays.push_back(std::move(*report));
    }
    // A client that asked for certain strips gets no lists of untiled windows. They stay unset,
    // which differs from the empty lists that a full read gives when there are no such windows.
    if (strips) return document;

    document.floating.emplace();
    document.minimized.emplace();
    document.fullScreen.emplace();
    for (const ManagedWindow* window : loose) {
        auto report = windowReport(*window);
        // The order decides when several states apply: a minimized window is listed as minimized
        // even if it also has a full screen space. A window in none of the three states is not
        // listed.
        if (window->isMinimized) {
            document.minimized->push_back(std::move(report));
        } else if (window->fullScreenSpace) {
            document.fullScreen->push_back(std::move(report));
        } else if (isFloating(*window)) {
            if (includesFrames) {
                if (const auto frame = window->element.frame()) report.frame = LayoutDocument::Rectangle(*frame);
            }
            document.floating->push_back(std::move(report));
        }
    }
    return document;
}

std::optional<LayoutDocument::Display> WindowManagerEngine::displayReport(
    const Display& display, const std::optional<std::set<StripKey>>& selection, bool includesFrames) const {
    const SpaceOrder* order = spacesAndDisplays_.spaceOrder(display.uuid);
    // Without a known order no space has a position, and the sort below falls back to the space
    // numbers.
    auto position = [&](std::uint64_t space) -> std::optional<std::size_t> {
        if (!order) return std::nullopt;
        return order->position(space);
    };

    std::vector<StripKey> keys;
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (key.displayUUID != display.uuid || strip.isEmpty()) continue;
        if (selection && !selection->count(key)) continue;
        keys.push_back(key);
    }
    // A display without a chosen strip drops out of a selective read. A full read still reports
    // it, with no strips.
    if (selection && keys.empty()) return std::nullopt;
    // Spaces with a known position come first, in that order; the rest follow by number, and
    // workspaces order strips within a space. If space 40 is at position 1, space 12 at position 2
    // and space 7 has none, the result is 40, 12, 7.
    std::stable_sort(keys.begin(), keys.end(), [&](const StripKey& a, const StripKey& b) {
        const auto first = position(a.space);
        const auto second = position(b.space);
        if (first.has_value() != second.has_value()) return first.has_value();
        if (first && *first != *second) return *first < *second;
        if (a.space != b.space) return a.space < b.space;
        return a.workspace < b.workspace;
    });

    LayoutDocument::Display report;
    report.id = replacingInvalidUtf8(display.uuid);
    report.name = replacingInvalidUtf8(display.name);
    report.isManaged = !isDisplayDisabled(display.uuid);
    if (includesFrames) {
        report.frame = LayoutDocument::Rectangle(display.frame);
        report.visibleFrame = LayoutDocument::Rectangle(display.visibleFrame);
    }
    for (const auto& key : keys) {
        if (auto strip = stripReport(key, display, includesFrames)) report.strips.push_back(std::move(*strip));
    }
    return report;
}

std::optional<LayoutDocument::Strip> WindowManagerEngine::stripReport(const StripKey& key, const Display& display,
                                                                      bool includesFrames) const {
    const Strip* strip = session->strips.find(key);
    if (!strip) return std::nullopt;
    const bool isShown = isShownStrip(key);

    std::map<WindowIdentifier, WindowPlacement> placements;
    // Placements come from the stored offset, so frames are where windows come to rest, not where
    // an animation has them at this moment.
    const StripGeometry geometry(*strip, configuration(display), display.visibleFrame);
    for (const auto& placement : geometry.placements(strip->viewOffset)) placements.try_emplace(placement.window, placement);
    // A sliver within 2 points of the screen's side edges does not count as shown.
    const Rect onScreenArea = display.visibleFrame.insetBy(2, 0);

    LayoutDocument::Strip report;
    report.space = key.space;
    // Workspaces and columns count from 0 in the engine and from 1 for clients, so workspace 0 is
    // reported as 1.
    report.workspace = key.workspace + 1;
    report.isShown = isShown;
    if (!strip->isEmpty()) report.focusedColumn = strip->focusedColumnIndex + 1;
    for (const Column& column : strip->columns) {
        LayoutDocument::Column entry;
        entry.width = LayoutDocument::Width(column.width);
        // Present only when an accepted width is known, which may differ from the width that was
        // asked for.
        if (column.acceptedWidth) entry.actualWidth = roundedInteger(*column.acceptedWidth);
        entry.fullWidth = column.isFullWidth;
        entry.presentation = column.presentation == ColumnPresentation::tabbed ? "tabbed" : "stacked";
        // Windows and shares are parallel lists. The shorter one sets the limit, so neither is
        // read past its end.
        const std::size_t count = std::min(column.windows.size(), column.heightShares.size());
        for (std::size_t index = 0; index < count; ++index) {
            const auto window = managedWindow(column.windows[index]);
            if (!window) continue;
            auto windowEntry = windowReport(*window);
            // A window alone in its column has nobody to share the height with, so it gets no
            // share.
            if (column.windows.size() != 1) {
                const double share = column.heightShares[index];
                // Three decimals are enough for a reader: 0.33333 becomes 0.333. A share that is
                // not finite is reported as 0.
                windowEntry.heightShare = std::isfinite(share) ? std::round(share * 1000) / 1000 : 0;
            }
            const auto placement = placements.find(window->identifier);
            const bool placed = placement != placements.end();
            // All four conditions must hold. On a visible frame from 0 to 1440 the area runs from
            // 2 to 1438, so a window that starts at 1439 does not count, nor does a hidden tab in
            // a column that is fully visible.
            windowEntry.isOnScreen =
                isShown && placed && placement->second.isActiveInColumn && placement->second.frame.intersects(onScreenArea);
            // Given for hidden strips too, where it tells the place the window would have once the
            // strip is shown.
            if (includesFrames && placed) windowEntry.frame = LayoutDocument::Rectangle(placement->second.frame);
            entry.windows.push_back(std::move(windowEntry));
        }
        report.columns.push_back(std::move(entry));
    }
    return report;
}

// A window's strip is asked first, and the flags for tabs, minimizing, full screen and floating
// matter only if it has none. If none of them applies either, the state keeps its initial value.
WindowSummary WindowManagerEngine::windowSummary(const ManagedWindow& window) const {
    const auto key = session->strips.key(window.identifier);
    WindowSummary summary;
    summary.id = window.identifier.rawValue;
    summary.app = applicationName(window);
    summary.title = replacingInvalidUtf8(window.title);
    if (key) {
        if (isShownStrip(*key)) {
            summary.state = WindowSummary::State::tiled;
        } else if (isOnActiveSpace(*key)) {
            summary.state = WindowSummary::State::tiledInHiddenWorkspace;
        } else {
            summary.state = WindowSummary::State::tiledOnAnotherSpace;
        }
        // Left unset when the strip's display is not connected; space and workspace are still
        // given, since they come from the key.
        if (const auto shownOn = display(*key)) summary.display = replacingInvalidUtf8(shownOn->name);
        summary.space = key->space;
        summary.workspace = key->workspace + 1;
        if (const Strip* strip = session->strips.find(*key)) {
            if (const auto location = strip->location(window.identifier)) summary.column = location->columnIndex + 1;
        }
    } else if (window.isBackgroundTab) {
        summary.state = WindowSummary::State::backgroundTab;
    } else if (window.isMinimized) {
        summary.state = WindowSummary::State::minimized;
    } else if (window.fullScreenSpace) {
        summary.state = WindowSummary::State::fullScreen;
    } else if (isFloating(window)) {
        summary.state = WindowSummary::State::floating;
    }
    return summary;
}

}  // namespace ovra
