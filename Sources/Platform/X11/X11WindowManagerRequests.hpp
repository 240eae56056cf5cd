#pragma once

#include <xcb/xcb.h>

#include <optional>

#include "Foundation/Geometry.hpp"
#include "Platform/X11/X11Atoms.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// The requests a pager makes of the window manager (EWMH client messages to the root, with
// source indication 2: a pager, which the manager obeys rather than second-guesses). They
// are sent and not awaited, so they never block; callable from any thread.
class X11WindowManagerRequests {
public:
    X11WindowManagerRequests(X11Connection& connection, const X11Atoms& atoms);

    // Moves the frame's top-left to `frameOrigin` and/or gives the client (inside the frame)
    // `clientSize`; root coordinates. NorthWest gravity, not static: openbox places a client of
    // static gravity by the border the client had before it was framed (xterm's 1 pixel), which
    // no other client can know.
    void moveResize(xcb_window_t window, std::optional<Point> frameOrigin, std::optional<Size> clientSize) const;
    // Focuses and raises it, switching to its desktop and restoring it when minimised.
    void activate(xcb_window_t window) const;
    // Raises it above its siblings without focusing it.
    void raise(xcb_window_t window) const;
    // Minimises it (ICCCM WM_CHANGE_STATE to IconicState).
    void iconify(xcb_window_t window) const;

private:
    void send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0, std::uint32_t d2 = 0,
              std::uint32_t d3 = 0, std::uint32_t d4 = 0) const;

    X11Connection& connection_;
    const X11Atoms& atoms_;
};

}  // namespace ovra::x11
