#pragma once

#include <functional>
#include <optional>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/WindowSystem/Display.hpp"

namespace ovra {

class WindowManagerEngine;

// What the user does by hand: trackpad swipes scroll a strip, dragging a tiled window moves it
// to another place or strip, resizing it sets its column's width and height share, and with
// focus-follows-mouse the window under the pointer takes the focus. Main thread only.
class PointerGestures {
public:
    // A window that moved or changed size by more than this with the button down is the user's.
    static constexpr double pointerGestureTolerance = 2.0;
    // A swipe settles where its last velocity would carry it in this time.
    static constexpr double scrollProjection = 0.15;

    explicit PointerGestures(WindowManagerEngine& engine);
    PointerGestures(const PointerGestures&) = delete;
    PointerGestures& operator=(const PointerGestures&) = delete;

    // One swipe sample, in widths of the display's visible frame (and widths per second).
    void scroll(double byViewportFraction, double velocity);
    void endScroll();
    // The strip under the fingers follows them at `pointsPerSecond` until the swipe ends.
    void beginScrollGesture(const StripKey& key, double pointsPerSecond);
    // The strip under the fingers, while a swipe lasts.
    std::optional<StripKey> scrollingStrip() const;
    // A renumbering of workspaces: the gesture keeps naming the same one.
    void followRenumbering(const std::function<void(StripKey&)>& follow);

    void windowDidMove(const AccessibilityElement& element);
    void windowDidResize(const AccessibilityElement& element);
    void pointerButtonReleased();
    void pointerMoved();
    // A release the monitors missed: the gesture ends as at a release, so no window stays held.
    void endPointerGestureIfButtonIsUp();

    // The tiled window the user drags until the button goes up; the layout pass leaves it alone.
    void beginDragging(WindowIdentifier window);
    // The window is no longer held, and nothing is done at the release.
    void cancelDragging() { windowBeingDragged_.reset(); }
    std::optional<WindowIdentifier> windowBeingDragged() const { return windowBeingDragged_; }
    std::optional<WindowIdentifier> windowBeingResized() const { return windowBeingResized_; }
    bool isHeldByUser(WindowIdentifier window) const {
        return windowBeingDragged_ == window || windowBeingResized_ == window;
    }

    // A click focused a window while the button was down: its column is revealed at the
    // release, so the strip does not move under the pointer.
    void revealFocusedColumnAtRelease() { revealsFocusedColumnAfterClick_ = true; }
    bool revealsFocusedColumnAfterClick() const { return revealsFocusedColumnAfterClick_; }

    // Forgets every gesture.
    void end();

private:
    struct ScrollGesture {
        StripKey key;
        double velocity = 0;
    };

    void revealFocusedColumnAfterClick();
    void finishResizing(ManagedWindow& window);
    void finishDragging(ManagedWindow& window);
    std::optional<int> columnIndex(Point at, const StripKey& in, const Display& on) const;

    WindowManagerEngine& engine_;
    // Tiled windows the user drags or resizes: the layout pass leaves them alone.
    std::optional<WindowIdentifier> windowBeingDragged_;
    std::optional<WindowIdentifier> windowBeingResized_;
    std::optional<ScrollGesture> scrollGesture_;
    bool revealsFocusedColumnAfterClick_ = false;
};

}  // namespace ovra
