#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Geometry.hpp"
#include "Foundation/UUID.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/WindowTransition.hpp"

namespace ovra {

// The engine's record of one managed window, shared by reference; built only by admission.
// Main thread only. Every time here is monotonic seconds, so a step of the wall clock cannot
// stretch or cut a deadline.
class ManagedWindow : public std::enable_shared_from_this<ManagedWindow> {
public:
    // Where a window stood when it last left a strip.
    struct Place {
        StripKey key;
        // The active window of the column to its left; none when it was the first column.
        std::optional<WindowIdentifier> predecessor;

        friend bool operator==(const Place&, const Place&) = default;
    };

    struct ShownOrigin {
        StripKey key;
        Point origin;

        friend bool operator==(const ShownOrigin&, const ShownOrigin&) = default;
    };

    struct Transition {
        WindowTransition kind = WindowTransition::minimizing;
        double deadline = 0;

        friend bool operator==(const Transition&, const Transition&) = default;
    };

    static constexpr double distantPast = -std::numeric_limits<double>::infinity();

    ManagedWindow(WindowIdentifier identifier, AccessibilityElement element, std::int32_t processIdentifier,
                  std::optional<std::string> bundleIdentifier, bool floatsByNature, std::string title)
        : identifier(identifier),
          element(std::move(element)),
          processIdentifier(processIdentifier),
          bundleIdentifier(std::move(bundleIdentifier)),
          floatsByNature(floatsByNature),
          title(std::move(title)) {}
    ManagedWindow(const ManagedWindow&) = delete;
    ManagedWindow& operator=(const ManagedWindow&) = delete;

    const WindowIdentifier identifier;
    // The window server's number, once matched.
    std::optional<std::uint32_t> windowNumber;
    const AccessibilityElement element;
    const std::int32_t processIdentifier;
    const std::optional<std::string> bundleIdentifier;
    const bool floatsByNature;
    // The user's own choice between floating and tiling; beats rules and nature.
    std::optional<bool> floatingOverride;
    // The frame last sent; clearing it makes the next layout pass send one again.
    std::optional<Rect> appliedFrame;
    // The frame last read back while the window stands in no strip.
    std::optional<Rect> reportedFrame;
    // The size the application kept after the last frame request.
    std::optional<Size> measuredSize;
    std::optional<UUID> tabGroup;
    // A hidden native tab of a tiled sibling.
    bool isBackgroundTab = false;
    int consecutiveOffScreenObservations = 0;
    int tabSiblingChecks = 0;
    std::optional<double> onScreenOutsideItsSpaceSince;
    // Set while the window is in full screen.
    std::optional<StripKey> fullScreenSpace;
    std::optional<std::set<WindowIdentifier>> coveredWindows;
    // The width rule of the column it last left.
    std::optional<ColumnWidth> lastColumnWidth;
    std::optional<Place> lastPlace;
    std::optional<ShownOrigin> shownOrigin;
    int repositionAttempts = 0;
    std::optional<Transition> transition;
    bool isMinimized = false;
    double minimizedSince = distantPast;
    std::optional<Rect> preparedFrame;
    std::string title;
};

}  // namespace ovra
