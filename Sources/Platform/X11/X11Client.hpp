#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra::x11 {

// The window types of EWMH that matter here; the rest count as `other`.
enum class X11WindowType { normal, dialog, utility, toolbar, menu, splash, dock, desktop, other };

// What the window manager draws around a client (_NET_FRAME_EXTENTS).
struct X11FrameExtents {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const X11FrameExtents&, const X11FrameExtents&) = default;
};

// WM_NORMAL_HINTS, as far as sizes go.
struct X11SizeHints {
    std::optional<Size> minimum;
    std::optional<Size> maximum;
    std::optional<Size> increments;
    std::optional<Size> base;
    friend bool operator==(const X11SizeHints&, const X11SizeHints&) = default;
};

// One client window managed by the window manager, as last read from the server.
struct X11Client {
    xcb_window_t window = XCB_WINDOW_NONE;
    // The window manager's frame around it (the client's ancestor just below the root); the
    // client itself while it has none.
    xcb_window_t frame = XCB_WINDOW_NONE;
    // The application it belongs to: its verified _NET_WM_PID, else a group identifier (see
    // X11ApplicationIdentity).
    std::int32_t processIdentifier = 0;
    // _NET_WM_PID when it names a live process of this user on this machine.
    std::optional<std::int32_t> verifiedProcessIdentifier;
    xcb_window_t clientLeader = XCB_WINDOW_NONE;
    std::string instanceName;
    std::string className;
    std::optional<std::string> title;
    X11WindowType type = X11WindowType::normal;
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    bool isHidden = false;
    bool isFullScreen = false;
    bool isAbove = false;
    bool isBelow = false;
    // _NET_WM_DESKTOP; 0xFFFFFFFF is every desktop.
    std::optional<std::uint32_t> desktop;
    X11SizeHints sizeHints;
    X11FrameExtents extents;
    // The client's own rectangle in root coordinates (without the frame).
    Rect clientRect;
    bool isViewable = false;

    // The client rectangle with the frame around it, in root coordinates.
    Rect frameRect() const {
        return Rect(clientRect.origin.x - extents.left, clientRect.origin.y - extents.top,
                    clientRect.size.width + extents.left + extents.right,
                    clientRect.size.height + extents.top + extents.bottom);
    }
    bool isOnAllDesktops() const { return desktop == 0xFFFFFFFFu; }

    friend bool operator==(const X11Client&, const X11Client&) = default;
};

// What the root window says about all clients.
struct X11RootState {
    // _NET_CLIENT_LIST, in the order of mapping.
    std::vector<xcb_window_t> clients;
    // _NET_CLIENT_LIST_STACKING, bottom to top as the window manager gives it.
    std::vector<xcb_window_t> stacking;
    xcb_window_t activeWindow = XCB_WINDOW_NONE;
    std::uint32_t currentDesktop = 0;
    friend bool operator==(const X11RootState&, const X11RootState&) = default;
};

}  // namespace ovra::x11
