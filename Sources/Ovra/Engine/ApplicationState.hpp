#pragma once

#include <map>
#include <vector>

#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/WindowState.hpp"

namespace ovra {

// One reconciliation read of one application, made on its request queue.
struct ApplicationState {
    // Its "AXWindows", in the application's order.
    std::vector<AccessibilityElement> windows;
    // The windows managed when the read began whose state could be read.
    std::map<WindowIdentifier, WindowState> windowStates;
};

}  // namespace ovra
