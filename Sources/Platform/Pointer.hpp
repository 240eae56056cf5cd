#pragma once

#include <cstdint>

#include "Foundation/Geometry.hpp"

namespace ovra::platform {

// The mouse pointer as the application framework reports it. Main thread only.
class Pointer {
public:
    virtual ~Pointer() = default;
    // Screen coordinates: origin at the bottom-left of the primary display, y upwards.
    virtual Point location() const = 0;
    // One bit per pressed button; bit 0 is the primary button.
    virtual std::uint32_t pressedButtons() const = 0;
    // Puts the pointer there at once, in global top-left coordinates (origin at the top-left of
    // the primary display, y downwards); no mouse event is posted for it.
    virtual void warp(Point location) = 0;
};

}  // namespace ovra::platform
