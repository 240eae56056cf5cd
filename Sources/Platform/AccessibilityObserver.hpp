#pragma once

#include <functional>
#include <string>

#include "Platform/AXError.hpp"
#include "Platform/AXUIElement.hpp"

namespace ovra::platform {

// Receives the element that posted a notification and the notification's name. Runs on the
// main run loop.
using AXObserverCallback = std::function<void(const AXUIElement& element, const std::string& notification)>;

// The notification observer of one process (made by Accessibility::createObserver). Nothing
// is delivered until it is scheduled on the main run loop. Destroying it ends every
// registration at once: no callback runs afterwards, not even for a notification that was
// already on its way. Main thread only.
class AccessibilityObserver {
public:
    virtual ~AccessibilityObserver() = default;

    // Registers one notification on one element of the observed process; the element's own
    // notifications and, on the application element, those of all its windows arrive.
    // success, notificationAlreadyRegistered (the same name on the same element again),
    // invalidElement, notificationUnsupported, cannotComplete (no answer in time).
    virtual AXError addNotification(const AXUIElement& element, const std::string& notification) = 0;

    // Adds the observer's source to the main run loop (common modes); deliveries start.
    virtual void scheduleOnMainRunLoop() = 0;
    // Removes it again; notifications posted meanwhile are lost.
    virtual void unscheduleFromMainRunLoop() = 0;
};

}  // namespace ovra::platform
