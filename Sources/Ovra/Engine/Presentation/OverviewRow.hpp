#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/Presentation/OverviewTile.hpp"

namespace ovra {

// One strip, or one full-screen Space, of the overview.
struct OverviewRow {
    StripKey key;
    // In strip order.
    std::vector<OverviewTile> tiles;
    // The strip's content width and its working area's height.
    Size contentSize;

    friend bool operator==(const OverviewRow&, const OverviewRow&) = default;
};

}  // namespace ovra
