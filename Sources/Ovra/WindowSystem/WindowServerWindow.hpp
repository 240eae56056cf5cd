#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"

namespace ovra {

// One ordinary (layer 0) window of the window server's list.
struct WindowServerWindow {
    std::uint32_t number = 0;
    std::int32_t processIdentifier = 0;
    // Global coordinates, origin at the top-left of the main display: the space of
    // accessibility frames.
    Rect bounds;
    bool isOnScreen = false;
    std::optional<std::string> title;

    friend bool operator==(const WindowServerWindow&, const WindowServerWindow&) = default;
};

}  // namespace ovra
