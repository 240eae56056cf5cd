#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// The order in which windows are raised, so that floating windows stay above the tiled windows
// they covered without burying tiled windows the user brought forward.
struct StackingOrder {
    struct FloatingWindow {
        WindowIdentifier window;
        // Global coordinates.
        Rect frame;
        // The tiled windows it covered when it was last put in front.
        std::set<WindowIdentifier> coveredWindows;

        friend bool operator==(const FloatingWindow&, const FloatingWindow&) = default;
    };

    // Each window in the answer goes in front of the ones before it. Tiled windows that no
    // floating window overlaps are left out.
    static std::vector<WindowIdentifier> raiseOrder(
        const std::vector<FloatingWindow>& floating,
        const std::map<WindowIdentifier, Rect>& tiledFrames);

    // The tiled windows under `frame` that stand behind the floating window with the
    // window-server number `floatingNumber` in the front-to-back list. Windows whose number is
    // unknown or unlisted are left out; an unlisted floating window covers nothing.
    static std::set<WindowIdentifier> coveredWindows(
        std::uint32_t floatingNumber, const Rect& frame,
        const std::map<WindowIdentifier, Rect>& among,
        const std::map<WindowIdentifier, std::uint32_t>& windowNumbers,
        const std::vector<std::uint32_t>& frontToBack);
};

}  // namespace ovra
