#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Ovra/Engine/OverlayCoordinating.hpp"
#include "Ovra/Interface/ApplicationIcons.hpp"
#include "Ovra/Interface/FocusBorder.hpp"
#include "Ovra/Interface/MinimapPanel.hpp"
#include "Ovra/Interface/OverlayPanel.hpp"
#include "Ovra/Interface/TabBarPanel.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// Owns the panels the engine draws over other applications' windows: the focus border, a
// pool of dimming panels, a pool of tab-bar panels and the minimap. The engine hands it one
// presentation per layout pass and asks it to hide everything when management stops. Main
// thread only; nothing is shown before the first pass.
class OverlayCoordinator final : public OverlayCoordinating {
public:
    // The platform services it draws with; they outlive it.
    struct Services {
        platform::OwnWindows& ownWindows;
        const platform::DisplayList& displays;
        const platform::Workspace& workspace;
        platform::RunLoop& runLoop;
        std::shared_ptr<platform::LogSink> log;
    };

    explicit OverlayCoordinator(Services services);
    ~OverlayCoordinator() override;

    void present(const OverlayPresentation& presentation, const Preferences& preferences) override;
    void hideAll() override;

    // The minimap's callbacks stay with the minimap, which this coordinator owns.
    MinimapPanel& minimap() { return *minimap_; }

    // The panels, for tests and the picture of the desktop; whether one shows is its own
    // visibility.
    const OverlayPanel& borderPanel() const { return borderPanel_; }
    // The border last drawn into the border panel.
    const std::optional<FocusBorder>& border() const { return border_; }
    const std::vector<std::unique_ptr<OverlayPanel>>& dimmingPanels() const { return dimmingPanels_; }
    const std::vector<std::unique_ptr<TabBarPanel>>& tabBarPanels() const { return tabBarPanels_; }

private:
    // `mainScreenHeight` is looked up once a pass, not once a panel.
    void presentBorder(const std::optional<WindowOutline>& outline, const Preferences& preferences,
                       double mainScreenHeight);
    void presentDimming(const std::vector<WindowOutline>& outlines, double opacity, double mainScreenHeight);
    // Dimming needs translucency; without it the log says once that dimming is off.
    bool canDim(const Preferences& preferences);
    void presentTabBars(const std::vector<TabBarPresentation>& bars, double mainScreenHeight);

    OverlayPanel::Services panelServices() const { return {services_.ownWindows, services_.displays}; }

    Services services_;
    ApplicationIcons icons_;
    OverlayPanel borderPanel_;
    std::optional<FocusBorder> border_;
    std::vector<std::unique_ptr<OverlayPanel>> dimmingPanels_;
    std::vector<double> dimmingOpacities_;
    std::vector<std::unique_ptr<TabBarPanel>> tabBarPanels_;
    std::unique_ptr<MinimapPanel> minimap_;
    // The last pass, shown again when translucency comes or goes between passes.
    std::optional<std::pair<OverlayPresentation, Preferences>> lastPass_;
    bool reportedDimmingOff_ = false;
    platform::LifetimeToken<OverlayCoordinator> lifetime_{*this};
};

}  // namespace ovra
