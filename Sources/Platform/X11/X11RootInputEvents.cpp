/*
 * Shares one XInput 2 selection among many subscribers. The constructor negotiates the version and
 * hooks into the connection's events; `subscribe` records a handler and `select` tells the server
 * the union of the wanted types. Arriving events go through `handle` to the handlers of their
 * type, and dropping a token removes its handler and narrows the selection again.
 */
#include "Platform/X11/X11RootInputEvents.hpp"

#include <xcb/xinput.h>

#include <cstdlib>

namespace ovra::x11 {
namespace {

// Gestures came with 2.4; raw events with 2.0.
constexpr std::uint32_t wantedMinorVersion = 4;

// Ends a subscription when the last holder lets go of it.
class Unsubscription {
public:
    explicit Unsubscription(std::function<void()> end) : end_(std::move(end)) {}
    ~Unsubscription() { end_(); }
    // A copy would run `end_` a second time.
    Unsubscription(const Unsubscription&) = delete;
    Unsubscription& operator=(const Unsubscription&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

std::shared_ptr<X11RootInputEvents> X11RootInputEvents::of(const std::shared_ptr<X11Connection>& connection) {
    // Weak, so the map keeps no instance alive. A live instance holds its connection, so an
    // address in use as a key cannot be taken by another connection; expired entries go first.
    static std::map<const X11Connection*, std::weak_ptr<X11RootInputEvents>> perConnection;
    std::erase_if(perConnection, [](const auto& entry) { return entry.second.expired(); });
    if (auto existing = perConnection[connection.get()].lock()) return existing;
    auto made = std::make_shared<X11RootInputEvents>(connection);
    perConnection[connection.get()] = made;
    return made;
}

X11RootInputEvents::X11RootInputEvents(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_->raw(), &xcb_input_id);
    if (!extension || !extension->present) return;
    opcode_ = extension->major_opcode;
    auto* reply = xcb_input_xi_query_version_reply(
        connection_->raw(), xcb_input_xi_query_version(connection_->raw(), 2, wantedMinorVersion), nullptr);
    if (reply && reply->major_version == 2) minorVersion_ = reply->minor_version;
    std::free(reply);
    // Tests whether a version was found, not its value: a server speaking 2.0 stores 0 and still
    // counts.
    if (!minorVersion_) return;
    eventToken_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11RootInputEvents::~X11RootInputEvents() {
    eventToken_.reset();
    if (selected_) {
        // With no subscribers left the union is 0, so `select` clears the selection on the server.
        subscribers_.clear();
        select();
    }
}

std::shared_ptr<void> X11RootInputEvents::subscribe(std::uint16_t eventType, Handler handler) {
    // The selection is a 64-bit mask, so event numbers from 64 up have no bit.
    if (!minorVersion_ || eventType >= 64) return nullptr;
    const std::uint64_t identifier = nextSubscriber_++;
    subscribers_.emplace(identifier, Subscriber{eventType, std::move(handler)});
    select();
    return std::make_shared<Unsubscription>(lifetime_.guard([identifier](X11RootInputEvents& events) {
        events.subscribers_.erase(identifier);
        events.select();
    }));
}

void X11RootInputEvents::select() {
    std::uint64_t wanted = 0;
    for (const auto& [identifier, subscriber] : subscribers_) wanted |= std::uint64_t{1} << subscriber.eventType;
    if (wanted == selected_) return;
    selected_ = wanted;
    // The mask is a list of 32-bit words, lowest event numbers first.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits[2];
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 2},
           {static_cast<std::uint32_t>(wanted), static_cast<std::uint32_t>(wanted >> 32)}};
    xcb_input_xi_select_events(connection_->raw(), connection_->root(), 1, &mask.head);
    connection_->flush();
}

void X11RootInputEvents::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != opcode_) return;
    // Copied: a handler may subscribe or end its subscription.
    const auto subscribers = subscribers_;
    for (const auto& [identifier, subscriber] : subscribers) {
        // The lookup in the live map skips a subscriber that an earlier handler of this same event
        // has removed. Map order is identifier order, so earlier subscribers are called first.
        if (subscriber.eventType == generic.event_type && subscribers_.count(identifier)) subscriber.handler(event);
    }
}

}  // namespace ovra::x11
