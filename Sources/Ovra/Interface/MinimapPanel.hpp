#pragma once

#include <functional>
#include <memory>

#include "Ovra/ViewModels/AnimatedValue.hpp"
#include "Ovra/Interface/MinimapView.hpp"
#include "Ovra/Interface/OverlayPanel.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

// The minimap's floating panel near the bottom of the display: revealed after the strip
// moves, it fades away 0.9 s later unless the pointer rests on it or presses it.
class MinimapPanel {
public:
    static constexpr std::int64_t level = 25;
    static constexpr double bottomDistance = 28;
    static constexpr double hideDelay = 0.9;
    static constexpr double fadeDuration = 0.25;

    MinimapPanel(OverlayPanel::Services services, platform::RunLoop& runLoop, MinimapView::IconSource icons);
    ~MinimapPanel();

    // A column was clicked, with its active window.
    std::function<void(WindowIdentifier)> onColumnSelection;
    // A column was dragged past the middle of another, with its active window and new index.
    std::function<void(WindowIdentifier, int)> onColumnMove;

    // Re-arranges on a changed presentation; with `reveals` and at least 2 columns, places the
    // panel on the display and shows it.
    void present(const MinimapPresentation& presentation, bool reveals) {
        present(presentation, reveals, panel_.mainScreenHeight());
    }
    // The same with the main screen's height already known, as a layout pass has it.
    void present(const MinimapPresentation& presentation, bool reveals, double mainScreenHeight);
    // Fully opaque at once; the hide timer restarts unless the view is hovered or pressed.
    void show();
    void fadeOut();
    // Stops the timer and orders the panel out at once.
    void hide();

    bool hasHideTimer() const { return hideTimer_ != nullptr; }
    MinimapView& view() { return view_; }
    const MinimapView& view() const { return view_; }
    OverlayPanel& panel() { return panel_; }
    const OverlayPanel& panel() const { return panel_; }

private:
    void cancelHideTimer();
    void redraw();
    void handleMouse(const platform::OwnWindowMouseEvent& event);

    platform::RunLoop& runLoop_;
    OverlayPanel panel_;
    MinimapView view_;
    AnimatedValue<double> alpha_;
    std::shared_ptr<platform::Cancellable> hideTimer_;
    // Timers and fades hold this weakly and do nothing once the panel is gone.
    platform::LifetimeToken<MinimapPanel> lifetime_{*this};
};

}  // namespace ovra
