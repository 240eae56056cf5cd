#pragma once

#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/Presentation/TabPresentation.hpp"

namespace ovra {

// The tab bar of one tabbed column.
struct TabBarPresentation {
    // The whole bar: its column's span at the current scroll position, at the top of the
    // working area; may reach beyond the display.
    Rect frame;
    // The part of `frame` on the display.
    Rect visibleFrame;
    // The column's windows, top to bottom.
    std::vector<TabPresentation> tabs;
    // The tab drawn as selected.
    WindowIdentifier activeWindow;

    friend bool operator==(const TabBarPresentation&, const TabBarPresentation&) = default;
};

}  // namespace ovra
