#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/Focusing.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

class WindowManagerEngine;

// Floating windows keep their own frames; with the setting on, they are kept above the tiled
// windows they covered by raising windows in a fixed order. Main thread only.
class FloatingWindows {
public:
    static constexpr double stackingDelay = 0.1;
    static constexpr double raiseInterval = 0.04;

    explicit FloatingWindows(WindowManagerEngine& engine);
    FloatingWindows(const FloatingWindows&) = delete;
    FloatingWindows& operator=(const FloatingWindows&) = delete;

    // In no strip, and floating by override, rule or nature.
    bool isFloatingWindow(const ManagedWindow& window) const;
    // Does not lay out; the caller does.
    void setFloating(ManagedWindow& window, bool floating, Focusing focusingInStrip);
    // The command: floats or tiles the focused window.
    void toggleFloating();
    void switchFocusBetweenFloatingAndTiled();

    // A burst of requests makes one arrangement, after the last of them.
    void scheduleStackingArrangement();
    bool isArrangementScheduled() const { return stackingArrangement_ != nullptr; }
    // Raises the windows one after another, cancelling the raises still pending.
    void raiseInOrder(const std::vector<std::shared_ptr<ManagedWindow>>& windows);

    // Records what a floating window that takes the focus covers.
    void focusDidMove(std::optional<WindowIdentifier> from, std::optional<WindowIdentifier> to);
    // The switch to the floating side prefers the window focused last.
    void floatingWindowTookFocus(WindowIdentifier window) { lastFocusedFloatingWindow_ = window; }
    std::optional<WindowIdentifier> lastFocusedFloatingWindow() const { return lastFocusedFloatingWindow_; }
    // A window that is no longer managed: no floating window covers it any more.
    void forget(WindowIdentifier window);

    // The last focused floating window is managed.
    std::vector<std::string> violatedInvariants() const;
    // Cancels the pending arrangement and raises and forgets the last focused window.
    void end();

private:
    struct FloatingWindowOnScreen {
        std::shared_ptr<ManagedWindow> window;
        // The window server's bounds.
        Rect frame;
    };

    void arrangeStacking();
    std::shared_ptr<ManagedWindow> floatingWindowToFocus() const;
    // Front to back.
    std::vector<FloatingWindowOnScreen> floatingWindowsOnScreen() const;
    // The visible part of every active window of every active strip.
    std::map<WindowIdentifier, Rect> tiledFramesInView() const;
    std::set<WindowIdentifier> coveredWindows(const ManagedWindow& by, const Rect& frame,
                                              const std::map<WindowIdentifier, Rect>& among,
                                              bool usingStackingOrder) const;

    WindowManagerEngine& engine_;
    std::optional<WindowIdentifier> lastFocusedFloatingWindow_;
    std::shared_ptr<platform::Cancellable> stackingArrangement_;
    std::vector<std::shared_ptr<platform::Cancellable>> stackingRaises_;
    // Pending arrangements and raises do nothing once the concern is gone.
    platform::LifetimeToken<FloatingWindows> lifetime_{*this};
};

}  // namespace ovra
