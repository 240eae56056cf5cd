#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Geometry.hpp"

namespace ovra {

// A window an overlay covers or surrounds, in global top-left coordinates.
struct WindowOutline {
    // The overlay panel is ordered just above this window; in front of everything when the
    // number is not known (yet).
    std::optional<std::uint32_t> windowNumber;
    Rect frame;

    friend bool operator==(const WindowOutline&, const WindowOutline&) = default;
};

}  // namespace ovra
