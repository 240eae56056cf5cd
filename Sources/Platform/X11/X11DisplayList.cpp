/*
 * Turns the X server's RandR monitors and dock struts into screen descriptions and keeps them
 * current. RandR, ConfigureNotify and property events reach one handler, which posts at most one
 * pending re-read to the run loop. That re-read asks the server for everything again, stores the
 * result, and calls the observers only if the descriptions differ from the last ones. Queries in
 * between are answered from the stored copy, without a round trip to the server.
 */
#include "Platform/X11/X11DisplayList.hpp"

#include <xcb/randr.h>

#include <cstdlib>

#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// Both rectangles have their origin at the top-left with y downwards, so the bottom edge of `root`
// becomes the lower y of the result. With a primary of 1920x1080 at (0, 0), a 1280x1024 monitor at
// (1920, 0) gives x = 1920 and y = 1080 - 1024 = 56.
Rect screenRectFromRoot(const Rect& root, const Rect& primaryRoot) {
    return Rect(root.minX() - primaryRoot.minX(), primaryRoot.maxY() - root.maxY(), root.width(), root.height());
}

std::shared_ptr<X11DisplayList> X11DisplayList::make(std::shared_ptr<X11Connection> connection,
                                                     platform::RunLoop& runLoop) {
    // The constructor is private, so `std::make_shared` cannot be used. Observation starts here
    // and not in the constructor because `weak_from_this` yields nothing until a shared pointer
    // owns the list.
    std::shared_ptr<X11DisplayList> list(new X11DisplayList(std::move(connection), runLoop));
    list->startObserving();
    // Events are asked for before the first read, so a change that falls between the two still
    // leads to another read.
    list->refresh();
    return list;
}

X11DisplayList::X11DisplayList(std::shared_ptr<X11Connection> connection, platform::RunLoop& runLoop)
    : connection_(std::move(connection)), runLoop_(runLoop) {}

void X11DisplayList::startObserving() {
    xcb_connection_t* raw = connection_->raw();
    const xcb_window_t root = connection_->root();
    if (const auto* randr = xcb_get_extension_data(raw, &xcb_randr_id); randr && randr->present) {
        // RandR events are numbered from a base the server picks. It stays 0 without the
        // extension, and `handle` then skips the RandR comparison.
        randrEventBase_ = randr->first_event;
        xcb_randr_select_input(raw, root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    }
    // `xrandr --setmonitor` sends no RandR event: the root's ConfigureNotify tells of it.
    connection_->addEventMask(root, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    connection_->flush();

    // Weak, so that the handler held by the connection does not keep the list alive.
    std::weak_ptr<X11DisplayList> weakSelf = weak_from_this();
    eventToken_ = connection_->addEventHandler([weakSelf](const xcb_generic_event_t& event) {
        if (auto self = weakSelf.lock()) self->handle(event);
    });
}

void X11DisplayList::handle(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client with SendEvent; the type is in the
    // lower seven.
    const std::uint8_t type = event.response_type & 0x7F;
    if (randrEventBase_ != 0 &&
        (type == randrEventBase_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEventBase_ + XCB_RANDR_NOTIFY)) {
        scheduleRefresh();
        return;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == connection_->root()) scheduleRefresh();
        return;
    }
    if (type != XCB_PROPERTY_NOTIFY) return;
    const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    const bool ofRoot = property.window == connection_->root();
    // New clients may bring struts; a client's strut changes on the client.
    if ((ofRoot && property.atom == connection_->atom("_NET_CLIENT_LIST")) ||
        (!ofRoot && (property.atom == connection_->atom("_NET_WM_STRUT_PARTIAL") ||
                     property.atom == connection_->atom("_NET_WM_STRUT")))) {
        scheduleRefresh();
    }
}

void X11DisplayList::scheduleRefresh() {
    // A burst of events (a mode change sends several) reads the displays once.
    if (refreshPosted_) return;
    refreshPosted_ = true;
    std::weak_ptr<X11DisplayList> weakSelf = weak_from_this();
    runLoop_.post([weakSelf] {
        if (auto self = weakSelf.lock()) {
            // Cleared before reading, so an event handled during the refresh can post another one.
            self->refreshPosted_ = false;
            self->refresh();
        }
    });
}

Size X11DisplayList::readRootSize() const {
    xcb_connection_t* raw = connection_->raw();
    auto* geometry = xcb_get_geometry_reply(raw, xcb_get_geometry(raw, connection_->root()), nullptr);
    // The size from the connection setup serves only when the geometry request fails; the reply
    // gives the root's present size.
    Size size{double(connection_->screen().width_in_pixels), double(connection_->screen().height_in_pixels)};
    if (geometry) size = {double(geometry->width), double(geometry->height)};
    std::free(geometry);
    return size;
}

std::vector<RandrMonitor> X11DisplayList::readMonitors(Size rootSize) const {
    auto monitors = readRandrMonitors(*connection_);
    if (monitors && !monitors->empty()) return *monitors;
    // A server without RandR 1.5 still shows its root window on one screen.
    return {RandrMonitor{connection_->root(), "Screen", Rect(Point{}, rootSize), true, {}}};
}

void X11DisplayList::refresh() {
    // A lost server answers nothing; the application is quitting then.
    if (connection_->hasError()) return;
    const Size rootSize = readRootSize();
    auto monitors = readMonitors(rootSize);
    const auto clients = readClientList(*connection_);
    // A client that changes its strut tells only through its own property.
    for (xcb_window_t client : clients) connection_->addEventMask(client, XCB_EVENT_MASK_PROPERTY_CHANGE);
    const auto struts = readDockStruts(*connection_, clients);
    // The replies may have brought events along that no readable socket will announce.
    connection_->dispatchSoon();
    const Rect primary = monitors.front().rootFrame;
    std::vector<platform::ScreenDescription> screens;
    for (const auto& monitor : monitors) {
        screens.push_back({monitor.nameAtom, monitor.name, screenRectFromRoot(monitor.rootFrame, primary),
                           screenRectFromRoot(visibleRootFrame(monitor.rootFrame, struts, rootSize), primary)});
    }
    // Stored before the comparison below, because root positions can change while the descriptions
    // stay equal: if every monitor moves 100 pixels right, the rectangles relative to the primary
    // are the same, but `primaryRootFrame_` is not.
    monitors_ = std::move(monitors);
    *primaryRootFrame_ = primary;
    if (screens == screens_) return;
    // The first read, done in `make`, fills the list without calling observers.
    const bool first = screens_.empty();
    screens_ = std::move(screens);
    if (first) return;
    // Copied first: a handler may add or end observations.
    auto observers = observers_;
    // The copy shares ownership of each function, so a handler that ends its own observation is
    // not destroyed while it runs.
    for (const auto& [identifier, handler] : observers) (*handler)();
}

std::vector<platform::ScreenDescription> X11DisplayList::screens() const { return screens_; }

std::optional<std::string> X11DisplayList::displayUUID(std::uint32_t displayNumber) const {
    for (const auto& monitor : monitors_) {
        if (monitor.nameAtom == displayNumber) return monitor.uuid().uuidString();
    }
    return std::nullopt;
}

platform::Subscription X11DisplayList::observeScreenParameters(std::function<void()> handler) {
    const std::uint64_t identifier = nextObserver_++;
    observers_[identifier] = std::make_shared<std::function<void()>>(std::move(handler));
    std::weak_ptr<X11DisplayList> weakSelf = weak_from_this();
    // The pointer is null but its deleter still runs when the last owner lets go, which ends the
    // observation. If the list is already gone, it does nothing.
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakSelf, identifier](void*) {
        if (auto self = weakSelf.lock()) self->observers_.erase(identifier);
    }));
}

std::function<Rect()> X11DisplayList::primaryRootFrame() const {
    // The function shares the rectangle itself, which `refresh` overwrites in place. Callers
    // therefore see later changes, and may go on calling it after the list is gone.
    std::shared_ptr<const Rect> frame = primaryRootFrame_;
    return [frame] { return *frame; };
}

}  // namespace ovra::x11
