#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/X11/X11Atoms.hpp"
#include "Platform/X11/X11Client.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

class X11ClientReader;

enum class X11ClientChange {
    appeared,
    disappeared,
    moved,
    resized,
    minimized,
    restored,
    titleChanged,
    activeWindowChanged,
    currentDesktopChanged,
    applicationLaunched,
    applicationTerminated,
    frontmostApplicationChanged,
};

struct X11ClientEvent {
    X11ClientChange change = X11ClientChange::appeared;
    // The client concerned (the new active window for activeWindowChanged); none for the
    // changes of an application or of the desktop.
    xcb_window_t window = XCB_WINDOW_NONE;
    // The application concerned; 0 when there is none (no active window).
    std::int32_t processIdentifier = 0;
    friend bool operator==(const X11ClientEvent&, const X11ClientEvent&) = default;
};

// An application: the clients of one process identifier (see X11ApplicationIdentity).
struct X11Application {
    std::int32_t processIdentifier = 0;
    std::string className;
    friend bool operator==(const X11Application&, const X11Application&) = default;
};

// The client windows of the window manager and their properties, kept up to date from the
// server's events; the one source the accessibility interface, the window list and the
// workspace answer from. Events arrive on the main run loop; everything that waits for the
// server (reading a changed client) runs on a worker thread of its own, and the result is
// applied back on the main run loop, where the changes are announced. So the main run loop
// never waits for the server, and the answers (any thread) never wait for a client.
class X11ClientRegistry : public std::enable_shared_from_this<X11ClientRegistry> {
public:
    using Listener = std::function<void(const X11ClientEvent&)>;

    // `primaryDisplayFrame` gives the primary display's rectangle in root coordinates (its
    // top-left is the origin of global coordinates); it is called on the main run loop only.
    static std::shared_ptr<X11ClientRegistry> make(std::shared_ptr<X11Connection> connection,
                                                   platform::RunLoop& mainRunLoop,
                                                   std::function<Rect()> primaryDisplayFrame);
    ~X11ClientRegistry();
    X11ClientRegistry(const X11ClientRegistry&) = delete;
    X11ClientRegistry& operator=(const X11ClientRegistry&) = delete;

    // Main run loop. Selects the root's events and starts the first read of every client.
    void start();
    // Main run loop. Every change is announced to every listener until the token is dropped.
    [[nodiscard]] std::shared_ptr<void> addListener(Listener listener);
    // Main run loop: asks `primaryDisplayFrame` again (the displays changed).
    void primaryDisplayDidChange();

    // Any thread.
    bool isLoaded() const;
    // Waits until the first read of every client is in; false when it is not in by then.
    bool waitUntilLoaded(double seconds) const;
    std::optional<X11Client> client(xcb_window_t window) const;
    // In the order of _NET_CLIENT_LIST.
    std::vector<X11Client> clients() const;
    X11RootState rootState() const;
    // In the order in which they first appeared.
    std::vector<X11Application> applications() const;
    // Where the global origin lies in root coordinates.
    Point globalOrigin() const;
    // Valid once loaded.
    const X11Atoms& atoms() const { return atoms_; }
    X11Connection& connection() const { return *connection_; }

private:
    X11ClientRegistry(std::shared_ptr<X11Connection> connection, platform::RunLoop& mainRunLoop,
                      std::function<Rect()> primaryDisplayFrame);

    // Main run loop.
    void handle(const xcb_generic_event_t& event);
    std::optional<xcb_window_t> clientOwning(xcb_window_t window) const;
    // Reads the client `window` is or frames, or remembers that an event about it found none.
    void readOwnerOf(xcb_window_t window);
    void scheduleRootRead();
    void scheduleClientRead(xcb_window_t window);
    void applyRoot(const X11RootState& root, std::vector<X11Client> added, const std::vector<xcb_window_t>& removed);
    void applyClient(xcb_window_t window, const std::optional<X11Client>& client);
    void forget(xcb_window_t window);
    // With the mutex held: the applications in order of first appearance.
    void recomputeApplications();
    void rebuildOwners();
    void announce(const std::vector<X11ClientEvent>& events);
    void announceApplicationChanges(const std::vector<X11Application>& before, std::vector<X11ClientEvent>& events);

    // Worker thread.
    void readRoot();
    void readClient(xcb_window_t window);

    std::shared_ptr<X11Connection> connection_;
    platform::RunLoop& mainRunLoop_;
    std::function<Rect()> primaryDisplayFrame_;
    std::shared_ptr<void> eventToken_;

    X11Atoms atoms_;
    std::atomic<bool> atomsReady_ = false;

    mutable std::mutex mutex_;
    mutable std::condition_variable loadedCondition_;
    bool loaded_ = false;
    std::map<xcb_window_t, X11Client> clients_;
    X11RootState root_;
    std::vector<X11Application> applications_;
    Point globalOrigin_;

    // Main run loop only: clients and frames to the client they belong to; listeners.
    std::map<xcb_window_t, xcb_window_t> owners_;
    // The windows whose events found no client (until they are destroyed): a new client among
    // them may have changed after its first read.
    std::set<xcb_window_t> unownedEventWindows_;
    struct ListenerSlot;
    std::vector<std::weak_ptr<ListenerSlot>> listeners_;

    // Reads asked for and not yet begun, so a burst of events costs one read.
    std::mutex pendingMutex_;
    bool rootReadPending_ = false;
    std::set<xcb_window_t> pendingClientReads_;

    // Worker thread only.
    std::unique_ptr<X11ClientReader> reader_;
    std::set<xcb_window_t> known_;
    // Last, so that it is joined before the rest goes.
    std::unique_ptr<platform::ThreadSerialQueue> worker_;
};

}  // namespace ovra::x11
