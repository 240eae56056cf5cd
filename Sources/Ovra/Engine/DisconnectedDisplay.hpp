#pragma once

#include <cstdint>
#include <optional>

#include "LayoutEngine/DisconnectedStrips.hpp"
#include "Ovra/Engine/StripKey.hpp"

namespace ovra {

// The strips kept for a display that went away, and the Space it showed then.
struct DisconnectedDisplay {
    DisconnectedStrips<StripKey> strips;
    std::optional<std::uint64_t> activeSpace;
};

}  // namespace ovra
