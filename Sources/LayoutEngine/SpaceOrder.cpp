/*
 * Keeps a list of Spaces and corrects it swipe by swipe: a Space reached by a swipe to the right
 * must stand somewhere right of the one left behind, not necessarily next to it.
 */
#include "LayoutEngine/SpaceOrder.hpp"

#include <algorithm>

namespace ovra {

std::optional<std::size_t> SpaceOrder::position(std::uint64_t space) const {
    const auto found = std::find(spaces.begin(), spaces.end(), space);
    if (found == spaces.end()) return std::nullopt;
    return static_cast<std::size_t>(found - spaces.begin());
}

void SpaceOrder::remove(const std::vector<std::uint64_t>& gone) {
    std::erase_if(spaces, [&](std::uint64_t space) {
        return std::find(gone.begin(), gone.end(), space) != gone.end();
    });
}

void SpaceOrder::record(std::uint64_t space, std::optional<std::uint64_t> previous,
                        std::optional<HorizontalDirection> swipe) {
    const auto previousPosition = previous ? position(*previous) : std::nullopt;
    if (!previous || *previous == space || !previousPosition || !swipe) {
        // Nothing to learn the side from.
        if (!position(space)) spaces.push_back(space);
        return;
    }
    const bool rightwards = *swipe == HorizontalDirection::right;
    if (const auto current = position(space)) {
        const bool onSwipedSide = rightwards ? *current > *previousPosition
                                             : *current < *previousPosition;
        // Already on the proper side, perhaps with others in between; moving it would throw away
        // what earlier swipes taught.
        if (onSwipedSide) return;
        spaces.erase(spaces.begin() + static_cast<std::ptrdiff_t>(*current));
    }
    // Looked up again, because the erase may have shifted it: with 1, 2, 3 and a right swipe from
    // 3 to 1, the anchor drops from 2 to 1 and the result is 2, 3, 1.
    const std::size_t anchor = *position(*previous);
    const std::size_t insertion = rightwards ? anchor + 1 : anchor;
    spaces.insert(spaces.begin() + static_cast<std::ptrdiff_t>(insertion), space);
}

}  // namespace ovra
