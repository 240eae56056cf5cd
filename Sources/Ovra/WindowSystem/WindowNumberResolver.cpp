#include "Ovra/WindowSystem/WindowNumberResolver.hpp"

#include <cmath>

namespace ovra {

namespace {


}  // namespace

std::optional<std::uint32_t> WindowNumberResolver::windowNumber(
    const Rect& frame, const std::optional<std::string>& title, std::int32_t processIdentifier,
    const std::vector<WindowServerWindow>& among, const std::set<std::uint32_t>& excluding) {
    // A frame that is not finite was never read properly; it must not match anything.
    if (!frame.isFinite()) return std::nullopt;

    std::vector<const WindowServerWindow*> candidates;
    for (const auto& window : among) {
        if (!window.isOnScreen || window.processIdentifier != processIdentifier) continue;
        // The frame first: it rules out most windows at once, without a look into the set.
        if (!window.bounds.isClose(frame, frameTolerance)) continue;
        if (excluding.count(window.number)) continue;
        candidates.push_back(&window);
    }
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1 || !title || title->empty()) return candidates.front()->number;
    for (const auto* candidate : candidates) {
        if (candidate->title == title) return candidate->number;
    }
    return candidates.front()->number;
}

}  // namespace ovra
