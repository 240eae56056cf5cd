/*
 * Checks the life of an accessibility observer on the simulated desktop: creation, registration,
 * scheduling, delivery and release. Registrations belong to a pair of element and notification
 * name, and matching events reach the callback on a later turn of the main run loop. An observer
 * has to be scheduled before the event happens, and the loop has to run before the log can show
 * it. The desktop can also be told to refuse creation or to give a chosen answer to a
 * registration.
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;

class ObserverTests : public DesktopTests {
protected:
    // The element of the fixture's application, on which a registration covers its windows as
    // well.
    AXUIElement app() const { return desktop.applicationElement(application); }
};

TEST_F(ObserverTests, CreationFailsForAGoneProcessOrWhenTheApplicationRefuses) {
    NotificationLog log;
    // No application with this process number has been launched, which is answered differently
    // from a refusal by a running one.
    EXPECT_EQ(accessibility->createObserver(4242, log.callback()).error, AXError::illegalArgument);
    desktop.setObserverCreationFailure(application, AXError::cannotComplete);
    const auto refused = accessibility->createObserver(application, log.callback());
    EXPECT_EQ(refused.error, AXError::cannotComplete);
    EXPECT_EQ(refused.observer, nullptr);
    // The refusal lasts until it is taken back with an empty value. After that, creation works for
    // the same application.
    desktop.setObserverCreationFailure(application, std::nullopt);
    EXPECT_NE(accessibility->createObserver(application, log.callback()).observer, nullptr);
}

TEST_F(ObserverTests, RegistrationAnswersPerElementAndName) {
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));

    EXPECT_EQ(observer->addNotification(app(), "AXWindowCreated"), AXError::success);
    // The same element and name a second time is an error, while the same name on another element,
    // as in the next line, is a new registration.
    EXPECT_EQ(observer->addNotification(app(), "AXWindowCreated"), AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer->addNotification(element(window), "AXWindowCreated"), AXError::success);
    // An element of another process does not belong to this observer.
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    EXPECT_EQ(observer->addNotification(desktop.applicationElement(other), "AXWindowMoved"), AXError::illegalArgument);
    // Keeps the element from before the closing. It remains usable as a value, but registering on
    // it is refused once its window is gone.
    const AXUIElement closed = element(window);
    desktop.closeWindow(window);
    EXPECT_EQ(observer->addNotification(closed, "AXUIElementDestroyed"), AXError::invalidElement);
}

TEST_F(ObserverTests, AnApplicationCanBeToldToAnswerARegistrationWithAnyResult) {
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    // The answers are set per notification name and before the registration, which then returns
    // them in place of the usual result.
    desktop.setRegistrationResult(application, "AXWindowMoved", AXError::notificationUnsupported);
    desktop.setRegistrationResult(application, "AXWindowResized", AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer->addNotification(app(), "AXWindowMoved"), AXError::notificationUnsupported);
    EXPECT_EQ(observer->addNotification(app(), "AXWindowResized"), AXError::notificationAlreadyRegistered);
    observer->scheduleOnMainRunLoop();

    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    // Moves and resizes in one call, so both names have a reason to arrive and the log shows which
    // registration really took hold.
    desktop.setWindowFrame(window, Rect(10, 40, 400, 400));
    loop.runUntilIdle();
    // "Already registered" means registered: that notification arrives, the refused one does not.
    EXPECT_EQ(log.names(), std::vector<std::string>{"AXWindowResized"});

    // A hung application cannot answer at all, so even a name without a prepared result fails.
    desktop.setHung(application, true);
    EXPECT_EQ(observer->addNotification(app(), "AXWindowCreated"), AXError::cannotComplete);
}

TEST_F(ObserverTests, NotificationsArriveOnTheMainRunLoopOnlyWhileScheduled) {
    NotificationLog log;
    auto observer = accessibility->createObserver(application, log.callback()).observer;
    observer->addNotification(app(), "AXWindowCreated");
    observer->addNotification(app(), "AXFocusedWindowChanged");

    // What happens while the observer is not scheduled is lost and not saved up. After scheduling,
    // the log holds the two entries of the second window and none of this one.
    addWindow("Before scheduling", Rect(0, 30, 300, 300));
    loop.runUntilIdle();
    EXPECT_TRUE(log.received.empty());

    observer->scheduleOnMainRunLoop();
    const auto window = addWindow("After", Rect(0, 30, 300, 300));
    EXPECT_TRUE(log.received.empty()) << "never inside the call that caused it";
    loop.runUntilIdle();
    ASSERT_EQ(log.names(), (std::vector<std::string>{"AXWindowCreated", "AXFocusedWindowChanged"}));
    // The registration is on the application, but the notification carries the window it is about.
    EXPECT_EQ(log.received[0].second, element(window));

    observer->unscheduleFromMainRunLoop();
    addWindow("Unscheduled", Rect(0, 30, 300, 300));
    loop.runUntilIdle();
    // Still the two entries from before. The registrations were not removed, so it is the missing
    // schedule that stops the delivery.
    EXPECT_EQ(log.received.size(), 2u);
}

TEST_F(ObserverTests, ADestroyedWindowReachesRegistrationsOnItselfAndOnItsApplication) {
    NotificationLog onWindow;
    NotificationLog onApplication;
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    const auto other = addWindow("Other", Rect(0, 30, 300, 300));
    // Two observers on the same application, told apart by where they register: one on a single
    // window, the other on the application element.
    auto windowObserver = accessibility->createObserver(application, onWindow.callback()).observer;
    auto applicationObserver = accessibility->createObserver(application, onApplication.callback()).observer;
    windowObserver->addNotification(element(window), "AXUIElementDestroyed");
    applicationObserver->addNotification(app(), "AXUIElementDestroyed");
    windowObserver->scheduleOnMainRunLoop();
    applicationObserver->scheduleOnMainRunLoop();

    // Taken while the window is open, to compare with the element delivered after it has closed.
    const AXUIElement closed = element(window);
    // Closing a window nobody registered on individually reaches the application's observer but
    // not the one on the first window.
    desktop.closeWindow(other);
    desktop.closeWindow(window);
    loop.runUntilIdle();
    ASSERT_EQ(onWindow.received.size(), 1u);
    EXPECT_EQ(onWindow.received[0].second, closed);
    // Both closings arrive here, against one in the window's own log.
    EXPECT_EQ(onApplication.received.size(), 2u);
}

TEST_F(ObserverTests, NoCallbackRunsAfterReleaseEvenForANotificationAlreadyOnItsWay) {
    auto log = std::make_shared<NotificationLog>();
    auto observer = accessibility->createObserver(application, log->callback()).observer;
    observer->addNotification(app(), "AXWindowCreated");
    observer->scheduleOnMainRunLoop();
    addWindow("Delivered", Rect(0, 30, 300, 300));
    loop.runUntilIdle();
    // Shows that delivery works before the release, so that silence afterwards can be put down to
    // the release.
    ASSERT_EQ(log->received.size(), 1u);

    // The loop does not run between this and the reset, so the notification is still waiting when
    // the observer goes. The count has to stay at 1.
    addWindow("Posted before release", Rect(0, 30, 300, 300));
    observer.reset();
    loop.runUntilIdle();
    EXPECT_EQ(log->received.size(), 1u);
}

}  // namespace
}  // namespace ovra::sim::testing
