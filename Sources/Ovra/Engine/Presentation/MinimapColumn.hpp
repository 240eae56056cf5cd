#pragma once

#include <vector>

#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/Presentation/MinimapTile.hpp"

namespace ovra {

// One column of the minimap, in strip points (measured from the first column's left edge).
struct MinimapColumn {
    // Names the column in the minimap's callbacks.
    WindowIdentifier activeWindow;
    double origin = 0;
    double width = 0;
    // Top to bottom.
    std::vector<MinimapTile> tiles;

    friend bool operator==(const MinimapColumn&, const MinimapColumn&) = default;
};

}  // namespace ovra
