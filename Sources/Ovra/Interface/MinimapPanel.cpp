/*
 * Joins the minimap's drawing to a floating panel and controls how long that panel stays up. A
 * presentation goes to the view, whose picture becomes the panel's content; mouse events go the
 * other way, from the panel to the view, followed by a redraw. Showing starts a timer, the timer
 * starts a fade, and the end of the fade takes the panel off the screen, with hover and press
 * checked at both ends.
 */
#include "Ovra/Interface/MinimapPanel.hpp"

namespace ovra {

MinimapPanel::MinimapPanel(OverlayPanel::Services services, platform::RunLoop& runLoop,
                           MinimapView::IconSource icons)
    : runLoop_(runLoop),
      panel_(services, level, false),
      view_(std::move(icons)),
      alpha_(runLoop, 1.0, [this](const double& alpha) { panel_.setAlpha(alpha); }) {
    // A hidden panel is redrawn but not brought up by a change of hover or press.
    view_.onInteractionChange = lifetime_.guard([](MinimapPanel& self) {
        if (self.panel_.isVisible()) self.show();
        self.redraw();
    });
    view_.onColumnSelection = lifetime_.guard([](MinimapPanel& self, WindowIdentifier window) {
        if (self.onColumnSelection) self.onColumnSelection(window);
    });
    view_.onColumnMove = lifetime_.guard([](MinimapPanel& self, WindowIdentifier window, int index) {
        if (self.onColumnMove) self.onColumnMove(window, index);
    });
    panel_.setMouseHandler([this](const platform::OwnWindowMouseEvent& event) { handleMouse(event); });
    redraw();
}

MinimapPanel::~MinimapPanel() { cancelHideTimer(); }

void MinimapPanel::present(const MinimapPresentation& presentation, bool reveals, double mainScreenHeight) {
    if (!view_.presentation() || *view_.presentation() != presentation) {
        view_.setPresentation(presentation);
        redraw();
    }
    // The picture above is already up to date by now, so a later reveal starts from current
    // content.
    if (!reveals || presentation.columns.size() < 2) return;
    const Rect& display = presentation.displayFrame;
    // Centred horizontally and measured up from the display's bottom edge: on a display of 1440 by
    // 900 at the origin, x is 720 - 210 = 510 and y is 900 - 64 - 28 = 808.
    const Rect rect(display.midX() - MinimapView::width / 2, display.maxY() - MinimapView::height - bottomDistance,
                    MinimapView::width, MinimapView::height);
    panel_.placeInFront(rect, mainScreenHeight);
    show();
}

void MinimapPanel::show() {
    alpha_.set(1);
    cancelHideTimer();
    // No timer runs while the pointer holds the panel; the view's next interaction change calls
    // show() again and starts it.
    if (view_.isHovered() || view_.isPressed()) return;
    hideTimer_ = runLoop_.postAfter(hideDelay, lifetime_.guard([](MinimapPanel& self) {
        self.hideTimer_.reset();
        self.fadeOut();
    }));
}

void MinimapPanel::fadeOut() {
    alpha_.animate(0, fadeDuration, TimingCurve::linear, lifetime_.guard([](MinimapPanel& self, bool) {
        // The state is checked anew because show() may have restored the opacity, or the pointer
        // may have arrived, since the fade began.
        if (self.panel_.alpha() == 0 && !self.view_.isHovered() && !self.view_.isPressed()) self.panel_.orderOut();
    }));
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
        // Plain movement changes nothing in the view, so the redraw is skipped.
        case Kind::moved: return;
    }
    redraw();
}

}  // namespace ovra
