// The real Ovra on a real X desktop (Xvfb, openbox, xterms), measured from outside: how long a
// command takes until the X server has applied its final frames, against a minimal XCB client
// sending the same frames, and how start-up grows from 5 to 50 windows. Prints its figures.
#include <poll.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "Support/ApplicationUser.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace {

using namespace ovra;
using namespace ovra::test;
using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A client window's own area, without the window manager's frame, in root coordinates. Equality
// compares all four values exactly, and that comparison decides both whether a window still needs
// a frame and whether a frame was applied.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// A connection of its own that hears every ConfigureNotify of the given clients.
class ConfigureWatcher {
public:
    // Each X client has an event mask of its own on a window, so selecting here leaves the
    // selections of the window manager and of Ovra as they are.
    ConfigureWatcher(const std::string& display, const std::vector<xcb_window_t>& windows)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (xcb_window_t window : windows) xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        // The requests above are only buffered until something flushes them. This round trip makes
        // sure the server has processed them before the constructor returns, so no ConfigureNotify
        // after that is missed.
        xcb_aux_sync();
    }
    ~ConfigureWatcher() { xcb_disconnect(connection_); }

    // The time of each window's last ConfigureNotify, once none came for `quiet` seconds.
    std::map<xcb_window_t, Clock::time_point> lastEventsUntilQuiet(double quiet = 0.5) {
        // A window that never moved has no entry, so the size of the map is the number of windows
        // that changed. The times are taken when an event is read, and the quiet period that ends
        // the wait is therefore not part of them.
        std::map<xcb_window_t, Clock::time_point> last;
        auto quietSince = Clock::now();
        while (millisecondsBetween(quietSince, Clock::now()) < quiet * 1000) {
            // The poll ends after 10 ms at the latest, so the quiet period is checked even when
            // the server sends nothing.
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&descriptor, 1, 10);
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The mask drops the top bit, which marks events sent by another client. A window
                // manager tells a client of a move with such a synthetic ConfigureNotify, and it
                // has to count like a real one.
                if ((event->response_type & 0x7F) == XCB_CONFIGURE_NOTIFY) {
                    const auto now = Clock::now();
                    last[reinterpret_cast<xcb_configure_notify_event_t*>(event)->window] = now;
                    // Only a ConfigureNotify restarts the quiet period; other structure events are
                    // freed and do not prolong the wait.
                    quietSince = now;
                }
                std::free(event);
            }
        }
        return last;
    }
    xcb_connection_t* raw() const { return connection_; }

private:
    // Asking for the input focus changes nothing. Its reply arrives only after the server has
    // handled every earlier request on this connection.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
    xcb_connection_t* connection_;
};

// The position of xcb_get_geometry is relative to the parent, which is the frame once the window
// manager has reparented the window. Translating the window's own (0, 0) to the root gives the
// position on the screen. If either reply is missing, the result stays all zeros.
Geometry clientGeometry(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window) {
    Geometry result;
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (geometry && origin) result = {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(origin);
    return result;
}

// With no events the result is `from` itself, so a command that moved nothing measures as 0 ms.
Clock::time_point latest(const std::map<xcb_window_t, Clock::time_point>& events, Clock::time_point from) {
    Clock::time_point result = from;
    for (const auto& [window, time] : events) result = std::max(result, time);
    return result;
}

// One desktop with its xterms, a user's settings and the Ovra process. prepare() has to succeed
// before startOvra(), which uses the port, environment and window list it fills in.
struct Session {
    X11Desktop desktop{{.width = 1280, .height = 800}};
    ApplicationUser user;
    std::uint16_t port = 0;
    std::vector<xcb_window_t> xterms;
    std::unique_ptr<ToolProcess> ovra;

    bool prepare(int windows) {
        if (!desktop.isReady()) return false;
        port = user.enableModelContextServer({{"hasCompletedGuidedStart", true}, {"animationsEnabled", false}});
        // The process started later gets this environment: it points to the desktop of this
        // session, and the empty WAYLAND_DISPLAY replaces one that the benchmark's own session may
        // have set.
        user.environment["DISPLAY"] = desktop.display();
        user.environment["WAYLAND_DISPLAY"] = "";
        for (int index = 0; index < windows; ++index) {
            ToolProcess* xterm = desktop.start("xterm", {"-T", "xterm " + std::to_string(index), "-e", "cat"});
            if (!xterm) return false;
            std::optional<xcb_window_t> window;
            // Each xterm must have its window before the next one starts, so `xterms` lists the
            // windows in the order of their creation.
            if (!X11Desktop::waitUntil(X11Desktop::deadlineAfter(20), [&] {
                    return (window = desktop.clientOfProcess(xterm->pid())).has_value();
                }))
                return false;
            xterms.push_back(*window);
        }
        return true;
    }
    std::size_t windowsInStrips() {
        auto layout = ApplicationUser::callTool(port, "get_layout");
        std::size_t count = 0;
        // No answer counts as no windows, which lets startOvra() ask again while the server is
        // still coming up.
        if (!layout) return 0;
        for (const auto& display : (*layout)["displays"])
            for (const auto& strip : display["strips"])
                for (const auto& column : strip["columns"]) count += column["windows"].size();
        return count;
    }
    // Milliseconds from the start of the process to all windows in its strips.
    std::optional<double> startOvra() {
        const auto started = Clock::now();
        ovra = ToolProcess::program(OVRA_APPLICATION, {"--desktop=x11"}, user.environment);
        // The process is asked again after a pause of 2 ms, so the figure includes up to one pause
        // and one call beyond the true moment. At least one xterm is needed: with none, the
        // unanswered first call would already match.
        if (!X11Desktop::waitUntil(X11Desktop::deadlineAfter(60), [&] { return windowsInStrips() == xterms.size(); },
                                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }))
            return std::nullopt;
        return millisecondsBetween(started, Clock::now());
    }
    // This body runs before the members are destroyed, so Ovra ends while its X server is still
    // there.
    ~Session() {
        if (ovra && ovra->started()) {
            ::kill(ovra->pid(), SIGTERM);
            ovra->finish(20);
        }
    }
};

void commandAgainstMinimalClient() {
    Session session;
    if (!session.prepare(10) || !session.startOvra()) {
        std::puts("command: the desktop could not be prepared");
        return;
    }
    ConfigureWatcher watcher(session.desktop.display(), session.xterms);
    // Focus starts at the first window and everything settles, so the events recorded next belong
    // to focus-last alone.
    session.user.runTool("focus-first");
    watcher.lastEventsUntilQuiet();

    const auto sent = Clock::now();
    session.user.runTool("focus-last");
    const auto ovraEvents = watcher.lastEventsUntilQuiet();
    const double ovraTime = millisecondsBetween(sent, latest(ovraEvents, sent));
    std::map<xcb_window_t, Geometry> final;
    // Read only after the quiet period, so these are the resting frames and not those of a move
    // under way.
    for (const auto& [window, time] : ovraEvents) final[window] = clientGeometry(watcher.raw(), session.desktop.root(), window);

    // Ovra stopped (its windows return into view), the same final frames sent directly.
    session.user.runTool("toggle-management");
    // The frames that change when management stops must settle first, or their events would be
    // counted in the baseline.
    watcher.lastEventsUntilQuiet();
    xcb_connection_t* raw = watcher.raw();
    const xcb_atom_t moveResize = session.desktop.atom("_NET_MOVERESIZE_WINDOW");
    std::size_t requests = 0;
    const auto baselineSent = Clock::now();
    for (const auto& [window, geometry] : final) {
        // A window already in place is skipped, since moving it to where it stands would show
        // nothing.
        if (clientGeometry(raw, session.desktop.root(), window) == geometry) continue;
        // North-west gravity: the frame's position; all four values; sent as a pager would.
        const auto extents = session.desktop.cardinals(window, "_NET_FRAME_EXTENTS").value_or(std::vector<std::uint32_t>(4, 0));
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = moveResize;
        message.data.data32[0] = 1 | (0xF << 8) | (2 << 12);
        // _NET_FRAME_EXTENTS lists left, right, top, bottom, hence indices 0 and 2. A client at x
        // 105 with a left border of 5 is asked for x 100; the size stays that of the client area.
        message.data.data32[1] = static_cast<std::uint32_t>(geometry.x - static_cast<int>(extents[0]));
        message.data.data32[2] = static_cast<std::uint32_t>(geometry.y - static_cast<int>(extents[2]));
        message.data.data32[3] = static_cast<std::uint32_t>(geometry.width);
        message.data.data32[4] = static_cast<std::uint32_t>(geometry.height);
        xcb_send_event(raw, 0, session.desktop.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        ++requests;
    }
    xcb_flush(raw);
    const auto baselineEvents = watcher.lastEventsUntilQuiet();
    const double baselineTime = millisecondsBetween(baselineSent, latest(baselineEvents, baselineSent));
    std::size_t applied = 0;
    // Each comparison adds 0 or 1, so `applied` counts the windows that ended exactly at the frame
    // Ovra gave them.
    for (const auto& [window, geometry] : final) applied += clientGeometry(raw, session.desktop.root(), window) == geometry;

    std::printf("command focus-last, 10 xterms, animation off: %zu windows changed; Ovra %.1f ms to the last "
                "ConfigureNotify (the ovra process included)\n",
                ovraEvents.size(), ovraTime);
    std::printf("minimal XCB client, the same final frames for the %zu windows not there: %.1f ms (%zu of %zu frames "
                "applied); ratio %.2f (goal <= 1.5)\n",
                requests, baselineTime, applied, final.size(), baselineTime > 0 ? ovraTime / baselineTime : 0.0);
}

// The session lives inside the loop, so the 5-window desktop and its Ovra are gone before the
// 50-window one starts. Starts of 400 ms and 1200 ms would give a ratio of 3.00; growth in
// proportion to the windows would give 10.
void startWithManyWindows() {
    std::optional<double> times[2];
    const int counts[2] = {5, 50};
    for (int index = 0; index < 2; ++index) {
        Session session;
        if (session.prepare(counts[index])) times[index] = session.startOvra();
        if (times[index]) {
            std::printf("start with %d xterms: %.0f ms from the process start to all of them in strips\n", counts[index],
                        *times[index]);
        } else {
            std::printf("start with %d xterms: could not be measured\n", counts[index]);
        }
    }
    if (times[0] && times[1]) std::printf("ratio 50 / 5 windows: %.2f\n", *times[1] / *times[0]);
}

}  // namespace

// A measurement that fails is only printed, and the exit status stays 0.
int main() {
    commandAgainstMinimalClient();
    startWithManyWindows();
    return 0;
}
