#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/PixelImage.hpp"

namespace ovra::x11 {

// Reads the pictures of windows on a connection and a thread of its own, so that reading
// them never holds up the main run loop. Each captured window is redirected (automatically:
// the server still shows it) so that its picture is its own even where it is covered or off
// the screen; Damage says when it changed, and a changed window is read again (its pixmap
// named, then GetImage), no sooner than its interval allows, scaled to the size asked for.
class X11WindowCapturer {
public:
    using FrameHandler = std::function<void(std::shared_ptr<const platform::PixelImage> frame)>;

    struct Capture {
        xcb_window_t window = XCB_WINDOW_NONE;
        int width = 2;
        int height = 2;
        // Seconds between two frames at least.
        double interval = 1.0 / 60;
        // Called on the capturer's thread with every new frame.
        FrameHandler onFrame;
    };

    // None, with the reason in `error`, when the server does not answer or lacks the
    // Composite or Damage extension.
    static std::unique_ptr<X11WindowCapturer> open(const std::string& displayName, std::string* error);
    ~X11WindowCapturer();
    X11WindowCapturer(const X11WindowCapturer&) = delete;
    X11WindowCapturer& operator=(const X11WindowCapturer&) = delete;

    // Starts capturing; the first frame comes at once. None on success, else why not (the
    // window does not exist). Any thread.
    std::optional<std::string> begin(std::uint64_t identifier, Capture capture);
    // Ends a capture; its window is no longer redirected once nothing else captures it. No
    // frame of it is handed out after this returns. Any thread.
    void end(std::uint64_t identifier);

    // Windows redirected by us now, for tests.
    std::size_t redirectedWindowCount() const;

private:
    struct Running {
        Capture capture;
        xcb_damage_damage_t damage = 0;
        bool changed = true;
        std::chrono::steady_clock::time_point lastFrame{};
    };

    X11WindowCapturer(xcb_connection_t* connection, int wakeRead, int wakeWrite);
    void run();
    void wake();
    // True when a captured window changed.
    bool readEvents();
    // Milliseconds until the next changed window may be read; -1 when none waits.
    int captureDueWindows();
    std::shared_ptr<const platform::PixelImage> read(const Capture& capture);
    void release(xcb_window_t window, xcb_damage_damage_t damage);

    xcb_connection_t* connection_ = nullptr;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    mutable std::mutex mutex_;
    // Held while a frame is read and handed out, so `end` can wait for one in flight.
    std::mutex deliveryMutex_;
    std::map<std::uint64_t, Running> captures_;
    std::map<xcb_window_t, int> redirects_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ovra::x11
