#pragma once

#include <xcb/xcb.h>

#include <algorithm>

#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {

// Openbox names its check window before it serves map requests, and a window mapped in
// between stays unmapped for good. Maps a probe window, again every second, until openbox
// lists it among its clients; true once it did, within `seconds`.
inline bool waitUntilWindowManagerServes(X11Desktop& desktop, double seconds = 15) {
    xcb_connection_t* connection = desktop.connection();
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, desktop.root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    bool served = false;
    const auto deadline = X11Desktop::deadlineAfter(seconds);
    while (!served && std::chrono::steady_clock::now() < deadline) {
        xcb_unmap_window(connection, probe);
        xcb_map_window(connection, probe);
        xcb_flush(connection);
        served = X11Desktop::waitUntil(std::min(deadline, X11Desktop::deadlineAfter(1)), [&] {
            const auto clients = desktop.clients();
            return std::find(clients.begin(), clients.end(), probe) != clients.end();
        });
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    // Gone from the list again, so tests count only their own clients.
    return served && X11Desktop::waitUntil(X11Desktop::deadlineAfter(5), [&] { return desktop.clients().empty(); });
}

}  // namespace ovra::test
