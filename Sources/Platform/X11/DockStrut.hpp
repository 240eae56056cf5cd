#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra::x11 {

class X11Connection;

// The space a dock (a panel, a tray) reserves at the root window's edges, as
// `_NET_WM_STRUT_PARTIAL` gives it: widths from the root's left, right, top and bottom edges,
// each along a span of the other axis.
struct DockStrut {
    std::array<std::uint32_t, 12> values{};

    // The twelve values of `_NET_WM_STRUT_PARTIAL`; none for another count.
    static std::optional<DockStrut> partial(const std::vector<std::uint32_t>& values);
    // The four values of the older `_NET_WM_STRUT`, which span the whole edge.
    static std::optional<DockStrut> legacy(const std::vector<std::uint32_t>& values, Size rootSize);

    // The reserved rectangles in root coordinates, one per edge with a width.
    struct Reservation {
        enum class Edge { left, right, top, bottom } edge;
        Rect area;
    };
    std::vector<Reservation> reservations(Size rootSize) const;

    friend bool operator==(const DockStrut&, const DockStrut&) = default;
};

// The window manager's clients (`_NET_CLIENT_LIST`).
std::vector<xcb_window_t> readClientList(X11Connection& connection);
// What the windows reserve.
std::vector<DockStrut> readDockStruts(X11Connection& connection, const std::vector<xcb_window_t>& windows);

// `monitor` without what the struts reserve on it (root coordinates). A strut touches a
// monitor when its rectangle overlaps the monitor; it then cuts the monitor from its edge.
Rect visibleRootFrame(const Rect& monitor, const std::vector<DockStrut>& struts, Size rootSize);

}  // namespace ovra::x11
