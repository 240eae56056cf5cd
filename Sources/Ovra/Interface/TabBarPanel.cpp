/*
 * Shows a tab bar in a floating panel and turns mouse events into hovering and tab choice. show()
 * stores the bar and the callback, and handleMouse() updates the hovered and pressed tabs; both
 * end in redraw(), which makes a new picture only if something visible differs from the last one.
 */
#include "Ovra/Interface/TabBarPanel.hpp"

#include <algorithm>

namespace ovra {

TabBarPanel::TabBarPanel(OverlayPanel::Services services) : panel_(services, level, false) {
    panel_.setMouseHandler([this](const platform::OwnWindowMouseEvent& event) { handleMouse(event); });
}

Rect TabBarPanel::hostingFrame() const {
    if (!view_) return Rect::zero();
    const TabBarPresentation& bar = view_->bar();
    return Rect(bar.frame.minX() - bar.visibleFrame.minX(), 0, bar.frame.width(), bar.frame.height());
}

void TabBarPanel::show(const TabBarPresentation& bar, std::function<void(WindowIdentifier)> select,
                       double mainScreenHeight) {
    view_.emplace(bar);
    select_ = std::move(select);
    // The panel is reused, so a hovered tab may be missing from the new bar; its highlight goes
    // with it.
    if (hovered_ && std::none_of(bar.tabs.begin(), bar.tabs.end(),
                                 [&](const TabPresentation& tab) { return tab.window == *hovered_; })) {
        hovered_.reset();
    }
    panel_.placeInFront(bar.visibleFrame, mainScreenHeight);
    redraw();
}

void TabBarPanel::redraw() {
    if (!view_) return;
    const TabBarPresentation& bar = view_->bar();
    Drawing wanted{bar.frame.size, bar.visibleFrame.size, hostingFrame().minX(), bar.tabs, bar.activeWindow, hovered_};
    if (drawn_ && *drawn_ == wanted) return;
    panel_.setContent(view_->draw(view_->bar().visibleFrame.size, hostingFrame().minX(), hovered_));
    drawn_ = std::move(wanted);
}

void TabBarPanel::handleMouse(const platform::OwnWindowMouseEvent& event) {
    if (!view_) return;
    using Kind = platform::OwnWindowMouseEvent::Kind;
    // From panel to bar coordinates: with the bar starting at -50, a pointer at x = 10 is over the
    // bar's 60.
    const Point location{event.location.x - hostingFrame().minX(), event.location.y};
    const std::optional<WindowIdentifier> tab = view_->tab(location);
    switch (event.kind) {
        case Kind::entered:
        case Kind::moved:
        case Kind::dragged:
            hovered_ = tab;
            break;
        case Kind::exited:
            hovered_.reset();
            break;
        case Kind::down:
            pressed_ = tab;
            break;
        case Kind::up: {
            // A click is a press and a release on the same tab.
            const bool isClick = tab && pressed_ == tab;
            pressed_.reset();
            if (isClick && select_) {
                // Called through a copy because the callback may lead to show(), which replaces
                // select_ while it would still be running.
                auto select = select_;
                select(*tab);
            }
            break;
        }
    }
    redraw();
}

}  // namespace ovra
