#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/Presentation/MinimapColumn.hpp"

namespace ovra {

// The strip the minimap shows. The minimap re-arranges itself only when a new value differs
// from the last one, so every field counts, the numbers exactly.
struct MinimapPresentation {
    StripKey key;
    // The visible frame of the strip's display; the minimap places itself inside it.
    Rect displayFrame;
    // Left to right.
    std::vector<MinimapColumn> columns;
    int focusedColumnIndex = 0;
    // The strip point at the working area's left edge in this pass (the animated value).
    double viewOffset = 0;
    double viewportWidth = 0;

    friend bool operator==(const MinimapPresentation&, const MinimapPresentation&) = default;
};

}  // namespace ovra
