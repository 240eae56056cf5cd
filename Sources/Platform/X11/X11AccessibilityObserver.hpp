#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "Platform/AccessibilityObserver.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"

namespace ovra::x11 {

class X11Accessibility;

// The notifications of one application, made from the registry's changes of its clients:
// a client that appears is "AXWindowCreated", one that goes "AXUIElementDestroyed", a moved
// or resized frame "AXWindowMoved"/"AXWindowResized", _NET_WM_STATE_HIDDEN set or cleared
// "AXWindowMiniaturized"/"AXWindowDeminiaturized", and the active window becoming one of its
// clients "AXFocusedWindowChanged" and "AXMainWindowChanged". X has no hiding of whole
// applications, so "AXApplicationHidden" and "AXApplicationShown" are accepted and never
// posted. Deliveries run on the main run loop, from the registry's announcement itself, so
// none can come after the observer is gone.
class X11AccessibilityObserver final : public platform::AccessibilityObserver {
public:
    X11AccessibilityObserver(std::shared_ptr<X11ClientRegistry> registry, std::shared_ptr<X11Accessibility> system,
                             std::int32_t processIdentifier, platform::AXObserverCallback callback);
    ~X11AccessibilityObserver() override;

    platform::AXError addNotification(const platform::AXUIElement& element, const std::string& notification) override;
    void scheduleOnMainRunLoop() override;
    void unscheduleFromMainRunLoop() override;

private:
    void handle(const X11ClientEvent& event);
    // Posts `notification` for the client's element when it is registered on that element
    // or on the application element.
    void post(xcb_window_t window, const char* notification);

    std::shared_ptr<X11ClientRegistry> registry_;
    std::weak_ptr<X11Accessibility> system_;
    std::int32_t processIdentifier_;
    platform::AXObserverCallback callback_;
    std::mutex mutex_;
    // (element identifier, notification name)
    std::set<std::pair<std::uint64_t, std::string>> registrations_;
    std::shared_ptr<void> listenerToken_;
};

}  // namespace ovra::x11
