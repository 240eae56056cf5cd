#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "Platform/X11/X11Atoms.hpp"
#include "Platform/X11/X11Client.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// Reads client windows and the root's client lists from the server. Every call waits for the
// server's replies: it belongs on a worker thread, never on the main run loop. Errors come
// back with the replies, so nothing of this reaches the connection's event handlers.
class X11ClientReader {
public:
    // Titles are cut to this many bytes: a client may set a title of any size.
    static constexpr std::size_t maximumTitleBytes = 1024;

    X11ClientReader(std::shared_ptr<X11Connection> connection, const X11Atoms& atoms);

    std::optional<X11RootState> readRoot();
    // Asks for the client's structure and property changes; false when the window is gone.
    // Called before its first read, so that no change falls between the read and the events.
    bool selectEvents(xcb_window_t window);
    // None when the window is gone.
    std::optional<X11Client> readClient(xcb_window_t window);

private:
    std::shared_ptr<X11Connection> connection_;
    X11Atoms atoms_;
};

}  // namespace ovra::x11
