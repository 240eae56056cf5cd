/*
 * Holds the atoms as plain values, which intern returns as a filled copy for the connection it was
 * given. Atom numbers are assigned by the X server, so a set is only good for the server it was
 * read from.
 */
#pragma once

#include <xcb/xcb.h>

#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// The atoms the client windows are read and driven by, interned together in one round trip.
struct X11Atoms {
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netClientList = XCB_ATOM_NONE;
    xcb_atom_t netClientListStacking = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmDesktop = XCB_ATOM_NONE;
    // This one names the property; the four after it are values that may appear in its list.
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t netWmStateFullscreen = XCB_ATOM_NONE;
    xcb_atom_t netWmStateAbove = XCB_ATOM_NONE;
    xcb_atom_t netWmStateBelow = XCB_ATOM_NONE;
    // Again a property, followed by the window types it can list.
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeUtility = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeToolbar = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeMenu = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeSplash = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDock = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDesktop = XCB_ATOM_NONE;
    xcb_atom_t netFrameExtents = XCB_ATOM_NONE;
    // This and the next two are types of messages sent to the root window, not properties to read.
    xcb_atom_t netMoveResizeWindow = XCB_ATOM_NONE;
    xcb_atom_t netRestackWindow = XCB_ATOM_NONE;
    xcb_atom_t wmChangeState = XCB_ATOM_NONE;
    // The older ICCCM property, separate from netWmState.
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmClientLeader = XCB_ATOM_NONE;

    // Blocks for one round trip: call it off the main run loop.
    static X11Atoms intern(X11Connection& connection);
};

}  // namespace ovra::x11
