/*
 * Works out window stacking in two steps that feed each other. One reads the front-to-back list to
 * find which tiled windows lie under a floating window; the other takes such sets, remembered per
 * floating window, and builds a back-to-front raising order with the floating windows in the
 * middle. Neither keeps state.
 */
#include "LayoutEngine/StackingOrder.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace ovra {
namespace {

std::optional<std::size_t> positionIn(const std::vector<std::uint32_t>& list,
                                      std::uint32_t number) {
    const auto found = std::find(list.begin(), list.end(), number);
    if (found == list.end()) return std::nullopt;
    return static_cast<std::size_t>(found - list.begin());
}

}  // namespace

std::vector<WindowIdentifier> StackingOrder::raiseOrder(
    const std::vector<FloatingWindow>& floating,
    const std::map<WindowIdentifier, Rect>& tiledFrames) {
    // The sets are merged, so a tiled window covered by one floating window goes behind the whole
    // floating group, even if it now overlaps a different one.
    std::set<WindowIdentifier> covered;
    for (const auto& window : floating) {
        covered.insert(window.coveredWindows.begin(), window.coveredWindows.end());
    }

    // Sets keep both groups sorted by identifier.
    std::set<WindowIdentifier> coveredBefore;
    std::set<WindowIdentifier> broughtForward;
    for (const auto& [tiled, tiledFrame] : tiledFrames) {
        const Rect& frame = tiledFrame;  // structured bindings cannot be captured by older clang
        const bool overlaps = std::any_of(floating.begin(), floating.end(), [&](const auto& f) {
            return frame.intersects(f.frame);
        });
        if (!overlaps) continue;
        (covered.contains(tiled) ? coveredBefore : broughtForward).insert(tiled);
    }

    std::vector<WindowIdentifier> order(coveredBefore.begin(), coveredBefore.end());
    // The floating windows keep the caller's order, so the last one given ends up in front of the
    // others.
    for (const auto& window : floating) order.push_back(window.window);
    order.insert(order.end(), broughtForward.begin(), broughtForward.end());
    return order;
}

std::set<WindowIdentifier> StackingOrder::coveredWindows(
    std::uint32_t floatingNumber, const Rect& frame,
    const std::map<WindowIdentifier, Rect>& among,
    const std::map<WindowIdentifier, std::uint32_t>& windowNumbers,
    const std::vector<std::uint32_t>& frontToBack) {
    std::set<WindowIdentifier> result;
    const auto floatingPosition = positionIn(frontToBack, floatingNumber);
    if (!floatingPosition) return result;
    for (const auto& [tiled, tiledFrame] : among) {
        if (!tiledFrame.intersects(frame)) continue;
        const auto number = windowNumbers.find(tiled);
        if (number == windowNumbers.end()) continue;
        const auto position = positionIn(frontToBack, number->second);
        // The list runs front to back, so a higher position means further behind: a floating
        // window at 1 covers an overlapping tiled window at 3, but not one at 0.
        if (position && *position > *floatingPosition) result.insert(tiled);
    }
    return result;
}

}  // namespace ovra
