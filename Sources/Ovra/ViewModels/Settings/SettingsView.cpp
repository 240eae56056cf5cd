/*
 * Maps each settings pane to its fixed texts, symbol and colour, and keeps a browser-like history
 * of visited panes. `select`, `goBack` and `goForward` check their request and then share
 * `moveTo`, which sets the position and reports the change. The position must stay inside the
 * history, because `selection` indexes it without a check.
 */
#include "Ovra/ViewModels/Settings/SettingsView.hpp"

namespace ovra {

std::string SettingsView::rawValue(Pane pane) {
    switch (pane) {
    case Pane::general: return "general";
    case Pane::layout: return "layout";
    case Pane::appearance: return "appearance";
    case Pane::shortcuts: return "shortcuts";
    case Pane::displays: return "displays";
    case Pane::rules: return "rules";
    case Pane::modelContextServer: return "modelContextServer";
    case Pane::setup: return "setup";
    }
    // The enumerators all return above; this covers a value outside them.
    return "general";
}

std::optional<SettingsView::Pane> SettingsView::paneFromRawValue(std::string_view text) {
    // Inverts `rawValue` by searching, so the two can't drift apart. The match is exact and
    // case-sensitive, and a new pane is found only once it is also in `allPanes`.
    for (Pane pane : allPanes) {
        if (rawValue(pane) == text) return pane;
    }
    return std::nullopt;
}

std::string SettingsView::title(Pane pane) {
    switch (pane) {
    case Pane::general: return "General";
    case Pane::layout: return "Layout";
    case Pane::appearance: return "Appearance";
    case Pane::shortcuts: return "Shortcuts";
    case Pane::displays: return "Displays";
    case Pane::rules: return "Rules";
    case Pane::modelContextServer: return "MCP Server";
    case Pane::setup: return "Mac Setup";
    }
    return "";
}

std::string SettingsView::symbolName(Pane pane) {
    switch (pane) {
    case Pane::general: return "gearshape";
    case Pane::layout: return "rectangle.split.3x1";
    case Pane::appearance: return "paintbrush";
    case Pane::shortcuts: return "keyboard";
    case Pane::displays: return "display.2";
    case Pane::rules: return "list.bullet.rectangle";
    case Pane::modelContextServer: return "server.rack";
    case Pane::setup: return "checklist";
    }
    return "";
}

SettingsView::Tint SettingsView::tint(Pane pane) {
    switch (pane) {
    case Pane::general: return Tint::grey;
    case Pane::layout: return Tint::blue;
    case Pane::appearance: return Tint::indigo;
    case Pane::shortcuts: return Tint::grey;
    case Pane::displays: return Tint::blue;
    case Pane::rules: return Tint::orange;
    case Pane::modelContextServer: return Tint::purple;
    case Pane::setup: return Tint::green;
    }
    return Tint::grey;
}

// Several panes may share a tint, so changing a colour here recolours all of them.
std::uint32_t SettingsView::tintColor(Tint tint) {
    // The platform's standard system colours in their light form.
    switch (tint) {
    case Tint::grey: return 0x8E8E93;
    case Tint::blue: return 0x007AFF;
    case Tint::indigo: return 0x5856D6;
    case Tint::orange: return 0xFF9500;
    case Tint::purple: return 0xAF52DE;
    case Tint::green: return 0x34C759;
    }
    return 0x8E8E93;
}

SettingsView::SettingsView(std::vector<Pane> history) : history_(std::move(history)) {
    // Keeps at least one entry for `selection` to read. The position starts at 0, so with a longer
    // history the first pane is shown and the others are reached with Forward.
    if (history_.empty()) history_.push_back(Pane::general);
}

void SettingsView::select(std::optional<Pane> pane) {
    if (!pane || *pane == selection()) return;
    // With General, Layout, Rules at position 1, choosing Displays cuts the list to two entries
    // and gives General, Layout, Displays at position 2. Rules can no longer be reached with
    // Forward.
    history_.resize(position_ + 1);
    // The entry must exist before `moveTo` runs, since the callback may read `selection` at once.
    history_.push_back(*pane);
    moveTo(position_ + 1);
}

void SettingsView::goBack() {
    // The position is unsigned, so without this check going back from 0 would wrap to a huge
    // index.
    if (canGoBack()) moveTo(position_ - 1);
}

void SettingsView::goForward() {
    if (canGoForward()) moveTo(position_ + 1);
}

void SettingsView::moveTo(std::size_t position) {
    // Set before the callback, which can then read the new pane from `selection`.
    position_ = position;
    if (onPaneChange) onPaneChange();
}

}  // namespace ovra
