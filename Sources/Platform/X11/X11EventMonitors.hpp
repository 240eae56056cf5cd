#pragma once

#include <functional>
#include <memory>

#include "Platform/EventMonitors.hpp"
#include "Platform/X11/X11Pointer.hpp"
#include "Platform/X11/X11RawButtons.hpp"
#include "Platform/X11/X11RootInputEvents.hpp"

namespace ovra::x11 {

// Global mouse monitors from the raw XInput 2 events of the root, which every client may read
// whatever window the pointer is over and whoever grabbed it. Raw events carry no position:
// the pointer is asked where it is, and the buttons are followed from the raw button events. They cannot tell which window an event went to, so the
// monitors also see the clicks on our own windows. Main thread only.
class X11EventMonitors final : public platform::EventMonitors {
public:
    X11EventMonitors(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay);

    // None without XInput 2.
    std::optional<platform::Subscription> addGlobalMonitor(platform::MouseEventKind kind, Handler handler) override;

private:
    std::shared_ptr<X11RootInputEvents> events_;
    std::shared_ptr<X11Pointer> pointer_;
    std::shared_ptr<X11RawButtons> buttons_;
};

}  // namespace ovra::x11
