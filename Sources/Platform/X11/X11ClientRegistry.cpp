/*
 * Keeps a picture of the client windows, the root's state and the running applications, and tells
 * listeners what changed in it. X events arrive on the main run loop and merely schedule reads; a
 * serial worker does the reads and posts the results back, where they are compared with the old
 * picture, stored and announced. The stored picture is guarded by mutex_, so other threads may
 * query it. known_ and the reader belong to the worker; owners_, unownedEventWindows_ and the
 * listeners belong to the main run loop. start must come before any read, as it queues the
 * creation of the reader.
 */
#include "Platform/X11/X11ClientRegistry.hpp"

#include <algorithm>
#include <chrono>

#include "Platform/X11/X11ClientReader.hpp"

namespace ovra::x11 {

// The registry holds this weakly and the caller of addListener holds it strongly, so its lifetime
// is that of the subscription.
struct X11ClientRegistry::ListenerSlot {
    Listener listener;
};

// The object must be owned by a shared_ptr before start runs, as start and the reads take weak
// references to it.
std::shared_ptr<X11ClientRegistry> X11ClientRegistry::make(std::shared_ptr<X11Connection> connection,
                                                           platform::RunLoop& mainRunLoop,
                                                           std::function<Rect()> primaryDisplayFrame) {
    return std::shared_ptr<X11ClientRegistry>(
        new X11ClientRegistry(std::move(connection), mainRunLoop, std::move(primaryDisplayFrame)));
}

// Sends nothing to the server and queues no work; that begins with start.
X11ClientRegistry::X11ClientRegistry(std::shared_ptr<X11Connection> connection, platform::RunLoop& mainRunLoop,
                                     std::function<Rect()> primaryDisplayFrame)
    : connection_(std::move(connection)),
      mainRunLoop_(mainRunLoop),
      primaryDisplayFrame_(std::move(primaryDisplayFrame)),
      worker_(std::make_unique<platform::ThreadSerialQueue>("ovra.x11.clients")) {}

// The jobs capture this object without holding it alive, unlike the posts to the main run loop,
// which hold weak references.
X11ClientRegistry::~X11ClientRegistry() {
    // The worker's jobs use this object: they end before anything else goes.
    worker_.reset();
}

// To be called once, on the main run loop. It does not wait for the first read: isLoaded turns
// true when the result of that read has been applied.
void X11ClientRegistry::start() {
    primaryDisplayDidChange();
    std::weak_ptr<X11ClientRegistry> weakSelf = weak_from_this();
    // A weak reference, so that the handler does not keep the registry alive through the
    // connection.
    eventToken_ = connection_->addEventHandler([weakSelf](const xcb_generic_event_t& event) {
        if (auto self = weakSelf.lock()) self->handle(event);
    });
    // Selected before the first read, so that no change falls between the two.
    connection_->addEventMask(connection_->root(),
                              XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    // XCB buffers requests, so without this the selection could stay unsent for a while.
    connection_->flush();
    // The queue runs its jobs in order, so the atoms and the reader exist before the root read
    // queued below, and before any later one.
    worker_->async([this] {
        atoms_ = X11Atoms::intern(*connection_);
        // Pairs with the acquire in handle: once the main run loop sees true, it also sees the
        // atoms written above.
        atomsReady_.store(true, std::memory_order_release);
        reader_ = std::make_unique<X11ClientReader>(connection_, atoms_);
    });
    scheduleRootRead();
}

// The listener lives as long as the returned token. Once the caller lets go of it, the listener is
// called no more, and its entry is swept out after the next announcement.
std::shared_ptr<void> X11ClientRegistry::addListener(Listener listener) {
    auto slot = std::make_shared<ListenerSlot>(ListenerSlot{std::move(listener)});
    listeners_.push_back(slot);
    return slot;
}

// The callback is called before the lock is taken, so it may query this registry itself. Without a
// callback the origin is that of an empty rectangle.
void X11ClientRegistry::primaryDisplayDidChange() {
    const Rect primary = primaryDisplayFrame_ ? primaryDisplayFrame_() : Rect();
    std::lock_guard lock(mutex_);
    globalOrigin_ = primary.origin;
}

bool X11ClientRegistry::isLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

// Returns false when the time runs out. The flag is set by applyRoot on the main run loop, so a
// wait on that loop holds up the very thing it waits for. It belongs on another thread.
bool X11ClientRegistry::waitUntilLoaded(double seconds) const {
    std::unique_lock lock(mutex_);
    return loadedCondition_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return loaded_; });
}

// A copy, so the caller keeps a consistent client while later reads replace the stored one.
std::optional<X11Client> X11ClientRegistry::client(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    auto found = clients_.find(window);
    if (found == clients_.end()) return std::nullopt;
    return found->second;
}

// In the order of the root's client list. A listed window without a record, such as one destroyed
// since that list was read, is left out.
std::vector<X11Client> X11ClientRegistry::clients() const {
    std::lock_guard lock(mutex_);
    std::vector<X11Client> result;
    for (xcb_window_t window : root_.clients) {
        if (auto found = clients_.find(window); found != clients_.end()) result.push_back(found->second);
    }
    return result;
}

X11RootState X11ClientRegistry::rootState() const {
    std::lock_guard lock(mutex_);
    return root_;
}

std::vector<X11Application> X11ClientRegistry::applications() const {
    std::lock_guard lock(mutex_);
    return applications_;
}

Point X11ClientRegistry::globalOrigin() const {
    std::lock_guard lock(mutex_);
    return globalOrigin_;
}

// MARK: Events (main run loop)

void X11ClientRegistry::handle(const xcb_generic_event_t& event) {
    if (!atomsReady_.load(std::memory_order_acquire)) return;  // the first read sees it all
    // The top bit marks events sent by another client. Window managers send ConfigureNotify that
    // way, so it is masked out and both kinds are handled alike.
    switch (event.response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == connection_->root()) {
                const xcb_atom_t rootAtoms[] = {atoms_.netClientList, atoms_.netClientListStacking,
                                                atoms_.netActiveWindow, atoms_.netCurrentDesktop};
                // Other properties of the root change nothing that is kept here, so they cost no
                // read.
                if (std::find(std::begin(rootAtoms), std::end(rootAtoms), notify.atom) != std::end(rootAtoms)) {
                    scheduleRootRead();
                }
            } else {
                // Whichever property changed, the whole client is read again; applyClient works
                // out what is different.
                readOwnerOf(notify.window);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            // The window may be a frame, as the root reports changes of its direct children.
            // readOwnerOf maps it to the client inside.
            readOwnerOf(notify.window);
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            readOwnerOf(notify.window);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
            readOwnerOf(notify.window);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            readOwnerOf(notify.window);
            break;
        }
        // Only the end of the client window itself removes the client. If client 10 sits in frame
        // 20, then owners_ maps 20 to 10, and the end of 20 alone leaves the client in place.
        case XCB_DESTROY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            // Dropped so that a destroyed window does not linger in the set, where a later window
            // with the same id would seem to have changed.
            unownedEventWindows_.erase(notify.window);
            // Gone at once: its element answers invalidElement from now on.
            if (owners_.count(notify.window) && owners_.at(notify.window) == notify.window) forget(notify.window);
            break;
        }
        default:
            break;
    }
}

// An unowned window may be a client whose first read is still under way. It is remembered so that
// applyRoot can read that client once more.
void X11ClientRegistry::readOwnerOf(xcb_window_t window) {
    if (auto client = clientOwning(window)) {
        scheduleClientRead(*client);
    } else {
        unownedEventWindows_.insert(window);
    }
}

// The client for a client window or for its frame. None for windows such as those the window
// manager does not manage.
std::optional<xcb_window_t> X11ClientRegistry::clientOwning(xcb_window_t window) const {
    auto found = owners_.find(window);
    if (found == owners_.end()) return std::nullopt;
    return found->second;
}

// At most one root read waits in the queue, so a burst of changes costs one read. The lock is let
// go before the job is queued.
void X11ClientRegistry::scheduleRootRead() {
    {
        std::lock_guard lock(pendingMutex_);
        if (rootReadPending_) return;
        rootReadPending_ = true;
    }
    worker_->async([this] { readRoot(); });
}

// Like the root read, but with one waiting read for each client: while window 10 waits, further
// events for it add nothing, and window 11 still gets its own.
void X11ClientRegistry::scheduleClientRead(xcb_window_t window) {
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingClientReads_.insert(window).second) return;
    }
    worker_->async([this, window] { readClient(window); });
}

// MARK: Reads (worker thread)

void X11ClientRegistry::readRoot() {
    {
        // Cleared before the read and not after it: a change that comes while the read is under
        // way must be able to queue another, or it would be lost.
        std::lock_guard lock(pendingMutex_);
        rootReadPending_ = false;
    }
    // A failed read counts as an empty root, so all known clients end up among the removed.
    auto root = reader_->readRoot().value_or(X11RootState{});
    std::vector<xcb_window_t> appeared;
    for (xcb_window_t window : root.clients) {
        // With 1, 2 and 3 known and 2, 3 and 4 listed, 4 has appeared and 1 is removed below.
        if (!known_.count(window)) appeared.push_back(window);
    }
    // The new clients together: their selections, then their reads, each in one go.
    const auto selected = reader_->selectEvents(appeared);
    // Windows that are gone already drop out here. They never enter known_, so they count as new
    // again if a later list still names them.
    std::vector<xcb_window_t> selectedWindows;
    for (std::size_t index = 0; index < appeared.size(); ++index) {
        if (selected[index]) selectedWindows.push_back(appeared[index]);
    }
    std::vector<X11Client> added;
    for (auto& client : reader_->readClients(selectedWindows)) {
        if (!client) continue;
        // Entered only once the read succeeded, so known_ holds no window without a client to
        // report.
        known_.insert(client->window);
        added.push_back(std::move(*client));
    }
    std::vector<xcb_window_t> removed;
    // Gathered first and erased afterwards, as erasing from the set while walking it would
    // invalidate the iterator.
    for (xcb_window_t window : known_) {
        if (std::find(root.clients.begin(), root.clients.end(), window) == root.clients.end()) {
            removed.push_back(window);
        }
    }
    for (xcb_window_t window : removed) known_.erase(window);
    // While it waits for replies, XCB may also take events off the socket into its own queue,
    // where a poll of the socket no longer shows them.
    connection_->dispatchSoon();
    // The post may run after the registry is gone, in which case it does nothing.
    std::weak_ptr<X11ClientRegistry> weakSelf = weak_from_this();
    mainRunLoop_.post([weakSelf, root = std::move(root), added = std::move(added), removed]() mutable {
        if (auto self = weakSelf.lock()) self->applyRoot(root, std::move(added), removed);
    });
}

void X11ClientRegistry::readClient(xcb_window_t window) {
    {
        std::lock_guard lock(pendingMutex_);
        // Cleared before the read for the same reason as the root's flag: a change during the read
        // must queue another one.
        pendingClientReads_.erase(window);
    }
    // The client was dropped while this read waited in the queue, so there is nothing left to
    // update.
    if (!known_.count(window)) return;
    // One window asked for gives exactly one entry, even if the window is gone, so front is there.
    auto client = std::move(reader_->readClients({window}).front());
    // A window of the same id in a later client list then counts as new, with its events selected
    // afresh.
    if (!client) known_.erase(window);
    connection_->dispatchSoon();
    std::weak_ptr<X11ClientRegistry> weakSelf = weak_from_this();
    mainRunLoop_.post([weakSelf, window, client = std::move(client)] {
        if (auto self = weakSelf.lock()) self->applyClient(window, client);
    });
}

// MARK: Applying what was read (main run loop)

void X11ClientRegistry::applyRoot(const X11RootState& root, std::vector<X11Client> added,
                                  const std::vector<xcb_window_t>& removed) {
    // Comes before the lock below, as it takes the same mutex itself.
    primaryDisplayDidChange();
    std::vector<X11ClientEvent> events;
    std::vector<X11Application> applicationsBefore;
    X11RootState rootBefore;
    std::int32_t frontmostBefore = 0;
    std::int32_t frontmostAfter = 0;
    {
        std::lock_guard lock(mutex_);
        // The state before the change, kept to find the differences once the new one is in place.
        applicationsBefore = applications_;
        rootBefore = root_;
        // The frontmost application is the one that owns the active window. It stays 0 when no
        // known client is active.
        if (auto active = clients_.find(root_.activeWindow); active != clients_.end()) {
            frontmostBefore = active->second.processIdentifier;
        }
        for (xcb_window_t window : removed) {
            auto found = clients_.find(window);
            // Already removed by a destroy event, which has announced it, so it is not announced a
            // second time.
            if (found == clients_.end()) continue;
            events.push_back({X11ClientChange::disappeared, window, found->second.processIdentifier});
            clients_.erase(found);
        }
        for (auto& client : added) {
            // Built before the move below, which leaves the client's contents unspecified.
            events.push_back({X11ClientChange::appeared, client.window, client.processIdentifier});
            clients_[client.window] = std::move(client);
        }
        // Set before the applications are worked out, as new ones take their order from the root's
        // client list.
        root_ = root;
        recomputeApplications();
        if (auto active = clients_.find(root_.activeWindow); active != clients_.end()) {
            frontmostAfter = active->second.processIdentifier;
        }
        loaded_ = true;
    }
    // The picture is complete and the lock released, so woken threads can read at once.
    loadedCondition_.notify_all();
    // Comes before any announcement, so that events are matched against the new clients and frames
    // from here on.
    rebuildOwners();
    // Events of a new client that came before this moment found no owner and were dropped:
    // one more read of the clients they were about catches what they told.
    for (const auto& event : events) {
        if (event.change != X11ClientChange::appeared) continue;
        // The client is there, as it was added above and only the main run loop removes clients.
        const X11Client& client = clients_.at(event.window);
        // Erased, not cleared: an event of a client whose read is still to come may be among them.
        const bool changed = unownedEventWindows_.erase(client.window) + unownedEventWindows_.erase(client.frame) > 0;
        // The counts are added and not joined with a short-circuiting or, so that both the client
        // and its frame leave the set.
        if (changed) scheduleClientRead(event.window);
    }

    std::vector<X11ClientEvent> ordered;
    // An application is launched before its first window appears, and its last window
    // disappears before it terminates.
    std::vector<X11ClientEvent> applicationEvents;
    // Only gathers the changes. They are split below so that launches go before the window events
    // and terminations after them.
    announceApplicationChanges(applicationsBefore, applicationEvents);
    for (const auto& event : applicationEvents) {
        if (event.change == X11ClientChange::applicationLaunched) ordered.push_back(event);
    }
    ordered.insert(ordered.end(), events.begin(), events.end());
    for (const auto& event : applicationEvents) {
        if (event.change == X11ClientChange::applicationTerminated) ordered.push_back(event);
    }
    // Carries the application of the new active window, or 0 if that window is not a known client.
    if (root.activeWindow != rootBefore.activeWindow) {
        ordered.push_back({X11ClientChange::activeWindowChanged, root.activeWindow, frontmostAfter});
    }
    // Separate from the active window: moving between two windows of one application changes that
    // window but not the frontmost application.
    if (frontmostAfter != frontmostBefore) {
        ordered.push_back({X11ClientChange::frontmostApplicationChanged, XCB_WINDOW_NONE, frontmostAfter});
    }
    if (root.currentDesktop != rootBefore.currentDesktop) {
        ordered.push_back({X11ClientChange::currentDesktopChanged, XCB_WINDOW_NONE, 0});
    }
    // Comes last and without the lock, so listeners can query the registry and find the new state.
    announce(ordered);
}

// Compares a fresh read with the stored client and announces what differs. No client means that
// the window is gone, which is handled as in a destroy event.
void X11ClientRegistry::applyClient(xcb_window_t window, const std::optional<X11Client>& client) {
    if (!client) {
        forget(window);
        return;
    }
    std::vector<X11ClientEvent> events;
    std::vector<X11Application> applicationsBefore;
    {
        std::lock_guard lock(mutex_);
        auto found = clients_.find(window);
        // Removed meanwhile (the root's list was read after this client).
        if (found == clients_.end()) return;
        // A copy, as the stored client is overwritten in the next step.
        const X11Client before = found->second;
        found->second = *client;
        applicationsBefore = applications_;
        if (before.processIdentifier != client->processIdentifier) {
            // It changed its pid: for the rest of the system another application's window.
            recomputeApplications();
            // These two stand for the whole change: a move or a new title found in the same read
            // is not announced separately.
            events.push_back({X11ClientChange::disappeared, window, before.processIdentifier});
            events.push_back({X11ClientChange::appeared, window, client->processIdentifier});
        } else {
            const std::int32_t pid = client->processIdentifier;
            const Rect was = before.frameRect();
            const Rect is = client->frameRect();
            // The outer rectangle counts, so a change of the frame alone shows up too. If the top
            // extent grows from 0 to 20 around an unmoved client, the origin rises by 20 and the
            // height grows by 20: both moved and resized.
            if (was.origin != is.origin) events.push_back({X11ClientChange::moved, window, pid});
            if (was.size != is.size) events.push_back({X11ClientChange::resized, window, pid});
            if (!before.isHidden && client->isHidden) events.push_back({X11ClientChange::minimized, window, pid});
            if (before.isHidden && !client->isHidden) events.push_back({X11ClientChange::restored, window, pid});
            if (before.title != client->title) events.push_back({X11ClientChange::titleChanged, window, pid});
        }
    }
    // The read may have found a new frame, so the map from windows to clients has to follow before
    // the next event comes.
    rebuildOwners();
    std::vector<X11ClientEvent> applicationEvents;
    announceApplicationChanges(applicationsBefore, applicationEvents);
    std::vector<X11ClientEvent> ordered;
    for (const auto& event : applicationEvents) {
        if (event.change == X11ClientChange::applicationLaunched) ordered.push_back(event);
    }
    ordered.insert(ordered.end(), events.begin(), events.end());
    for (const auto& event : applicationEvents) {
        if (event.change == X11ClientChange::applicationTerminated) ordered.push_back(event);
    }
    announce(ordered);
}

// Removes a client on a destroy event or a failed read. When both happen, the second finds nothing
// and returns, so the window disappears once for the listeners.
void X11ClientRegistry::forget(xcb_window_t window) {
    std::vector<X11ClientEvent> events;
    std::vector<X11Application> applicationsBefore;
    {
        std::lock_guard lock(mutex_);
        auto found = clients_.find(window);
        if (found == clients_.end()) return;
        applicationsBefore = applications_;
        events.push_back({X11ClientChange::disappeared, window, found->second.processIdentifier});
        clients_.erase(found);
        recomputeApplications();
    }
    rebuildOwners();
    // The worker must read it again should it come back (a reused window id).
    worker_->async([this, window] { known_.erase(window); });
    // Appended after the disappearance, so that a terminated application follows its last window.
    announceApplicationChanges(applicationsBefore, events);
    announce(events);
}

// Works out the applications from the clients; the caller holds mutex_. With applications 10 and
// 20 before, the last window of 10 gone and a new client of 30, the result is 20, 30. An
// application that stays also keeps the name it was first listed with.
void X11ClientRegistry::recomputeApplications() {
    std::vector<X11Application> result;
    auto present = [&](std::int32_t pid) {
        return std::any_of(result.begin(), result.end(), [pid](const auto& app) { return app.processIdentifier == pid; });
    };
    auto hasClient = [&](std::int32_t pid) {
        return std::any_of(clients_.begin(), clients_.end(),
                           [pid](const auto& entry) { return entry.second.processIdentifier == pid; });
    };
    // Those that were there keep their place; new ones follow in the client list's order.
    for (const auto& application : applications_) {
        if (hasClient(application.processIdentifier)) result.push_back(application);
    }
    for (xcb_window_t window : root_.clients) {
        auto found = clients_.find(window);
        if (found == clients_.end() || present(found->second.processIdentifier)) continue;
        result.push_back({found->second.processIdentifier, found->second.className});
    }
    // Clients that the root's list does not name still count, so that no client is left without
    // its application.
    for (const auto& [window, client] : clients_) {
        if (!present(client.processIdentifier)) result.push_back({client.processIdentifier, client.className});
    }
    applications_ = std::move(result);
}

// Built afresh so that frames no longer in use drop out. It must run after each change to clients_
// and before the next event is handled.
void X11ClientRegistry::rebuildOwners() {
    owners_.clear();
    // Main run loop: the only writer, so reading without the lock is safe here.
    for (const auto& [window, client] : clients_) {
        // Client 10 in frame 20 gives two entries, 10 to 10 and 20 to 10. A client without a frame
        // gives just the first.
        owners_[window] = window;
        if (client.frame != window) owners_[client.frame] = window;
    }
}

void X11ClientRegistry::announceApplicationChanges(const std::vector<X11Application>& before,
                                                   std::vector<X11ClientEvent>& events) {
    // Takes mutex_ itself, so the caller must have released it by now.
    const auto after = applications();
    auto contains = [](const std::vector<X11Application>& list, std::int32_t pid) {
        return std::any_of(list.begin(), list.end(), [pid](const auto& app) { return app.processIdentifier == pid; });
    };
    for (const auto& application : after) {
        if (!contains(before, application.processIdentifier)) {
            events.push_back({X11ClientChange::applicationLaunched, XCB_WINDOW_NONE, application.processIdentifier});
        }
    }
    for (const auto& application : before) {
        if (!contains(after, application.processIdentifier)) {
            events.push_back({X11ClientChange::applicationTerminated, XCB_WINDOW_NONE, application.processIdentifier});
        }
    }
}

// Takes one event to all listeners before the next, so they all see the same order. Call it
// without holding mutex_, as listeners may query the registry.
void X11ClientRegistry::announce(const std::vector<X11ClientEvent>& events) {
    for (const auto& event : events) {
        // A listener may add or drop listeners: go by index over what is there now.
        for (std::size_t index = 0; index < listeners_.size(); ++index) {
            // Holding the slot keeps the listener alive through its own call, even if it lets go
            // of its token there.
            if (auto slot = listeners_[index].lock()) slot->listener(event);
        }
    }
    // Swept only after the loops, so that the indices above stay valid while listeners come and
    // go.
    std::erase_if(listeners_, [](const auto& slot) { return slot.expired(); });
}

}  // namespace ovra::x11
