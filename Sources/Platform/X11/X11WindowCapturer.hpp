#pragma once

#include <xcb/damage.h>
#include <xcb/shm.h>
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
// named, then read), no sooner than its interval allows, scaled to the size asked for. The
// picture comes through shared memory (MIT-SHM, some eight times faster for 800×600) where
// the server offers it and can reach our memory, else in the reply (GetImage), as from a
// server on another machine.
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

    enum class Transfer { sharedMemoryWhereOffered, reply };

    // None, with the reason in `error`, when the server does not answer or lacks the
    // Composite or Damage extension.
    static std::unique_ptr<X11WindowCapturer> open(const std::string& displayName, std::string* error,
                                                   Transfer transfer = Transfer::sharedMemoryWhereOffered);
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
    // Whether pictures come through shared memory.
    bool usesSharedMemory() const { return segment_.attached != 0; }

private:
    struct Running {
        Capture capture;
        xcb_damage_damage_t damage = 0;
        bool changed = true;
        std::chrono::steady_clock::time_point lastFrame{};
    };

    // One shared memory segment, attached on the server, grown when a picture needs more.
    struct Segment {
        xcb_shm_seg_t attached = 0;
        void* memory = nullptr;
        std::size_t size = 0;
    };

    X11WindowCapturer(xcb_connection_t* connection, int wakeRead, int wakeWrite, Transfer transfer);
    // A segment of at least `bytes`, attached; false (and none) when the server cannot attach one.
    bool holdSegment(std::size_t bytes);
    void releaseSegment();
    // The pixmap's pixels through the segment or in a reply; null when it cannot be read.
    std::uint32_t* readPixels(xcb_pixmap_t pixmap, std::uint16_t width, std::uint16_t height,
                                    std::shared_ptr<void>& keeper);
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
    // Used on the capture thread only, once it runs.
    Segment segment_;
    std::thread thread_;
};

}  // namespace ovra::x11
