#include "Ovra/Interface/MinimapPanel.hpp"

namespace ovra {

MinimapPanel::MinimapPanel(OverlayPanel::Services services, platform::RunLoop& runLoop,
                           MinimapView::IconSource icons)
    : runLoop_(runLoop),
      panel_(services, level, false),
      view_(std::move(icons)),
      alpha_(runLoop, 1.0, [this](const double& alpha) { panel_.setAlpha(alpha); }) {
    std::weak_ptr<int> alive = lifetime_;
    view_.onInteractionChange = [this, alive] {
        if (alive.expired()) return;
        if (panel_.isVisible()) show();
        redraw();
    };
    view_.onColumnSelection = [this, alive](WindowIdentifier window) {
        if (!alive.expired() && onColumnSelection) onColumnSelection(window);
    };
    view_.onColumnMove = [this, alive](WindowIdentifier window, int index) {
        if (!alive.expired() && onColumnMove) onColumnMove(window, index);
    };
    panel_.setMouseHandler([this](const platform::OwnWindowMouseEvent& event) { handleMouse(event); });
    redraw();
}

MinimapPanel::~MinimapPanel() { cancelHideTimer(); }

void MinimapPanel::present(const MinimapPresentation& presentation, bool reveals, double mainScreenHeight) {
    if (!view_.presentation() || *view_.presentation() != presentation) {
        view_.setPresentation(presentation);
        redraw();
    }
    if (!reveals || presentation.columns.size() < 2) return;
    const Rect& display = presentation.displayFrame;
    const Rect rect(display.midX() - MinimapView::width / 2, display.maxY() - MinimapView::height - bottomDistance,
                    MinimapView::width, MinimapView::height);
    panel_.placeInFront(rect, mainScreenHeight);
    show();
}

void MinimapPanel::show() {
    alpha_.set(1);
    cancelHideTimer();
    if (view_.isHovered() || view_.isPressed()) return;
    std::weak_ptr<int> alive = lifetime_;
    hideTimer_ = runLoop_.postAfter(hideDelay, [this, alive] {
        if (alive.expired()) return;
        hideTimer_.reset();
        fadeOut();
    });
}

void MinimapPanel::fadeOut() {
    std::weak_ptr<int> alive = lifetime_;
    alpha_.animate(0, fadeDuration, TimingCurve::linear, [this, alive](bool) {
        if (alive.expired()) return;
        if (panel_.alpha() == 0 && !view_.isHovered() && !view_.isPressed()) panel_.orderOut();
    });
}

void MinimapPanel::hide() {
    cancelHideTimer();
    panel_.orderOut();
}

void MinimapPanel::cancelHideTimer() {
    if (hideTimer_) hideTimer_->cancel();
    hideTimer_.reset();
}

void MinimapPanel::redraw() { panel_.setContent(view_.draw()); }

void MinimapPanel::handleMouse(const platform::OwnWindowMouseEvent& event) {
    using Kind = platform::OwnWindowMouseEvent::Kind;
    switch (event.kind) {
        case Kind::down: view_.mouseDown(event.location); break;
        case Kind::dragged: view_.mouseDragged(event.location); break;
        case Kind::up: view_.mouseUp(event.location); break;
        case Kind::entered: view_.mouseEntered(); break;
        case Kind::exited: view_.mouseExited(); break;
        case Kind::moved: return;
    }
    redraw();
}

}  // namespace ovra
