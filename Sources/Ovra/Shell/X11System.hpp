#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Ovra/ApplicationServices.hpp"
#include "Platform/X11/X11Accessibility.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "Platform/X11/X11DisplayConfiguration.hpp"
#include "Platform/X11/X11DisplayList.hpp"
#include "Platform/X11/X11EventMonitors.hpp"
#include "Platform/X11/X11GestureEventTap.hpp"
#include "Platform/X11/X11HotKeyService.hpp"
#include "Platform/X11/X11KeyboardLayout.hpp"
#include "Platform/X11/X11OwnWindows.hpp"
#include "Platform/X11/X11Pointer.hpp"
#include "Platform/X11/X11PointerEventTaps.hpp"
#include "Platform/X11/X11PreferenceDomains.hpp"
#include "Platform/X11/X11ScreenCapture.hpp"
#include "Platform/X11/X11ScreenCaptureAccess.hpp"
#include "Platform/X11/X11WindowList.hpp"
#include "Platform/X11/X11Workspace.hpp"

namespace ovra {

// The system the application runs on in an X11 session: one connection to the X server read
// on the application's main run loop, and every service of the platform built on it.
class X11System {
public:
    // Connects to `display` (empty: $DISPLAY); none, with the reason in `error`, when no server
    // answers. The run loop and the notification center must outlive the system; what goes
    // wrong on the way is reported to `log`.
    static std::unique_ptr<X11System> open(const std::string& display, platform::RunLoop& mainRunLoop,
                                           platform::DistributedNotificationCenter& notifications,
                                           std::shared_ptr<platform::LogSink> log, std::string* error);
    X11System(const X11System&) = delete;
    X11System& operator=(const X11System&) = delete;

    ApplicationServices services();

    // Turns the run loop with `turn` until the window manager's clients are read, at most
    // `seconds`, so that the engine finds the windows when it starts.
    bool waitUntilClientsAreRead(double seconds, const std::function<void()>& turn);
    // Called once, on the main run loop, when the X server goes away.
    void setOnConnectionLost(std::function<void()> handler) { connection_->setOnConnectionLost(std::move(handler)); }
    // Asks the server (one round trip), so that a server gone before our connection read its
    // end is noticed too.
    bool isConnectionLost() const;
    // Whether a system tray manager owns the screen's tray selection now.
    bool hasSystemTray();

private:
    X11System(std::shared_ptr<x11::X11Connection> connection, const std::string& display,
              platform::RunLoop& mainRunLoop, platform::DistributedNotificationCenter& notifications,
              std::shared_ptr<platform::LogSink> log);

    platform::RunLoop& mainRunLoop_;
    platform::DistributedNotificationCenter& notifications_;
    std::shared_ptr<platform::LogSink> log_;
    std::shared_ptr<const platform::Clock> clock_;
    std::shared_ptr<x11::X11Connection> connection_;
    std::shared_ptr<x11::X11DisplayList> displayList_;
    std::shared_ptr<x11::X11ClientRegistry> clients_;
    platform::Subscription primaryDisplayFollowing_;
    std::shared_ptr<x11::X11Accessibility> accessibility_;
    std::shared_ptr<x11::X11WindowList> windowList_;
    std::shared_ptr<x11::X11Workspace> workspace_;
    std::shared_ptr<x11::X11OwnWindows> ownWindows_;
    std::shared_ptr<x11::X11Pointer> pointer_;
    std::shared_ptr<x11::X11EventMonitors> eventMonitors_;
    std::shared_ptr<x11::X11HotKeyService> hotKeys_;
    std::shared_ptr<x11::X11GestureEventTap> gestures_;
    std::shared_ptr<x11::X11PointerEventTaps> pointerEventTaps_;
    std::shared_ptr<x11::X11DisplayConfiguration> displayConfiguration_;
    std::unique_ptr<x11::X11KeyboardLayout> keyboardLayout_;
    std::shared_ptr<x11::X11ScreenCaptureAccess> screenCapture_;
    std::shared_ptr<x11::X11ScreenCapture> windowCapture_;
    std::shared_ptr<x11::X11PreferenceDomains> preferenceDomains_;
};

}  // namespace ovra
