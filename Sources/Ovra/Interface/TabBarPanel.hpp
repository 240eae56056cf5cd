#pragma once

#include <functional>
#include <optional>

#include "Ovra/Interface/OverlayPanel.hpp"
#include "Ovra/Interface/TabBarView.hpp"

namespace ovra {

// A clickable floating panel showing one tab bar on the part of the bar that lies on the
// display. The bar is laid out whole and shifted left by the part off the display, so the
// panel cuts it. Reused from pass to pass; only its bar changes.
class TabBarPanel {
public:
    static constexpr std::int64_t level = 3;

    explicit TabBarPanel(OverlayPanel::Services services);

    // Shows `bar`; a click on a tab calls `select` with the tab's window.
    void show(const TabBarPresentation& bar, std::function<void(WindowIdentifier)> select, double mainScreenHeight);
    void orderOut() { panel_.orderOut(); }

    OverlayPanel& panel() { return panel_; }
    const OverlayPanel& panel() const { return panel_; }
    const std::optional<TabBarView>& view() const { return view_; }
    // Where the whole bar lies in the panel's coordinates.
    Rect hostingFrame() const;
    std::optional<WindowIdentifier> hoveredTab() const { return hovered_; }

    void handleMouse(const platform::OwnWindowMouseEvent& event);

private:
    void redraw();

    OverlayPanel panel_;
    std::optional<TabBarView> view_;
    std::function<void(WindowIdentifier)> select_;
    std::optional<WindowIdentifier> hovered_;
    std::optional<WindowIdentifier> pressed_;
    // What the picture shows now, so a bar that only moved is not drawn again.
    struct Drawing {
        Size barSize;
        Size panelSize;
        double offset = 0;
        std::vector<TabPresentation> tabs;
        WindowIdentifier activeWindow;
        std::optional<WindowIdentifier> hovered;
        friend bool operator==(const Drawing&, const Drawing&) = default;
    };
    std::optional<Drawing> drawn_;
};

}  // namespace ovra
