/*
 * Drives a private X desktop from a test and reads back what the screen and the window properties
 * show. The constructor brings up the desktop, opens a second connection to it and attaches that
 * to the run loop; if either step fails it keeps the reason and leaves the connection null.
 * Waiting goes through one loop that hands out pending events, asks the caller's condition, then
 * sleeps on the connection's socket. The property, stacking and pixel queries are blocking round
 * trips on that same connection, so they need a successful start.
 */
#include "X11/InputSupport/InputTestDisplay.hpp"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace ovra::test {

InputTestDisplay::InputTestDisplay(WindowManager windowManager)
    : desktop_(X11Desktop::Options{.startsWindowManager = windowManager == WindowManager::openbox}) {
    if (!desktop_.isReady()) {
        failure_ = desktop_.failure();
        return;
    }
    std::string error;
    connection_ = x11::X11Connection::open(desktop_.display(), &error);
    if (!connection_) {
        failure_ = error;
        return;
    }
    connection_->attach(runLoop_);
}

// The connection goes before the server does.
InputTestDisplay::~InputTestDisplay() { connection_.reset(); }

bool InputTestDisplay::runUntil(const std::function<bool()>& done, double seconds) {
    return X11Desktop::waitUntil(X11Desktop::deadlineAfter(seconds), [&] {
        // Events go out before the question, so the condition sees their effects. This happens at
        // least once, even with zero seconds.
        runLoop_.runUntilIdle();
        return done();
    }, [&] {
        // A blocking query can pull events off the socket into xcb's own queue, where poll() can't
        // see them. The 20 ms limit bounds that delay, and also lets conditions that no X event
        // announces be asked again.
        pollfd descriptor{xcb_get_file_descriptor(connection_->raw()), POLLIN, 0};
        ::poll(&descriptor, 1, 20);
    });
}

void InputTestDisplay::runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool InputTestDisplay::run(std::vector<std::string> arguments, double seconds) {
    // The first entry names the program, so the vector must not be empty.
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    auto process = ToolProcess::program(program, std::move(arguments), {{"DISPLAY", desktop_.display()}});
    if (!process->started()) return false;
    // The run loop gets no turn from here while this waits.
    const bool succeeded = process->finish(seconds) == 0;
    // What arrived meanwhile is handed out now, as the application would have seen it.
    runLoop_.runUntilIdle();
    return succeeded;
}

bool InputTestDisplay::start(const std::string& program, std::vector<std::string> arguments) {
    // The desktop keeps this process, unlike the one in run(), which is gone when that call
    // returns.
    return desktop_.start(program, std::move(arguments)) != nullptr;
}

std::optional<std::uint32_t> InputTestDisplay::cardinal(xcb_window_t window, std::string_view name) {
    auto cookie = xcb_get_property(connection_->raw(), 0, window, connection_->atom(name), XCB_ATOM_CARDINAL, 0, 1);
    auto* reply = xcb_get_property_reply(connection_->raw(), cookie, nullptr);
    std::optional<std::uint32_t> value;
    // A missing property or one of another type comes back with no value bytes, so it yields
    // nullopt, as a failed request does.
    if (reply && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

std::optional<xcb_window_t> InputTestDisplay::waitForClient(const std::string& title, double seconds) {
    xcb_connection_t* raw = connection_->raw();
    std::optional<xcb_window_t> found;
    runUntil([&] {
        // Read anew on each turn, because the window manager changes the list as clients come and
        // go.
        auto cookie = xcb_get_property(raw, 0, connection_->root(), connection_->atom("_NET_CLIENT_LIST"),
                                       XCB_ATOM_WINDOW, 0, 1024);
        auto* reply = xcb_get_property_reply(raw, cookie, nullptr);
        if (!reply) return false;
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        // The length is in bytes and a window id takes four: 12 bytes are 3 windows.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int index = 0; index < count && !found; ++index) {
            auto* name = xcb_get_property_reply(
                raw, xcb_get_property(raw, 0, windows[index], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            // A client may vanish between the list and this query; its null reply just means no
            // match.
            if (name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                    static_cast<std::size_t>(xcb_get_property_value_length(name))) == title) {
                found = windows[index];
            }
            std::free(name);
        }
        std::free(reply);
        return found.has_value();
    }, seconds);
    return found;
}

std::vector<xcb_window_t> InputTestDisplay::stacking() {
    auto* reply = xcb_query_tree_reply(connection_->raw(), xcb_query_tree(connection_->raw(), connection_->root()),
                                       nullptr);
    std::vector<xcb_window_t> children;
    if (!reply) return children;
    const auto* windows = xcb_query_tree_children(reply);
    // The ids lie inside the reply, so they are copied before it is freed.
    children.assign(windows, windows + xcb_query_tree_children_length(reply));
    std::free(reply);
    return children;
}

xcb_window_t InputTestDisplay::topLevel(xcb_window_t window) {
    // Climbs one parent per turn until the parent is the root. With client 7 in frame 5 under the
    // root, the first turn moves to 5 and the second returns 5. A window that is gone ends the
    // climb with XCB_NONE.
    for (;;) {
        auto* reply = xcb_query_tree_reply(connection_->raw(), xcb_query_tree(connection_->raw(), window), nullptr);
        if (!reply) return XCB_NONE;
        const bool atRoot = reply->parent == reply->root;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (atRoot) return window;
        window = parent;
    }
}

std::uint32_t InputTestDisplay::pixel(int x, int y) {
    auto cookie = xcb_get_image(connection_->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(),
                                static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 1, 1, 0xFFFFFFFF);
    auto* reply = xcb_get_image_reply(connection_->raw(), cookie, nullptr);
    // Stays when the read fails, for instance outside the screen. It can't be mistaken for a
    // colour, since the mask below limits those to 0xFFFFFF.
    std::uint32_t value = 0xFFFFFFFF;
    if (reply && xcb_get_image_data_length(reply) >= 4) {
        std::memcpy(&value, xcb_get_image_data(reply), 4);
        value &= 0xFFFFFF;
    }
    std::free(reply);
    return value;
}

}  // namespace ovra::test
