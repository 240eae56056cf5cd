#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Pointer.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// The pointer as the X server has it: read with QueryPointer, put elsewhere with WarpPointer.
// `primaryDisplay` gives the primary display's rectangle in root coordinates, the origin of
// global and screen coordinates. Main thread only.
class X11Pointer final : public platform::Pointer {
public:
    struct State {
        // Global top-left coordinates.
        Point location;
        // As `pressedButtons`.
        std::uint32_t buttons = 0;
    };

    X11Pointer(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay);

    Point location() const override;
    std::uint32_t pressedButtons() const override;
    void warp(Point location) override;

    // Where the pointer is and which buttons are down, in one round trip; none when the server
    // does not answer.
    std::optional<State> state() const;
    // Screen coordinates of a global top-left point.
    Point screenLocation(Point global) const;

private:
    Rect primary() const;

    std::shared_ptr<X11Connection> connection_;
    std::function<Rect()> primaryDisplay_;
};

}  // namespace ovra::x11
