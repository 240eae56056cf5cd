/*
 * Wraps one XCB connection: it caches atoms and hands the server's events to whichever handlers
 * are still registered. Once attached, a readable socket leads to onReadable, which drains XCB's
 * queue through handOut and then does the follow-up work in afterHandingOut. dispatchSoon posts
 * that same drain from another thread, while dispatchQueuedEvents takes only what is already
 * queued. The atom cache has its own mutex; the handlers and event masks have none, so they belong
 * to the main run loop.
 */
#include "Platform/X11/X11Connection.hpp"

#include <atomic>
#include <cstdlib>

namespace ovra::x11 {

// The token holds the only lasting strong reference and handlers_ keeps a weak one, so dropping
// the token is what unregisters a handler.
struct X11Connection::HandlerSlot {
    EventHandler handler;
};

std::shared_ptr<X11Connection> X11Connection::open(const std::string& displayName, std::string* error) {
    int screenNumber = 0;
    // xcb_connect does not return null on failure; it returns a connection in an error state,
    // which still has to be released with xcb_disconnect.
    xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (int code = xcb_connection_has_error(connection); code != 0) {
        xcb_disconnect(connection);
        if (error) {
            const char* shown = displayName.empty() ? std::getenv("DISPLAY") : displayName.c_str();
            *error = "Cannot connect to the X server " + std::string(shown ? shown : "(DISPLAY is not set)") +
                     " (XCB error " + std::to_string(code) + ").";
        }
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(connection, screenNumber));
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber)
    : connection_(connection), screenNumber_(screenNumber), drainPosted_(std::make_shared<std::atomic<bool>>(false)) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens are variable-length records, so they are stepped through rather than indexed: screen
    // 2 takes two steps. The result points into setup data owned by the connection.
    for (int index = 0; index < screenNumber_ && iterator.rem > 0; ++index) xcb_screen_next(&iterator);
    screen_ = iterator.data;
}

X11Connection::~X11Connection() {
    // The watch goes first, because disconnecting closes the descriptor it is watching.
    if (watch_) watch_->cancel();
    xcb_disconnect(connection_);
}

xcb_atom_t X11Connection::atom(std::string_view name) {
    {
        std::lock_guard lock(atomsMutex_);
        if (auto found = atoms_.find(std::string(name)); found != atoms_.end()) return found->second;
    }
    // The lock is released by now because internAtoms takes the same non-recursive mutex. Two
    // threads missing the same name both ask, and the server gives both the same atom.
    internAtoms({name});
    std::lock_guard lock(atomsMutex_);
    auto found = atoms_.find(std::string(name));
    return found == atoms_.end() ? xcb_atom_t{XCB_ATOM_NONE} : found->second;
}

void X11Connection::internAtoms(const std::vector<std::string_view>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (auto name : names)
        cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    for (std::size_t index = 0; index < names.size(); ++index) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookies[index], nullptr);
        // A name without a reply stays uncached, so a later atom() call asks for it again.
        if (!reply) continue;
        std::lock_guard lock(atomsMutex_);
        atoms_[std::string(names[index])] = reply->atom;
        std::free(reply);
    }
}

std::shared_ptr<void> X11Connection::addEventHandler(EventHandler handler) {
    auto slot = std::make_shared<HandlerSlot>(HandlerSlot{std::move(handler)});
    handlers_.push_back(slot);
    return slot;
}

void X11Connection::attach(platform::RunLoop& runLoop) {
    runLoop_ = &runLoop;
    // The connection owns the watch, so a strong reference in its callback would form a cycle and
    // keep both alive.
    std::weak_ptr<X11Connection> weakSelf = weak_from_this();
    watch_ = runLoop.watch(xcb_get_file_descriptor(connection_), platform::FdEvent::readable, [weakSelf] {
        if (auto self = weakSelf.lock()) self->onReadable();
    });
    // Events may already wait in the queue from replies read before the watch existed.
    dispatchSoon();
}

void X11Connection::setOnConnectionLost(std::function<void()> handler) { onConnectionLost_ = std::move(handler); }

bool X11Connection::hasError() const { return xcb_connection_has_error(connection_) != 0; }

void X11Connection::addEventMask(xcb_window_t window, std::uint32_t mask) {
    std::uint32_t& selected = eventMasks_[window];
    if ((selected | mask) == selected) return;
    selected |= mask;
    // The server replaces the old mask with this one, so the whole union is sent: with 0x3
    // selected, adding 0x4 sends 0x7 and adding 0x2 sends nothing.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &selected);
}

void X11Connection::flush() { xcb_flush(connection_); }

void X11Connection::dispatchSoon() {
    // The run loop is tested first, so a call before attach does not leave the flag set and block
    // later drains.
    if (!runLoop_ || drainPosted_->exchange(true)) return;
    std::weak_ptr<X11Connection> weakSelf = weak_from_this();
    runLoop_->post([weakSelf] {
        if (auto self = weakSelf.lock()) {
            // Cleared before draining, so a call that comes in during the drain can post another
            // one.
            self->drainPosted_->store(false);
            self->onReadable();
        }
    });
}

void X11Connection::onReadable() {
    // xcb_poll_for_event reads the socket once and then hands out what was queued.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) handOut(event);
    afterHandingOut();
}

void X11Connection::dispatchQueuedEvents() {
    xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_);
    if (!event) return;
    for (; event; event = xcb_poll_for_queued_event(connection_)) handOut(event);
    afterHandingOut();
}

void X11Connection::handOut(xcb_generic_event_t* event) {
    // A handler may register another and reallocate the vector, hence indices instead of
    // iterators. Expired slots are only erased after the drain, and the locked slot keeps a
    // handler alive even if it drops its own token.
    for (std::size_t index = 0; index < handlers_.size(); ++index) {
        if (auto slot = handlers_[index].lock()) slot->handler(*event);
    }
    // A destroyed window's selection went with it (and its id may come back for another).
    if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY)
        eventMasks_.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
    std::free(event);
}

void X11Connection::afterHandingOut() {
    std::erase_if(handlers_, [](const std::weak_ptr<HandlerSlot>& slot) { return slot.expired(); });
    if (hasError() && !lostReported_) {
        // Set before the callback so the loss is reported once. The watch is cancelled because a
        // closed socket stays readable and would keep waking the loop.
        lostReported_ = true;
        if (watch_) watch_->cancel();
        if (onConnectionLost_) onConnectionLost_();
    }
}


}  // namespace ovra::x11
