#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraControl/Support/ToolProcess.hpp"

namespace ovra::test {

// A real X desktop for one test: its own Xvfb, openbox managing it, and the clients the test
// starts. Every process it started is told to end (SIGTERM), and killed when it does not,
// when the desktop goes, also when the test fails half-way.
class X11Desktop {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    struct Options {
        int width = 1280;
        int height = 800;
        // Without it the screen has no window manager (for tests of what a client does alone).
        bool startsWindowManager = true;
    };

    X11Desktop() : X11Desktop(Options{}) {}
    explicit X11Desktop(Options options);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // True when the server runs and, if asked for, the window manager owns the screen.
    bool isReady() const { return failure_.empty(); }
    // Why it is not ready, for the test's message.
    const std::string& failure() const { return failure_; }
    // The value of DISPLAY for its clients, such as ":3".
    const std::string& display() const { return display_; }
    // The desktop's own connection, for checks of what the server holds.
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // Starts `program` (looked up on PATH) with DISPLAY set to this desktop. The process is
    // ended with the desktop; null when it cannot be started.
    ToolProcess* start(const std::string& program, std::vector<std::string> arguments = {});
    // Our own test client (Tests/X11/Helper), with the arguments it documents.
    ToolProcess* startTestClient(std::vector<std::string> arguments);
    // Ends one started process now (SIGTERM, then SIGKILL after `seconds`).
    void stop(ToolProcess* process, double seconds = 2);

    static Deadline deadlineAfter(double seconds);
    // Asks `predicate` until it holds or the deadline passes; `step` runs between two
    // questions (a run loop's turn, say) and defaults to a pause of a few milliseconds.
    static bool waitUntil(Deadline deadline, const std::function<bool()>& predicate,
                          const std::function<void()>& step = {});

    // What the server holds now, read on the desktop's own connection.
    std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, const std::string& property);
    std::optional<std::string> text(xcb_window_t window, const std::string& property);
    // The managed client windows (_NET_CLIENT_LIST), empty without a window manager.
    std::vector<xcb_window_t> clients();
    // The first managed client whose WM_CLASS instance or class is `name`.
    std::optional<xcb_window_t> clientOfClass(const std::string& name);
    // A managed client window of the process, by _NET_WM_PID.
    std::optional<xcb_window_t> clientOfProcess(pid_t pid);
    xcb_atom_t atom(const std::string& name);
    // Asks the window manager for something as a pager would: the client message `type` about
    // `window` (the root for the desktop's own), sent to the root.
    void askWindowManager(xcb_window_t window, const std::string& type, std::vector<std::uint32_t> data);

private:
    bool startServer(const Options& options);
    bool startWindowManager();
    bool managesProbe();
    std::optional<std::vector<std::uint8_t>> property(xcb_window_t window, const std::string& name,
                                                      std::uint8_t* format = nullptr);

    std::unique_ptr<ToolProcess> server_;
    std::vector<std::unique_ptr<ToolProcess>> processes_;
    std::string display_;
    std::string failure_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace ovra::test
