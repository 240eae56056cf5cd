#pragma once

#include <algorithm>

namespace ovra {

// Raise to at least `lower`, then lower to at most `upper`. Unlike std::clamp this is defined
// when the bounds cross (lower > upper): the upper bound wins.
template <typename T>
constexpr T raisedThenLowered(T value, T lower, T upper) {
    return std::min(std::max(value, lower), upper);
}

}  // namespace ovra
