#pragma once

#include <vector>

#include "LayoutEngine/CenteringMode.hpp"
#include "LayoutEngine/ScrollAlignment.hpp"

namespace ovra {

// What the strip geometry needs of the settings, built field by field by its owner.
struct LayoutConfiguration {
    double innerGap = 0;  // between neighbouring columns and between stacked windows
    double outerGap = 0;  // between the display area and the working area, on every side
    std::vector<double> widthPresets;
    double defaultColumnProportion = 0;
    CenteringMode centeringMode = CenteringMode::never;
    ScrollAlignment scrollAlignment = ScrollAlignment::nearest;
    double widthStep = 0;
    double heightStep = 0;
    double tabBarHeight = 0;

    friend bool operator==(const LayoutConfiguration&, const LayoutConfiguration&) = default;
};

}  // namespace ovra
