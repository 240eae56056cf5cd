/*
 * Brings the focus border, dimming veils, tab bars and minimap in line with the presentation of
 * one layout pass. present() looks up the main screen's height, remembers the pass and updates the
 * overlays in turn; the pools of dimming and tab-bar panels grow or shrink to match the lists they
 * receive. Pictures of the border and the veils are redrawn only when their look changes, while
 * positions are set on each pass. The remembered pass is replayed when translucency changes, and
 * hideAll() forgets it.
 */
#include "Ovra/Interface/OverlayCoordinator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

namespace {

// Black at the given alpha, premultiplied; the panel's frame stretches it.
std::shared_ptr<const platform::PixelImage> veil(double opacity) {
    // An opacity that is not finite becomes fully transparent. The value goes in the top byte and
    // the colour bytes stay zero: 0.4 gives 102, or 0x66000000.
    const double alpha = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    const auto value = static_cast<std::uint32_t>(std::lround(alpha * 255));
    return std::make_shared<platform::PixelImage>(4, 4, value << 24);
}

}  // namespace

OverlayCoordinator::OverlayCoordinator(Services services)
    : services_(services),
      icons_(services.workspace),
      borderPanel_(panelServices(), platform::WindowLayer::normal, true) {
    // The icon source captures this object directly. That holds because the minimap is declared
    // after the icon cache and is therefore destroyed before it.
    minimap_ = std::make_unique<MinimapPanel>(panelServices(), services_.runLoop,
                                              [this](std::int32_t process) { return icons_.icon(process); });
    minimap_->onColumnSelection = lifetime_.guard([](OverlayCoordinator& self, WindowIdentifier window) {
        if (self.onMinimapColumnSelection) self.onMinimapColumnSelection(window);
    });
    minimap_->onColumnMove = lifetime_.guard([](OverlayCoordinator& self, WindowIdentifier window, int index) {
        if (self.onMinimapColumnMove) self.onMinimapColumnMove(window, index);
    });
    services_.ownWindows.setOnTranslucencyChange(lifetime_.guard([](OverlayCoordinator& self) {
        // Before the first pass and after hideAll() there is nothing to replay, so a translucency
        // change brings no panel up.
        if (!self.lastPass_) return;
        // A copy, since present() replaces the stored pass while still reading from its arguments.
        auto pass = *self.lastPass_;
        // Shown again as it was, without revealing the minimap anew.
        pass.first.revealsMinimap = false;
        self.present(pass.first, pass.second);
    }));
}

// The window service outlives this object, so its handler is taken off here.
OverlayCoordinator::~OverlayCoordinator() { services_.ownWindows.setOnTranslucencyChange({}); }

void OverlayCoordinator::present(const OverlayPresentation& presentation, const Preferences& preferences) {
    const double mainScreenHeight = CoordinateSpace::mainScreenHeight(services_.displays);
    lastPass_.emplace(presentation, preferences);
    // Without dimming the panels go; the outlines are not copied on every pass to say so.
    static const std::vector<WindowOutline> noOutlines;
    presentBorder(presentation.focus, preferences, mainScreenHeight);
    presentDimming(canDim(preferences) ? presentation.dimmed : noOutlines, preferences.dimmingOpacity,
                   mainScreenHeight);
    presentTabBars(presentation.tabBars, mainScreenHeight);
    if (preferences.minimapEnabled && presentation.minimap) {
        minimap_->present(*presentation.minimap, presentation.revealsMinimap, mainScreenHeight);
    }
}

bool OverlayCoordinator::canDim(const Preferences& preferences) {
    if (!preferences.dimmingEnabled) return false;
    if (services_.ownWindows.showsTranslucency()) return true;
    // An opaque veil would hide the windows it should only darken.
    if (!reportedDimmingOff_) {
        // The flag is not reset when translucency returns, so later losses add no further log
        // lines.
        reportedDimmingOff_ = true;
        services_.log->append("Dimming is off: no compositing manager runs to show translucent windows");
    }
    return false;
}

void OverlayCoordinator::presentBorder(const std::optional<WindowOutline>& outline, const Preferences& preferences,
                                       double mainScreenHeight) {
    std::optional<FocusBorder> border;
    if (preferences.focusBorderEnabled && outline) {
        border = FocusBorder::around(outline->frame, preferences.focusBorderWidth, preferences.focusBorderColor);
    }
    if (!border) {
        // The anchor is kept; the next placement re-orders the panel because it is hidden.
        borderPanel_.orderOut();
        return;
    }
    borderPanel_.place(border->panelFrame, outline->windowNumber, mainScreenHeight);
    // A border that only moved keeps its picture.
    const bool sameStroke = border_ && border_->panelFrame.size == border->panelFrame.size &&
                            border_->path == border->path && border_->cornerRadius == border->cornerRadius &&
                            border_->lineWidth == border->lineWidth && border_->color == border->color;
    if (!sameStroke) borderPanel_.setContent(border->draw());
    // Hiding the panel leaves this value in place, so a border that comes back with the same size
    // and stroke needs no new picture.
    border_ = border;
}

void OverlayCoordinator::presentDimming(const std::vector<WindowOutline>& outlines, double opacity,
                                        double mainScreenHeight) {
    while (dimmingPanels_.size() < outlines.size()) {
        dimmingPanels_.push_back(std::make_unique<OverlayPanel>(panelServices(), platform::WindowLayer::normal, true));
        // A marker outside the 0 to 1 range, so the loop below sees a difference and gives the new
        // panel its first veil. Both vectors must grow and shrink together, because they share an
        // index.
        dimmingOpacities_.push_back(-1);
    }
    while (dimmingPanels_.size() > outlines.size()) {
        dimmingPanels_.back()->orderOut();
        dimmingPanels_.pop_back();
        dimmingOpacities_.pop_back();
    }
    for (std::size_t index = 0; index < outlines.size(); ++index) {
        OverlayPanel& panel = *dimmingPanels_[index];
        // Set on every pass, so a changed setting applies at once.
        if (dimmingOpacities_[index] != opacity) {
            panel.setContent(veil(opacity));
            dimmingOpacities_[index] = opacity;
        }
        panel.place(outlines[index].frame, outlines[index].windowNumber, mainScreenHeight);
    }
}

void OverlayCoordinator::presentTabBars(const std::vector<TabBarPresentation>& bars, double mainScreenHeight) {
    while (tabBarPanels_.size() < bars.size()) tabBarPanels_.push_back(std::make_unique<TabBarPanel>(panelServices()));
    // Panels are matched to bars by position, not by identity: going from three bars to one drops
    // the last two panels, and the first shows whatever bar is now first.
    while (tabBarPanels_.size() > bars.size()) {
        tabBarPanels_.back()->orderOut();
        tabBarPanels_.pop_back();
    }
    auto select = lifetime_.guard([](OverlayCoordinator& self, WindowIdentifier window) {
        if (!self.onTabSelection) return;
        // A copy, so the callback stays alive while it runs even if it replaces onTabSelection.
        auto callback = self.onTabSelection;
        callback(window);
    });
    for (std::size_t index = 0; index < bars.size(); ++index) {
        tabBarPanels_[index]->show(bars[index], select, mainScreenHeight);
    }
}

void OverlayCoordinator::hideAll() {
    // Forgotten so that a translucency change cannot bring the overlays back after management
    // stops. The panels stay in their pools, and the next pass places them again.
    lastPass_.reset();
    borderPanel_.orderOut();
    for (auto& panel : dimmingPanels_) panel->orderOut();
    for (auto& panel : tabBarPanels_) panel->orderOut();
    minimap_->hide();
}

}  // namespace ovra
