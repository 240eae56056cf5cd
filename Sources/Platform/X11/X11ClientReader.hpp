#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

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
    // Asks for each client's structure and property changes; false for a window that is gone.
    // Called before its first read, so that no change falls between the read and the events.
    std::vector<bool> selectEvents(const std::vector<xcb_window_t>& windows);
    // In the order asked for; none for a window that is gone. Many clients cost the round trips
    // of one: every request of a batch goes out before the first reply is awaited.
    std::vector<std::optional<X11Client>> readClients(const std::vector<xcb_window_t>& windows);

private:
    struct ClientRequests;

    ClientRequests ask(xcb_window_t window) const;
    // Takes every reply of `requests`; `parent` is the client's parent window.
    std::optional<X11Client> collect(xcb_window_t window, const ClientRequests& requests, xcb_window_t& parent) const;
    // The frames of the clients from `first` on, whose parents are `parents`.
    void findFrames(std::vector<std::optional<X11Client>>& clients, std::size_t first,
                    std::vector<xcb_window_t>& parents);

    std::shared_ptr<X11Connection> connection_;
    X11Atoms atoms_;
};

}  // namespace ovra::x11
