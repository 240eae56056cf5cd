/*
 * Exercises a simulated desktop whose applications answer slowly, on virtual time, so that half a
 * second or a minute passes without real waiting. A test sets a delay, lag or step count, triggers
 * the change, then moves the loop to just before and just past the due moment and checks both
 * sides. State is read from the desktop or from accessibility elements, while notifications are
 * gathered in a log that the fixture's observer fills. The delay has to be set before the action
 * it should affect, and the loop has to run before the log can show anything.
 */
#include <algorithm>
#include <limits>

#include "DesktopTestSupport.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

// Applications that take their time: late notifications, late window-list entries, ignored
// activations, focus requests carried out late or never, and sizes reached in steps. All of it
// runs on the main run loop's virtual clock.
class LatencyTests : public DesktopTests {
protected:
    // Registers on the application element, so windows added afterwards are covered too. A second
    // call would replace the observer from the first one.
    void observe(const std::vector<std::string>& names) {
        observer = accessibility->createObserver(application, log.callback()).observer;
        for (const auto& name : names) observer->addNotification(desktop.applicationElement(application), name);
        observer->scheduleOnMainRunLoop();
    }
    // Reading empties the log, so each check sees just what arrived since the previous one. Call
    // it without using the result to discard notifications from the setup.
    std::vector<std::string> delivered() {
        auto names = log.names();
        log.received.clear();
        return names;
    }
    // Asks the window list and not the accessibility element, because a new window can have one
    // before it appears in the other.
    bool isListed(std::uint32_t window) const {
        const auto numbers = desktop.windowNumbersFrontToBack();
        return std::find(numbers.begin(), numbers.end(), window) != numbers.end();
    }
    // Yields nothing when the read fails, which keeps a failed read distinct from a wrong window
    // in the comparisons.
    std::optional<AXUIElement> focusedWindow() const {
        auto reply = desktop.applicationElement(application).copyAttributeValue("AXFocusedWindow");
        if (reply.error != AXError::success) return std::nullopt;
        return reply.value->asElement();
    }

    // Members are destroyed in reverse order, so the observer goes before the log whose callback
    // it was given.
    NotificationLog log;
    std::unique_ptr<platform::AccessibilityObserver> observer;
};

TEST_F(LatencyTests, NotificationsArriveAfterTheApplicationsDelayInOrder) {
    observe({"AXWindowMoved", "AXWindowResized"});
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    desktop.setNotificationDelay(application, 0.25);
    // Origin and size both change, so this one call posts a move and a resize. Creating the window
    // leaves no trace because the observer has not asked for that name.
    desktop.setWindowFrame(window, Rect(10, 40, 400, 400));
    loop.runUntilIdle();
    EXPECT_TRUE(delivered().empty());
    // Running until idle does not move the clock. The notifications are due at 0.25, so 0.24 is
    // just short of it and the next 0.02 reaches 0.26.
    loop.advance(0.24);
    EXPECT_TRUE(delivered().empty());
    loop.advance(0.02);
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowMoved", "AXWindowResized"}));

    // Other applications are not held up, and no delay means the next turn again.
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    NotificationLog otherLog;
    auto otherObserver = accessibility->createObserver(other, otherLog.callback()).observer;
    otherObserver->addNotification(desktop.applicationElement(other), "AXWindowCreated");
    otherObserver->scheduleOnMainRunLoop();
    // The first application still has its delay of 0.25 here, yet this notification arrives
    // without any advance of the clock.
    desktop.createWindow(other, {});
    loop.runUntilIdle();
    EXPECT_EQ(otherLog.names(), std::vector<std::string>{"AXWindowCreated"});

    desktop.setNotificationDelay(application, 0);
    // Only x changes, from 10 to 20, so no resize is expected beside the move.
    desktop.setWindowFrame(window, Rect(20, 40, 400, 400));
    loop.runUntilIdle();
    EXPECT_EQ(delivered(), std::vector<std::string>{"AXWindowMoved"});
}

TEST_F(LatencyTests, ALateNotificationIsLostWhenTheObserverGoesMeanwhile) {
    observe({"AXWindowMoved"});
    const auto window = addWindow("Window", Rect(0, 30, 300, 300));
    desktop.setNotificationDelay(application, 0.5);
    desktop.setWindowFrame(window, Rect(10, 40, 300, 300));
    loop.advance(0.2);
    // The move was posted at time 0 and is due at 0.5. The observer goes at 0.2, and running on to
    // 1.2 passes the due time with nobody left to tell.
    observer.reset();
    loop.advance(1);
    EXPECT_TRUE(delivered().empty());
}

TEST_F(LatencyTests, AWindowEntersTheWindowListAWhileAfterItsElementExists) {
    desktop.setWindowListDelay(application, 0.35);
    const auto window = addWindow("Late", Rect(0, 30, 300, 300));
    // The element answers at once; the window server does not know the window yet.
    EXPECT_EQ(element(window).copyAttributeValue("AXTitle").value, AXValue::text("Late"));
    EXPECT_FALSE(isListed(window));
    loop.advance(0.34);
    EXPECT_FALSE(isListed(window));
    loop.advance(0.02);
    EXPECT_TRUE(isListed(window));

    // Only windows made after the setting are late.
    desktop.setWindowListDelay(application, 0);
    EXPECT_TRUE(isListed(addWindow("Prompt", Rect(0, 30, 300, 300))));
}

TEST_F(LatencyTests, AnApplicationThatIgnoresActivationStaysBehind) {
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    desktop.createWindow(other, {});
    // Puts the other application in front first, otherwise a request that is ignored would look
    // the same as one that was heeded.
    desktop.activateApplication(other);
    addWindow("Window", Rect(0, 30, 300, 300));
    desktop.setIgnoresActivation(application, true);
    const AXUIElement app = desktop.applicationElement(application);
    // Success means the request was accepted, not that it was carried out. The two reads below
    // show that the application is still behind.
    EXPECT_EQ(app.setAttributeValue("AXFrontmost", AXValue::boolean(true)), AXError::success);
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, other);
    EXPECT_EQ(app.copyAttributeValue("AXFrontmost").value, AXValue::boolean(false));

    // The user can still bring it forward, and once it heeds again so can a request.
    desktop.activateApplication(application);
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
    desktop.activateApplication(other);
    desktop.setIgnoresActivation(application, false);
    app.setAttributeValue("AXFrontmost", AXValue::boolean(true));
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
}

TEST_F(LatencyTests, AFocusRequestTakesEffectLateOrNever) {
    observe({"AXFocusedWindowChanged"});
    const auto first = addWindow("First", Rect(0, 30, 300, 300));
    const auto second = addWindow("Second", Rect(0, 30, 300, 300));
    loop.runUntilIdle();
    // Drops the focus changes caused by adding the two windows, so that the later checks see those
    // of the requests alone.
    delivered();
    const AXUIElement app = desktop.applicationElement(application);

    desktop.setFocusRequestLag(application, 0.4);
    EXPECT_EQ(app.setAttributeValue("AXFocusedWindow", AXValue::element(element(first))), AXError::success);
    loop.advance(0.39);
    // The second window was added last and therefore holds the focus until the request is carried
    // out at 0.4.
    EXPECT_EQ(focusedWindow(), element(second));
    EXPECT_TRUE(delivered().empty());
    loop.advance(0.02);
    EXPECT_EQ(focusedWindow(), element(first));
    EXPECT_EQ(delivered(), std::vector<std::string>{"AXFocusedWindowChanged"});

    // "AXMain" is a focus request too; with an endless lag the previous window stays.
    desktop.setFocusRequestLag(application, std::numeric_limits<double>::infinity());
    EXPECT_EQ(element(second).setAttributeValue("AXMain", AXValue::boolean(true)), AXError::success);
    // A full minute passes without effect, although the request itself was answered with success.
    loop.advance(60);
    EXPECT_EQ(focusedWindow(), element(first));
    EXPECT_TRUE(delivered().empty());

    // A window that closes before its late focus arrives is not focused from the grave.
    desktop.setFocusRequestLag(application, 0.2);
    app.setAttributeValue("AXFocusedWindow", AXValue::element(element(second)));
    // The request is due at 0.2 and the window closes before the clock moves, so the request finds
    // no window when its time comes.
    desktop.closeWindow(second);
    loop.advance(1);
    EXPECT_EQ(focusedWindow(), element(first));
}

TEST_F(LatencyTests, ASizeIsReachedInSteps) {
    observe({"AXWindowResized"});
    const auto window = addWindow("Stepping", Rect(0, 30, 400, 300));
    desktop.setResizeSteps(window, 3, 0.1);
    EXPECT_EQ(element(window).setAttributeValue("AXSize", AXValue::size({700, 600})), AXError::success);
    // From 400 x 300 to 700 x 600 in three steps is 100 points a step in both directions. The
    // first step happens inside the call, the others follow at 0.1 and 0.2.
    EXPECT_EQ(desktop.window(window)->frame.size, (Size{500, 400}));
    loop.advance(0.11);
    EXPECT_EQ(desktop.window(window)->frame.size, (Size{600, 500}));
    loop.advance(0.1);
    EXPECT_EQ(desktop.window(window)->frame.size, (Size{700, 600}));
    // One notification for each step, not one for the whole request.
    EXPECT_EQ(delivered().size(), 3u);

    // A newer size abandons the steps of the older one; the minimum size still holds.
    desktop.setMinimumSize(window, Size{550, 0});
    element(window).setAttributeValue("AXSize", AXValue::size({100, 600}));
    // The minimum raises the requested width of 100 to 550. From 700 that is 150 points in three
    // steps, so the first one gives 650.
    EXPECT_EQ(desktop.window(window)->frame.size, (Size{650, 600}));
    element(window).setAttributeValue("AXSize", AXValue::size({1000, 600}));
    loop.advance(1);
    EXPECT_EQ(desktop.window(window)->frame.size, (Size{1000, 600}));
    // One step towards 550 and three towards 1000 make four. Had the two abandoned steps still
    // run, there would be more.
    EXPECT_EQ(delivered().size(), 4u);
}

}  // namespace
}  // namespace ovra::sim::testing
