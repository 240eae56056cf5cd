#pragma once

#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"

namespace ovra {

// What one combined read tells about a window.
struct WindowState {
    // False only when the window element is no longer valid: the window is gone.
    bool exists = false;
    std::optional<std::string> title;
    bool isMinimized = false;
    bool isFullScreen = false;
    // Accessibility coordinates (top-left origin, y downwards); none unless both the position
    // and the size were readable.
    std::optional<Rect> frame;

    static WindowState gone() { return {}; }

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

}  // namespace ovra
