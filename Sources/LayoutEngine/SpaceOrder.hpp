#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "LayoutEngine/HorizontalDirection.hpp"

namespace ovra {

// The left-to-right order of the Spaces of one display, learnt from the direction of the swipes
// that moved between them (the system does not tell it).
struct SpaceOrder {
    // Leftmost first.
    std::vector<std::uint64_t> spaces;

    SpaceOrder() = default;
    explicit SpaceOrder(std::vector<std::uint64_t> spaces) : spaces(std::move(spaces)) {}

    std::optional<std::size_t> position(std::uint64_t space) const;
    void remove(const std::vector<std::uint64_t>& gone);
    // `space` became active after `previous` by a swipe in `swipe`, if that is known.
    void record(std::uint64_t space, std::optional<std::uint64_t> previous,
                std::optional<HorizontalDirection> swipe);

    friend bool operator==(const SpaceOrder&, const SpaceOrder&) = default;
};

}  // namespace ovra
