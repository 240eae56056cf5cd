#pragma once

#include <memory>
#include <optional>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/InsertionPosition.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

class WindowManagerEngine;

// Minimising through the window's button and restoring from the Dock, acted on before the
// system reports them, so that the strip closes or opens the gap at once. Main thread only.
class MinimizeTransitions {
public:
    static constexpr double transitionLength = 1.2;
    static constexpr double transitionPace = 0.5;
    // Between press and release, in x and in y, inclusive.
    static constexpr double clickTolerance = 12.0;
    static constexpr Size titleBarControlsSize{100, 50};
    // A window must have been minimised longer than this to be restorable.
    static constexpr double restorableAfter = 1.0;
    static constexpr double restoreWatchLength = 0.6;
    static constexpr double restoreWatchInterval = 1.0 / 60.0;

    // A window the engine expects to see minimised or restored, and where.
    struct ExpectedTransition {
        WindowIdentifier window;
        Point location;
    };

    explicit MinimizeTransitions(WindowManagerEngine& engine);
    MinimizeTransitions(const MinimizeTransitions&) = delete;
    MinimizeTransitions& operator=(const MinimizeTransitions&) = delete;

    void pointerButtonPressed();
    void pointerButtonReleased();
    // Watches the window list for a moment for restorable windows coming back on screen.
    void watchForRestores();
    void transitionDidEnd(const AccessibilityElement& element, bool isMinimized);
    // Sends each restorable window the frame it will have when it returns.
    void prepareMinimizedWindows();
    bool isRestorable(const ManagedWindow& window) const;

    const std::optional<ExpectedTransition>& expectedMinimize() const { return expectedMinimize_; }
    const std::optional<ExpectedTransition>& expectedRestore() const { return expectedRestore_; }
    bool isWatchingForRestores() const { return restoreWatch_ != nullptr; }

    // Cancels the restore watch and forgets what was expected.
    void end();

private:
    struct PlaceOnStrip {
        StripKey key;
        InsertionPosition position;
    };

    // Outside the visible frame of the display under the point, but not above it (the menu bar).
    bool isInDockArea(Point point) const;
    // Where a returning window goes.
    std::optional<PlaceOnStrip> placeOnStrip(const ManagedWindow& window) const;
    std::shared_ptr<ManagedWindow> tiledWindowWithTitleBarControls(Point point) const;
    std::shared_ptr<ManagedWindow> minimizedWindowForDockItem(Point point) const;
    void beginRestoring(ManagedWindow& window);
    void cancelExpectedRestoreIfAbandoned(Point pointer);
    void checkRestores(double deadline);

    WindowManagerEngine& engine_;
    std::optional<ExpectedTransition> expectedMinimize_;
    std::optional<ExpectedTransition> expectedRestore_;
    std::shared_ptr<platform::Cancellable> restoreWatch_;
    // The restore watch's ticks do nothing once the concern is gone.
    platform::LifetimeToken<MinimizeTransitions> lifetime_{*this};
};

}  // namespace ovra
