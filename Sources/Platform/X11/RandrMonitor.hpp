#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Foundation/UUID.hpp"

namespace ovra::x11 {

class X11Connection;

// One RandR 1.5 monitor: a rectangle of the root window that a screen (or a part of a screen,
// set with `xrandr --setmonitor`) shows.
struct RandrMonitor {
    // The monitor's name atom: stable while the server runs, so it serves as display number.
    xcb_atom_t nameAtom = XCB_ATOM_NONE;
    std::string name;
    // Root coordinates: origin at the root's top-left, y downwards.
    Rect rootFrame;
    bool primary = false;
    // The EDID of the monitor's first output that has one; empty for virtual monitors.
    std::vector<std::uint8_t> edid;

    // Stable across restarts of the server: the physical screen's EDID when there is one, else
    // the name and the geometry (all a virtual monitor has).
    UUID uuid() const;

    friend bool operator==(const RandrMonitor&, const RandrMonitor&) = default;
};

// The server's monitors, the primary first, the others in the server's order. None when the
// server has no RandR 1.5 (or does not answer).
std::optional<std::vector<RandrMonitor>> readRandrMonitors(X11Connection& connection);

}  // namespace ovra::x11
