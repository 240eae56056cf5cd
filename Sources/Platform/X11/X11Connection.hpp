#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/RunLoop.hpp"

namespace ovra::x11 {

// One connection to the X server, shared by every part of the X11 desktop. Requests may be
// sent from any thread (XCB is thread-safe); events are read and handed out on the main run
// loop only, after `attach`.
class X11Connection : public std::enable_shared_from_this<X11Connection> {
public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    // Connects to `displayName` (empty: $DISPLAY). None, with the reason in `error`, when no
    // server answers.
    static std::shared_ptr<X11Connection> open(const std::string& displayName, std::string* error = nullptr);

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* raw() const { return connection_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_window_t root() const { return screen_->root; }
    int screenNumber() const { return screenNumber_; }

    // The atom of `name`, interned once and cached; callable from any thread. XCB_ATOM_NONE
    // when the server does not answer.
    xcb_atom_t atom(std::string_view name);
    // Interns several at once with one round trip, so start-up does not pay one per name.
    void internAtoms(const std::vector<std::string_view>& names);

    // Every event and every error of unchecked requests (response type 0) reaches every
    // handler, in the order the server sent them, on the main run loop. The handler stays
    // until the returned token is dropped.
    [[nodiscard]] std::shared_ptr<void> addEventHandler(EventHandler handler);

    // Starts reading the connection on `runLoop` (its thread is the main thread from then on).
    void attach(platform::RunLoop& runLoop);
    // Called once, on the main run loop, when the connection breaks (the server went away).
    void setOnConnectionLost(std::function<void()> handler);
    bool hasError() const;

    // Adds `mask` to the events this connection selects on `window` (the root, above all):
    // event masks belong to the connection, so every part of the desktop adds to one union
    // rather than replacing what another selected. Main thread only.
    void addEventMask(xcb_window_t window, std::uint32_t mask);

    // Sends what is buffered. Callable from any thread.
    void flush();
    // A reply read on another thread can leave events in XCB's queue without waking the main
    // run loop: call this after such a read (any thread) and they are handed out soon.
    void dispatchSoon();
    // Hands out the events already in XCB's queue, without reading the socket. A reply read on
    // the main thread outside event dispatch (a timer's, a command's) queues the events that
    // came before it, and the socket no longer says they are there: the main loop calls this
    // before it waits. Main thread only.
    void dispatchQueuedEvents();

private:
    X11Connection(xcb_connection_t* connection, int screenNumber);
    void onReadable();
    void handOut(xcb_generic_event_t* event);
    void afterHandingOut();

    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    int screenNumber_ = 0;

    std::mutex atomsMutex_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;

    struct HandlerSlot;
    std::vector<std::weak_ptr<HandlerSlot>> handlers_;
    std::unordered_map<xcb_window_t, std::uint32_t> eventMasks_;
    platform::RunLoop* runLoop_ = nullptr;
    std::shared_ptr<platform::Cancellable> watch_;
    std::function<void()> onConnectionLost_;
    bool lostReported_ = false;
    // Guards against posting one drain per reply when many replies arrive at once.
    std::shared_ptr<std::atomic<bool>> drainPosted_;
};

}  // namespace ovra::x11
