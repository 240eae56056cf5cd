/*
 * Builds an observer for one process, registers the notification list on its application element
 * and ties the observer to the main run loop. Construction goes through make, which returns an
 * object only after at least one registration was accepted. Notifications then pass from the
 * platform callback through a weakly held context to the handler.
 */
#include "Ovra/Accessibility/ApplicationObserver.hpp"

namespace ovra {

namespace {

bool isAccepted(platform::AXError result) {
    // A notification that is registered already is as good as a new registration.
    return result == platform::AXError::success || result == platform::AXError::notificationAlreadyRegistered;
}

}  // namespace

std::unique_ptr<ApplicationObserver> ApplicationObserver::make(platform::Accessibility& accessibility,
                                                               std::int32_t processIdentifier, Handler handler) {
    auto context = std::make_shared<Context>(Context{std::move(handler)});
    // The callback gets only a weak reference, so the observer's stored callback does not keep the
    // handler alive.
    std::weak_ptr<Context> weakContext = context;
    auto creation = accessibility.createObserver(
        processIdentifier, [weakContext](const platform::AXUIElement& element, const std::string& notification) {
            // The lock holds the context for the length of the call, so the handler stays valid
            // even if it causes this object to be released.
            auto context = weakContext.lock();
            if (!context || !context->handler) return;
            context->handler(notification, AccessibilityElement{element});
        });
    if (creation.error != platform::AXError::success || !creation.observer) return nullptr;

    auto application = AccessibilityElement::application(accessibility, processIdentifier);
    bool anyAccepted = false;
    for (const char* notification : applicationNotifications) {
        const auto result = creation.observer->addNotification(application.element, notification);
        // The application did not answer in time: it would not answer the rest either, and each
        // would hold the main thread for the whole messaging timeout. It is tried again later.
        if (result == platform::AXError::cannotComplete) return nullptr;
        if (isAccepted(result)) anyAccepted = true;
    }
    // One accepted notification is enough: an application that refuses eight of the nine is still
    // observed.
    if (!anyAccepted) return nullptr;

    // Scheduling comes last, so the early returns above have nothing to unschedule.
    creation.observer->scheduleOnMainRunLoop();
    return std::unique_ptr<ApplicationObserver>(new ApplicationObserver(
        processIdentifier, std::move(application), std::move(creation.observer), std::move(context)));
}

ApplicationObserver::ApplicationObserver(std::int32_t processIdentifier, AccessibilityElement application,
                                         std::unique_ptr<platform::AccessibilityObserver> observer,
                                         std::shared_ptr<Context> context)
    : processIdentifier_(processIdentifier),
      application_(std::move(application)),
      observer_(std::move(observer)),
      context_(std::move(context)) {}

// Runs before the members are destroyed, while the observer still exists; the context then goes
// before the observer, as members are destroyed in reverse order.
ApplicationObserver::~ApplicationObserver() { observer_->unscheduleFromMainRunLoop(); }

platform::AXError ApplicationObserver::addNotification(const AccessibilityElement& element,
                                                       const std::string& notification) {
    return observer_->addNotification(element.element, notification);
}

}  // namespace ovra
