/*
 * Opens one X11 connection, builds the platform services on top of it in dependency order and
 * bundles them for the application. The connection comes first, then the display list, then the
 * client registry, from which the accessibility, window list and workspace services are made.
 * Events arrive through the run loop the connection is attached to, so the client list fills only
 * as that loop turns, and a caller waits for it before starting the engine. Two checks, for a tray
 * manager and for a lost server, ask the server directly and block for the reply.
 */
#include "Ovra/Shell/X11System.hpp"

#include <QAbstractEventDispatcher>
#include <chrono>
#include <cstdlib>

#include "CommandInterface/CommandChannel.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"

namespace ovra {

std::unique_ptr<X11System> X11System::open(const std::string& display, platform::RunLoop& mainRunLoop,
                                           platform::DistributedNotificationCenter& notifications,
                                           std::shared_ptr<platform::LogSink> log, std::string* error) {
    // A failed connection ends here, so the constructor can use its connection without testing it.
    auto connection = x11::X11Connection::open(display, error);
    if (!connection) return nullptr;
    // Written with `new` because the constructor is private and `std::make_unique` could not reach
    // it.
    return std::unique_ptr<X11System>(new X11System(std::move(connection), display, mainRunLoop, notifications, std::move(log)));
}

// The order of the body matters: each service takes objects made above it. `clock_` has an empty
// owner, so it never deletes the run loop's clock.
X11System::X11System(std::shared_ptr<x11::X11Connection> connection, const std::string& display,
                     platform::RunLoop& mainRunLoop, platform::DistributedNotificationCenter& notifications,
                     std::shared_ptr<platform::LogSink> log)
    : mainRunLoop_(mainRunLoop),
      notifications_(notifications),
      log_(std::move(log)),
      // The run loop's own clock, so that deadlines and timers agree; the loop outlives it.
      clock_(std::shared_ptr<void>(), &mainRunLoop.clock()),
      connection_(std::move(connection)) {
    connection_->attach(mainRunLoop_);
    // Events queued by replies read outside event dispatch are handed out before the main loop
    // waits; else they wait for the next thing the server sends (a drop of a drag, say).
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        std::weak_ptr<x11::X11Connection> weakConnection = connection_;
        // The dispatcher is also the context object, so this link lasts as long as the dispatcher
        // and may outlive the system. The weak pointer turns it into a no-op once the connection
        // is gone, and keeps the link from holding the connection open.
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [weakConnection] {
            if (auto connection = weakConnection.lock()) connection->dispatchQueuedEvents();
        });
    }
    displayList_ = x11::X11DisplayList::make(connection_, mainRunLoop_);
    const auto primaryDisplay = displayList_->primaryRootFrame();
    clients_ = x11::X11ClientRegistry::make(connection_, mainRunLoop_, primaryDisplay);
    // Subscribed before the engine: the clients' global frames follow the primary display
    // before the engine reads them after a change.
    std::weak_ptr<x11::X11ClientRegistry> weakClients = clients_;
    // Held weakly, so the observer does not extend the registry's life.
    primaryDisplayFollowing_ = displayList_->observeScreenParameters([weakClients] {
        if (auto clients = weakClients.lock()) clients->primaryDisplayDidChange();
    });
    // Started only after the observer above is in place. Loading need not be finished when this
    // returns; `waitUntilClientsAreRead` waits for it.
    clients_->start();
    accessibility_ = std::make_shared<x11::X11Accessibility>(clients_);
    windowList_ = std::make_shared<x11::X11WindowList>(clients_);
    workspace_ = std::make_shared<x11::X11Workspace>(clients_);
    ownWindows_ = std::make_shared<x11::X11OwnWindows>(connection_, primaryDisplay,
                                                       [log = log_](const std::string& line) { log->append(line); });
    pointer_ = std::make_shared<x11::X11Pointer>(connection_, primaryDisplay);
    eventMonitors_ = std::make_shared<x11::X11EventMonitors>(connection_, primaryDisplay);
    hotKeys_ = std::make_shared<x11::X11HotKeyService>(connection_);
    std::weak_ptr<x11::X11HotKeyService> weakHotKeys = hotKeys_;
    // Lets the application's own windows ask whether a key press belongs to a hot key. When the
    // hot key service is gone the answer is false, and the press counts as an ordinary key.
    ownWindows_->setHotKeyTest([weakHotKeys](xcb_keycode_t keycode, std::uint16_t state) {
        auto hotKeys = weakHotKeys.lock();
        return hotKeys && hotKeys->isHotKey(keycode, state);
    });
    gestures_ = std::make_shared<x11::X11GestureEventTap>(connection_);
    pointerEventTaps_ = std::make_shared<x11::X11PointerEventTaps>(connection_, primaryDisplay);
    displayConfiguration_ = std::make_shared<x11::X11DisplayConfiguration>(connection_);
    keyboardLayout_ = std::make_unique<x11::X11KeyboardLayout>(connection_);
    screenCapture_ = std::make_shared<x11::X11ScreenCaptureAccess>();
    // Thumbnails are read on a connection of their own, off the main run loop.
    windowCapture_ = std::make_shared<x11::X11ScreenCapture>(display, mainRunLoop_, windowList_);
    preferenceDomains_ = std::make_shared<x11::X11PreferenceDomains>();
    // XCB buffers requests on the client side. Without this flush, requests still in the buffer
    // could wait there until a later flush or a blocking reply.
    connection_->flush();
}

bool X11System::hasSystemTray() {
    xcb_connection_t* raw = connection_->raw();
    // The selection name carries the screen number: screen 0 gives `_NET_SYSTEM_TRAY_S0`.
    const xcb_atom_t selection = connection_->atom("_NET_SYSTEM_TRAY_S" + std::to_string(connection_->screenNumber()));
    auto* reply = xcb_get_selection_owner_reply(raw, xcb_get_selection_owner(raw, selection), nullptr);
    // A failed request gives a null reply, which counts as no tray, just like a selection without
    // an owner.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

// The deadline is tested only between turns, so one long `turn` can overrun `seconds`. With zero
// seconds `turn` is not called at all, and a connection error ends the wait early.
bool X11System::waitUntilClientsAreRead(double seconds, const std::function<void()>& turn) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!clients_->isLoaded() && !connection_->hasError() && std::chrono::steady_clock::now() < deadline) turn();
    // Read again rather than inferred from how the loop ended: clients loaded during the last turn
    // count even if the deadline passed meanwhile.
    return clients_->isLoaded();
}

bool X11System::isConnectionLost() const {
    xcb_connection_t* raw = connection_->raw();
    // The focus itself is of no interest; waiting for the reply forces the round trip that brings
    // a broken connection to light. A null reply is fine to pass to `free`.
    std::free(xcb_get_input_focus_reply(raw, xcb_get_input_focus(raw), nullptr));
    return connection_->hasError();
}

ApplicationServices X11System::services() {
    // The engine shares the members built in the constructor, so calling this twice gives two
    // bundles over the same connection and client registry.
    EngineServices engine{mainRunLoop_,       clock_,   accessibility_, windowList_,
                          displayList_,       workspace_, ownWindows_,  pointer_,
                          ApplicationRequestQueues::threadQueues(), eventMonitors_, log_};
    return ApplicationServices{engine,
                               platform::UserDefaults::open(std::string(CommandChannel::bundleIdentifier)),
                               hotKeys_,
                               gestures_,
                               displayConfiguration_,
                               pointerEventTaps_,
                               notifications_,
                               screenCapture_,
                               windowCapture_,
                               preferenceDomains_,
                               // Linux has no update framework: checks find nothing.
                               [](std::weak_ptr<const platform::UpdaterDelegate> delegate) {
                                   return std::make_shared<sim::SimulatedSoftwareUpdater>(std::move(delegate));
                               }};
}

}  // namespace ovra
