#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/AccessibilityObserver.hpp"

namespace ovra {

// Subscribes to the accessibility notifications of one running application and hands each
// one, with the element that posted it, to the engine's handler on the main thread. Main
// thread only.
class ApplicationObserver {
public:
    using Handler = std::function<void(const std::string& notification, const AccessibilityElement& element)>;

    // Registered on the application element, in this order.
    static constexpr std::array<const char*, 9> applicationNotifications = {
        platform::AXNotification::windowCreated,        platform::AXNotification::focusedWindowChanged,
        platform::AXNotification::mainWindowChanged,    platform::AXNotification::windowMoved,
        platform::AXNotification::windowResized,        platform::AXNotification::windowMiniaturized,
        platform::AXNotification::windowDeminiaturized, platform::AXNotification::applicationHidden,
        platform::AXNotification::applicationShown,
    };

    // None when no observer can be made for the process or not one notification is accepted
    // (the engine retries later).
    static std::unique_ptr<ApplicationObserver> make(platform::Accessibility& accessibility,
                                                     std::int32_t processIdentifier, Handler handler);
    ~ApplicationObserver();
    ApplicationObserver(const ApplicationObserver&) = delete;
    ApplicationObserver& operator=(const ApplicationObserver&) = delete;

    std::int32_t processIdentifier() const { return processIdentifier_; }
    const AccessibilityElement& application() const { return application_; }

    // Further notifications (a window's "AXUIElementDestroyed") reach the same handler.
    platform::AXError addNotification(const AccessibilityElement& element, const std::string& notification);

private:
    // What the platform's callback reaches; it holds this only weakly, so a notification that
    // arrives after release finds nothing.
    struct Context {
        Handler handler;
    };

    ApplicationObserver(std::int32_t processIdentifier, AccessibilityElement application,
                        std::unique_ptr<platform::AccessibilityObserver> observer, std::shared_ptr<Context> context);

    std::int32_t processIdentifier_;
    AccessibilityElement application_;
    std::unique_ptr<platform::AccessibilityObserver> observer_;
    std::shared_ptr<Context> context_;
};

}  // namespace ovra
