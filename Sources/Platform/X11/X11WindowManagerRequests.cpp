/*
 * Turns window operations into client messages for the window manager. Each public method chooses
 * the message type and its data words, and `send` packs them into one event, addresses it to the
 * root and flushes it. No reply is read, so a caller learns of the effect only by watching the
 * window.
 */
#include "Platform/X11/X11WindowManagerRequests.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ovra::x11 {

namespace {

constexpr std::uint32_t sourcePager = 2;
constexpr std::uint32_t northWestGravity = 1;
constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t stackAbove = 0;
enum : std::uint32_t { movesX = 1 << 8, movesY = 1 << 9, setsWidth = 1 << 10, setsHeight = 1 << 11 };

// X coordinates are 16-bit; a value outside is clamped rather than wrapped.
std::uint32_t coordinate(double value) {
    // The value passes through a signed integer because converting a negative double straight to
    // unsigned is undefined. So -5 travels as 0xFFFFFFFB, which reads as -5 again when taken as
    // signed.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(std::round(value), -32768.0, 32767.0)));
}

std::uint32_t length(double value) {
    // X has no windows of zero size, so 0.4 rounds to 0 and is then raised to 1.
    return static_cast<std::uint32_t>(std::clamp(std::round(value), 1.0, 32767.0));
}

}  // namespace

X11WindowManagerRequests::X11WindowManagerRequests(X11Connection& connection, const X11Atoms& atoms)
    : connection_(connection), atoms_(atoms) {}

void X11WindowManagerRequests::moveResize(xcb_window_t window, std::optional<Point> frameOrigin,
                                          std::optional<Size> clientSize) const {
    // Gravity sits in the low bits, the presence bits start at 8 and the source at 12. Moving and
    // resizing together gives 0x2F01, moving alone 0x2301; values whose bit is unset stay zero and
    // are to be ignored.
    std::uint32_t flags = northWestGravity | sourcePager << 12;
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    if (frameOrigin) {
        flags |= movesX | movesY;
        x = coordinate(frameOrigin->x);
        y = coordinate(frameOrigin->y);
    }
    if (clientSize) {
        flags |= setsWidth | setsHeight;
        width = length(clientSize->width);
        height = length(clientSize->height);
    }
    send(window, atoms_.netMoveResizeWindow, flags, x, y, width, height);
}

void X11WindowManagerRequests::activate(xcb_window_t window) const {
    send(window, atoms_.netActiveWindow, sourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE);
}

void X11WindowManagerRequests::raise(xcb_window_t window) const {
    // No sibling is named, so "above" means above the whole stack.
    send(window, atoms_.netRestackWindow, sourcePager, XCB_WINDOW_NONE, stackAbove);
}

void X11WindowManagerRequests::iconify(xcb_window_t window) const {
    send(window, atoms_.wmChangeState, iconicState);
}

void X11WindowManagerRequests::send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                                    std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) const {
    xcb_client_message_event_t message;
    // Clears the unused bytes too, since the event goes out as raw memory.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    const std::uint32_t data[] = {d0, d1, d2, d3, d4};
    std::memcpy(message.data.data32, data, sizeof data);
    // The manager selects substructure redirection on the root, so this mask is what brings the
    // message to it.
    xcb_send_event(connection_.raw(), 0, connection_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    connection_.flush();
}

}  // namespace ovra::x11
