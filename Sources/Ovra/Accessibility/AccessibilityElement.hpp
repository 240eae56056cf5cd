#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Accessibility/WindowState.hpp"
#include "Ovra/Accessibility/FrameChange.hpp"
#include "Platform/AXUIElement.hpp"
#include "Platform/AXValue.hpp"
#include "Platform/Accessibility.hpp"

namespace ovra {

// The system's handle on another application's user interface: an application, one of its
// windows or a control. Every call goes to the other process and blocks until it answers, so
// writes and bulk reads belong on the application's request queue. Usable from any thread.
//
// Failures: only the invalid-element error of the combined read means a window is gone;
// every other failure reads as "unknown" (none, false or an empty list).
struct AccessibilityElement {
    platform::AXUIElement element;

    static AccessibilityElement application(platform::Accessibility& accessibility, std::int32_t processIdentifier);

    // "AXPosition" then "AXSize" ("AXSize" is not asked when the position failed); none unless
    // both are readable and finite.
    std::optional<Rect> frame() const;
    // "AXSize" alone; none unless readable and finite.
    std::optional<Size> size() const;
    std::optional<std::string> title() const;
    std::optional<std::string> role() const;
    std::optional<std::string> subrole() const;
    bool isMinimized() const;
    bool isFullScreen() const;
    bool isEnabled() const;
    // "AXEnabled" as it stands: none when it is missing or not a Boolean, which is not the same
    // as a control that says it is disabled.
    std::optional<bool> enabled() const;
    std::optional<AccessibilityElement> focusedWindow() const;
    std::optional<AccessibilityElement> zoomButton() const;
    std::optional<AccessibilityElement> minimizeButton() const;
    std::vector<AccessibilityElement> windows() const;

    // Whether one of the window's children has the role "AXTabGroup" (native window tabs).
    bool hasTabGroup() const;

    // One combined read of title, minimised, full screen, position and size: `exists` false
    // when the window is gone, none when the state is unknown (the caller keeps what it knew).
    std::optional<WindowState> state() const;

    // Moves the window; a resize writes size, position, then size again, because an
    // application may clamp the size against the display it is on before the move. Results are
    // not examined: a window that ignores a write shows in later reads.
    void setFrame(const Rect& frame, FrameChange change) const;

    // Raises the window, makes it main, makes it its application's focused window and brings
    // the application to the front. Results are not examined.
    void activateWindow(std::int32_t processIdentifier, platform::Accessibility& accessibility) const;

    friend bool operator==(const AccessibilityElement&, const AccessibilityElement&) = default;

private:
    std::optional<platform::AXValue> copyValue(const char* attribute, platform::AXValueKind kind) const;
    std::optional<AccessibilityElement> elementValue(const char* attribute) const;
    std::vector<AccessibilityElement> elements(const char* attribute) const;
    bool booleanValue(const char* attribute) const;
    std::optional<std::string> textValue(const char* attribute) const;
};

}  // namespace ovra

template <>
struct std::hash<ovra::AccessibilityElement> {
    std::size_t operator()(const ovra::AccessibilityElement& element) const noexcept {
        return std::hash<ovra::platform::AXUIElement>()(element.element);
    }
};
