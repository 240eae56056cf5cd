#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Platform/LifetimeToken.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

// The XInput 2 events of the root window, shared by everything of one connection that reads
// them: an XInput 2 selection replaces the one before it, so all readers go through one
// selection here, the union of what they want. Main thread only.
class X11RootInputEvents {
public:
    using Handler = std::function<void(const xcb_generic_event_t& event)>;

    // The one of this connection, made on first use.
    static std::shared_ptr<X11RootInputEvents> of(const std::shared_ptr<X11Connection>& connection);

    explicit X11RootInputEvents(std::shared_ptr<X11Connection> connection);
    ~X11RootInputEvents();
    X11RootInputEvents(const X11RootInputEvents&) = delete;
    X11RootInputEvents& operator=(const X11RootInputEvents&) = delete;

    // The minor version of XInput 2 the server speaks; none without XInput 2.
    std::optional<int> minorVersion() const { return minorVersion_; }
    // Hands every event of `eventType` (an XInput 2 event number) of the master devices to
    // `handler` while the token lives; none without XInput 2.
    [[nodiscard]] std::shared_ptr<void> subscribe(std::uint16_t eventType, Handler handler);

private:
    struct Subscriber {
        std::uint16_t eventType;
        Handler handler;
    };

    void select();
    void handle(const xcb_generic_event_t& event);

    std::shared_ptr<X11Connection> connection_;
    std::uint8_t opcode_ = 0;
    std::optional<int> minorVersion_;
    std::map<std::uint64_t, Subscriber> subscribers_;
    std::uint64_t nextSubscriber_ = 0;
    std::uint64_t selected_ = 0;
    std::shared_ptr<void> eventToken_;
    platform::LifetimeToken<X11RootInputEvents> lifetime_{*this};
};

}  // namespace ovra::x11
