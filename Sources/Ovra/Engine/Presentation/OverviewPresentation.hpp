#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/Presentation/OverviewRow.hpp"

namespace ovra {

// The strips of one display as the overview shows them.
struct OverviewPresentation {
    // The display's frame; the overview covers exactly this.
    Rect frame;
    // The inner gap, unscaled.
    double columnGap = 0;
    // Top to bottom.
    std::vector<OverviewRow> rows;

    friend bool operator==(const OverviewPresentation&, const OverviewPresentation&) = default;
};

}  // namespace ovra
