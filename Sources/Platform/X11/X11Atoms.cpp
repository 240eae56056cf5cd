/*
 * Fills an X11Atoms from one table that pairs each field with its atom name. The table is walked
 * twice: first to request all names in a single call, then to store each result in its field.
 */
#include "Platform/X11/X11Atoms.hpp"

#include <utility>

namespace ovra::x11 {

X11Atoms X11Atoms::intern(X11Connection& connection) {
    X11Atoms atoms;
    // Pointers to members let one loop assign every listed field. A field added to the struct
    // needs a row here, or it silently stays XCB_ATOM_NONE. The views point at string literals, so
    // they stay valid for as long as the connection may use them.
    const std::pair<xcb_atom_t X11Atoms::*, std::string_view> names[] = {
        {&X11Atoms::utf8String, "UTF8_STRING"},
        {&X11Atoms::netClientList, "_NET_CLIENT_LIST"},
        {&X11Atoms::netClientListStacking, "_NET_CLIENT_LIST_STACKING"},
        {&X11Atoms::netActiveWindow, "_NET_ACTIVE_WINDOW"},
        {&X11Atoms::netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
        {&X11Atoms::netWmName, "_NET_WM_NAME"},
        {&X11Atoms::netWmPid, "_NET_WM_PID"},
        {&X11Atoms::netWmDesktop, "_NET_WM_DESKTOP"},
        {&X11Atoms::netWmState, "_NET_WM_STATE"},
        {&X11Atoms::netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
        {&X11Atoms::netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&X11Atoms::netWmStateAbove, "_NET_WM_STATE_ABOVE"},
        {&X11Atoms::netWmStateBelow, "_NET_WM_STATE_BELOW"},
        {&X11Atoms::netWmWindowType, "_NET_WM_WINDOW_TYPE"},
        {&X11Atoms::netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
        {&X11Atoms::netWmWindowTypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {&X11Atoms::netWmWindowTypeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
        {&X11Atoms::netWmWindowTypeToolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
        {&X11Atoms::netWmWindowTypeMenu, "_NET_WM_WINDOW_TYPE_MENU"},
        {&X11Atoms::netWmWindowTypeSplash, "_NET_WM_WINDOW_TYPE_SPLASH"},
        {&X11Atoms::netWmWindowTypeDock, "_NET_WM_WINDOW_TYPE_DOCK"},
        {&X11Atoms::netWmWindowTypeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
        {&X11Atoms::netFrameExtents, "_NET_FRAME_EXTENTS"},
        {&X11Atoms::netMoveResizeWindow, "_NET_MOVERESIZE_WINDOW"},
        {&X11Atoms::netRestackWindow, "_NET_RESTACK_WINDOW"},
        {&X11Atoms::wmChangeState, "WM_CHANGE_STATE"},
        {&X11Atoms::wmState, "WM_STATE"},
        {&X11Atoms::wmClientLeader, "WM_CLIENT_LEADER"},
    };
    std::vector<std::string_view> list;
    for (const auto& [member, name] : names) list.push_back(name);
    // Has to come before the loop below, which asks the connection for the atoms one by one;
    // requesting them together first is what keeps the cost to one round trip.
    connection.internAtoms(list);
    for (const auto& [member, name] : names) atoms.*member = connection.atom(name);
    return atoms;
}

}  // namespace ovra::x11
