#pragma once

#include <cstdint>
#include <optional>

namespace ovra {

// One window of a minimap column.
struct MinimapTile {
    // The application whose icon the tile shows; none when the engine does not know the window.
    std::optional<std::int32_t> processIdentifier;
    double heightShare = 0;

    friend bool operator==(const MinimapTile&, const MinimapTile&) = default;
};

}  // namespace ovra
