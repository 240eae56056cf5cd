// The notifications the engine's application observer receives from real X clients, and the
// refusals of registrations it cannot make.
#include <gtest/gtest.h>

#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/ApplicationObserver.hpp"
#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

using platform::AXError;
namespace N = platform::AXNotification;

// The defaulted equality compares the name and the element together, which is what lets receives()
// look for an exact pair with std::find.
struct Received {
    std::string notification;
    AccessibilityElement element;
    friend bool operator==(const Received&, const Received&) = default;
};

class X11AccessibilityObserverTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
    }

    // The callback keeps a plain pointer to the fixture, so an observer must not outlive it. The
    // test holds its observer in a local, which goes before the fixture does.
    std::unique_ptr<ApplicationObserver> observe(std::int32_t pid) {
        return ApplicationObserver::make(*x11.accessibility, pid, [this](const std::string& name, const AccessibilityElement& element) {
            received.push_back({name, element});
        });
    }

    // Searches everything received so far, not just what came after the last step. A pair that has
    // already arrived satisfies it at once, so waiting twice for the same notification of the same
    // element would prove nothing the second time.
    bool receives(const std::string& notification, const AccessibilityElement& element, double seconds = 5) {
        return x11.waitUntil(seconds, [&] {
            return std::find(received.begin(), received.end(), Received{notification, element}) != received.end();
        });
    }

    X11Platform x11;
    // In order of arrival and never cleared, so its size can also show that nothing new came in.
    std::vector<Received> received;
};

TEST_F(X11AccessibilityObserverTests, WindowsOfTheApplicationPostWhatTheyDo) {
    // Without a pid the two clients are one application, by their class.
    auto first = x11.startClient({"--no-pid", "--class", "SharedClass", "--title", "First"});
    ASSERT_TRUE(first);
    // The identifier comes from the registry, not from the process: these clients announce no pid,
    // so the registry assigns one to the group.
    const std::int32_t pid = x11.client(first->windows[0])->processIdentifier;
    // The observer has to exist before the second client starts, or that window's creation would
    // go unseen.
    auto observer = observe(pid);
    ASSERT_TRUE(observer);

    auto second = x11.startClient({"--no-pid", "--class", "SharedClass", "--title", "Second"});
    ASSERT_TRUE(second);
    const AccessibilityElement secondElement{x11.element(second->windows[0])};
    EXPECT_EQ(secondElement.element.processIdentifier(), pid);
    EXPECT_TRUE(receives(N::windowCreated, secondElement));
    // This is the only notification the test registers itself. It is registered on the window's
    // own element, so it can only be added once the window exists.
    EXPECT_EQ(observer->addNotification(secondElement, N::elementDestroyed), AXError::success);

    const AccessibilityElement firstElement{x11.element(first->windows[0])};
    // Both changes below are computed from this first frame. The second call repeats the shifted
    // origin and adds 50 to the width, so only the size differs from where the move left the
    // window.
    const Rect frame = *firstElement.frame();
    firstElement.setFrame(Rect(frame.origin.x + 40, frame.origin.y + 30, frame.size.width, frame.size.height), FrameChange::move);
    EXPECT_TRUE(receives(N::windowMoved, firstElement));
    firstElement.setFrame(Rect(frame.origin.x + 40, frame.origin.y + 30, frame.size.width + 50, frame.size.height), FrameChange::moveAndResize);
    EXPECT_TRUE(receives(N::windowResized, firstElement));

    // The other window is made active first, and the registry must have seen it. Otherwise the
    // first window might already be active, and activating it would change nothing to report.
    secondElement.activateWindow(pid, *x11.accessibility);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return x11.registry->rootState().activeWindow == second->windows[0]; }));
    firstElement.activateWindow(pid, *x11.accessibility);
    EXPECT_TRUE(receives(N::focusedWindowChanged, firstElement));
    EXPECT_TRUE(receives(N::mainWindowChanged, firstElement));

    firstElement.element.setAttributeValue(platform::AXAttribute::minimized, platform::AXValue::boolean(true));
    EXPECT_TRUE(receives(N::windowMiniaturized, firstElement));
    firstElement.element.setAttributeValue(platform::AXAttribute::minimized, platform::AXValue::boolean(false));
    EXPECT_TRUE(receives(N::windowDeminiaturized, firstElement));

    x11.desktop.stop(second->process);
    EXPECT_TRUE(receives(N::elementDestroyed, secondElement));

    // Once the observer is gone, nothing more arrives.
    observer.reset();
    // Counted after the observer is gone. The window is then really moved, and the loop turns a
    // little longer, so that a late notification would have time to show up as a larger count.
    const std::size_t count = received.size();
    firstElement.setFrame(Rect(0, 0, frame.size.width, frame.size.height), FrameChange::move);
    x11.waitUntil(2, [&] { return firstElement.frame()->origin == Point{0, 0}; });
    x11.turn(0.1);
    EXPECT_EQ(received.size(), count);
}

TEST_F(X11AccessibilityObserverTests, RefusesWhatItCannotObserve) {
    auto client = x11.startClient({"--title", "Observed"});
    auto other = x11.startClient({"--title", "Other"});
    ASSERT_TRUE(client && other);
    const std::int32_t pid = client->process->pid();
    // An unknown application is refused at creation, before there is an observer to register with.
    // Empty handlers are enough here, since the test looks at error codes alone.
    EXPECT_EQ(x11.accessibility->createObserver(999999, {}).error, AXError::illegalArgument);
    auto creation = x11.accessibility->createObserver(pid, {});
    ASSERT_EQ(creation.error, AXError::success);
    auto& observer = *creation.observer;
    const auto application = x11.accessibility->applicationElement(pid);
    // The same registration succeeds once and is then reported as a duplicate. An unsupported name
    // and another application's window each have their own error.
    EXPECT_EQ(observer.addNotification(application, N::windowMoved), AXError::success);
    EXPECT_EQ(observer.addNotification(application, N::windowMoved), AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.addNotification(application, "AXSelectedTextChanged"), AXError::notificationUnsupported);
    EXPECT_EQ(observer.addNotification(x11.element(other->windows[0]), N::elementDestroyed), AXError::illegalArgument);

    // Fetched while the window still lives: once the registry has dropped the client, element()
    // would return an empty element instead of one for a gone window.
    const auto window = x11.element(client->windows[0]);
    x11.desktop.stop(client->process);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return !x11.client(client->windows[0]); }));
    EXPECT_EQ(observer.addNotification(window, N::elementDestroyed), AXError::invalidElement);
}

}  // namespace
}  // namespace ovra::test
