#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/StripKey.hpp"

namespace ovra {

// One window of an overview row.
struct OverviewTile {
    WindowIdentifier window;
    // The row's key.
    StripKey key;
    int columnIndex = 0;
    // Needed for a live thumbnail.
    std::optional<std::uint32_t> windowNumber;
    std::int32_t processIdentifier = 0;
    std::string title;
    bool isFocused = false;
    // Where the window is on screen now; only for rows of strips that are shown.
    std::optional<Rect> displayFrame;
    // Its place in the row at scroll position 0, from the working area's top-left corner.
    Rect stripFrame;

    friend bool operator==(const OverviewTile&, const OverviewTile&) = default;
};

}  // namespace ovra
