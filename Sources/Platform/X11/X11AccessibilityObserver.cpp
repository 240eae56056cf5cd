/*
 * Turns the registry's client events into notifications for one application. addNotification
 * stores pairs of element identifier and name under the mutex, and scheduleOnMainRunLoop connects
 * handle to the registry. From then on handle drops events of other applications, maps each change
 * it knows to one or more names, and post calls the callback if such a pair is stored. A
 * notification therefore needs both a registration and a scheduled observer, in either order.
 */
#include "Platform/X11/X11AccessibilityObserver.hpp"

#include <algorithm>
#include <iterator>

#include "Platform/Accessibility.hpp"
#include "Platform/X11/X11Accessibility.hpp"

namespace ovra::x11 {

using platform::AXError;
namespace N = platform::AXNotification;

namespace {

// Also the gate for addNotification: a name that handle starts to post must be listed here too, or
// nobody can register for it.
constexpr const char* supportedNotifications[] = {
    N::windowCreated,       N::focusedWindowChanged,   N::mainWindowChanged,
    N::windowMoved,         N::windowResized,          N::windowMiniaturized,
    N::windowDeminiaturized, N::applicationHidden,     N::applicationShown,
    N::elementDestroyed,
};

}  // namespace

X11AccessibilityObserver::X11AccessibilityObserver(std::shared_ptr<X11ClientRegistry> registry,
                                                   std::shared_ptr<X11Accessibility> system,
                                                   std::int32_t processIdentifier,
                                                   platform::AXObserverCallback callback)
    : registry_(std::move(registry)),
      system_(system),
      processIdentifier_(processIdentifier),
      callback_(std::move(callback)) {}

X11AccessibilityObserver::~X11AccessibilityObserver() = default;

AXError X11AccessibilityObserver::addNotification(const platform::AXUIElement& element,
                                                  const std::string& notification) {
    if (element.processIdentifier() != processIdentifier_) return AXError::illegalArgument;
    const bool supported = std::any_of(std::begin(supportedNotifications), std::end(supportedNotifications),
                                       [&](const char* name) { return notification == name; });
    if (!supported) return AXError::notificationUnsupported;
    // The application element needs no lookup. A window element must name a client the registry
    // still holds, and one of this same application.
    if (element.identifier() != X11Accessibility::applicationIdentifier) {
        const auto window = X11Accessibility::windowOf(element);
        const auto client = window ? registry_->client(*window) : std::nullopt;
        if (!client || client->processIdentifier != processIdentifier_) return AXError::invalidElement;
    }
    std::lock_guard lock(mutex_);
    // insert reports false in second for a pair already present. The same name on the application
    // and on one of its windows makes two different pairs, so both are accepted.
    if (!registrations_.insert({element.identifier(), notification}).second) {
        return AXError::notificationAlreadyRegistered;
    }
    return AXError::success;
}

void X11AccessibilityObserver::scheduleOnMainRunLoop() {
    if (listenerToken_) return;
    // The lambda holds a bare this, so the registration must not outlive the observer.
    // listenerToken_ is the last member declared and so the first destroyed, before the mutex and
    // the set that handle uses.
    listenerToken_ = registry_->addListener([this](const X11ClientEvent& event) { handle(event); });
}

void X11AccessibilityObserver::unscheduleFromMainRunLoop() { listenerToken_.reset(); }

void X11AccessibilityObserver::handle(const X11ClientEvent& event) {
    if (event.processIdentifier != processIdentifier_) return;
    switch (event.change) {
        case X11ClientChange::appeared:
            post(event.window, N::windowCreated);
            break;
        case X11ClientChange::disappeared: {
            // Posted before the erase, which would remove the registration it has to match, and
            // before the lock, since post takes the same non-recursive mutex.
            post(event.window, N::elementDestroyed);
            // The element is gone; a window id the server reuses is another element.
            std::lock_guard lock(mutex_);
            std::erase_if(registrations_, [&](const auto& registration) {
                return registration.first == (X11Accessibility::windowIdentifierBit | event.window);
            });
            break;
        }
        case X11ClientChange::moved:
            post(event.window, N::windowMoved);
            break;
        case X11ClientChange::resized:
            post(event.window, N::windowResized);
            break;
        case X11ClientChange::minimized:
            post(event.window, N::windowMiniaturized);
            break;
        case X11ClientChange::restored:
            post(event.window, N::windowDeminiaturized);
            break;
        case X11ClientChange::activeWindowChanged:
            post(event.window, N::focusedWindowChanged);
            post(event.window, N::mainWindowChanged);
            break;
        default:
            break;
    }
}

void X11AccessibilityObserver::post(xcb_window_t window, const char* notification) {
    auto system = system_.lock();
    if (!system || !callback_) return;
    // Window 0x1400003 becomes 0x101400003, the form in which addNotification stored it.
    const std::uint64_t identifier = X11Accessibility::windowIdentifierBit | window;
    {
        std::lock_guard lock(mutex_);
        // One match is enough, and the callback runs once even when both pairs are registered. The
        // lock ends with this block, so the callback may itself call addNotification without
        // deadlock.
        const bool registered = registrations_.count({X11Accessibility::applicationIdentifier, notification}) ||
                                registrations_.count({identifier, notification});
        if (!registered) return;
    }
    // The element as the application's window; it stays equal to the one read before.
    callback_(platform::AXUIElement(system, processIdentifier_, identifier), notification);
}

}  // namespace ovra::x11
