/*
 * Runs ApplicationObserver against a simulated editor on virtual time. A test first arranges how
 * the editor answers registrations, then calls observe(), then changes windows and runs the main
 * loop. The handler appends what it is given to one vector, which the tests read afterwards.
 * Notifications wait in the main loop, so that vector says nothing about delivery until
 * runUntilIdle has been called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Ovra/Accessibility/ApplicationObserver.hpp"
#include "SimulatedDesktopFixture.hpp"

namespace ovra {
namespace {

using platform::AXError;

// Kept apart from the gtest fixture so that the table-driven test can build a new one for each
// case, while ObserverTests inherits the same helpers.
struct ObservedEditor {
    testing::SimulatedDesktop sim;
    std::vector<std::pair<std::string, AccessibilityElement>> received;

    // Returns null when no observer could be made. The handler captures this, so the observer must
    // be gone before this object is, and the object must stay where it is.
    std::unique_ptr<ApplicationObserver> observe() {
        return ApplicationObserver::make(*sim.accessibility, sim.editor,
                                         [this](const std::string& name, const AccessibilityElement& element) {
                                             received.emplace_back(name, element);
                                         });
    }

    void answerEveryRegistrationWith(AXError result) {
        for (const char* notification : ApplicationObserver::applicationNotifications) {
            sim.desktop.setRegistrationResult(sim.editor, notification, result);
        }
    }
};

struct ObserverTests : ::testing::Test, ObservedEditor {};

TEST(ApplicationObserverRegistrationTests, ResultsDecideWhetherThereIsAnObserver) {
    struct Case {
        const char* name;
        std::function<void(ObservedEditor&)> arrange;
        bool observes;
    };
    // One accepted registration is enough for an observer, and "already registered" counts as
    // accepted. No observer results when all of them fail or when the observer itself cannot be
    // created.
    const Case cases[] = {
        {"everyRegistrationAccepted", [](ObservedEditor&) {}, true},
        {"everyRegistrationFails",
         [](ObservedEditor& t) { t.answerEveryRegistrationWith(AXError::notificationUnsupported); }, false},
        {"everyRegistrationTimesOut", [](ObservedEditor& t) { t.answerEveryRegistrationWith(AXError::cannotComplete); },
         false},
        {"onlyTheLastIsAccepted",
         [](ObservedEditor& t) {
             t.answerEveryRegistrationWith(AXError::failure);
             // An empty result lifts the forced failure for this one name. It has to follow the
             // call above, which would otherwise set the failure again.
             t.sim.desktop.setRegistrationResult(t.sim.editor, "AXApplicationShown", std::nullopt);
         },
         true},
        {"allAlreadyRegistered",
         [](ObservedEditor& t) { t.answerEveryRegistrationWith(AXError::notificationAlreadyRegistered); }, true},
        {"observerCannotBeMade",
         [](ObservedEditor& t) { t.sim.desktop.setObserverCreationFailure(t.sim.editor, AXError::cannotComplete); },
         false},
    };
    for (const auto& c : cases) {
        // A new desktop for each case, so forced results from one case cannot decide the next.
        ObservedEditor t;
        c.arrange(t);
        EXPECT_EQ(t.observe() != nullptr, c.observes) << c.name;
    }
}

// Each registration asks the application; a hung one would hold the main thread for the
// messaging timeout nine times over, at every retry.
TEST_F(ObserverTests, AHungApplicationHoldsTheMakingForOneMessagingTimeoutOnly) {
    sim.desktop.setHung(sim.editor, true);
    const double before = sim.clock->monotonicTime();
    EXPECT_FALSE(observe());
    // The hung editor moves the virtual clock by one timeout per unanswered request. A difference
    // of exactly one timeout therefore shows that making the observer stopped at the first
    // request; nine tries would have moved the clock nine times as far.
    EXPECT_DOUBLE_EQ(sim.clock->monotonicTime() - before, sim.accessibility->messagingTimeout());

    sim.desktop.setHung(sim.editor, false);
    // The failed attempt leaves nothing behind that stops a later one for the same process.
    EXPECT_TRUE(observe());
}

TEST_F(ObserverTests, ObservesTheApplicationElement) {
    auto observer = observe();
    ASSERT_TRUE(observer);
    EXPECT_EQ(observer->processIdentifier(), sim.editor);
    EXPECT_EQ(observer->application(), AccessibilityElement{sim.desktop.applicationElement(sim.editor)});
    // Registering again on the same element is accepted.
    EXPECT_EQ(observer->addNotification(observer->application(), "AXWindowMoved"),
              AXError::notificationAlreadyRegistered);
}

TEST_F(ObserverTests, DeliversNotificationsOnTheMainLoopWithTheirElement) {
    const auto window = sim.createWindow();
    auto observer = observe();
    ASSERT_TRUE(observer);
    sim.desktop.setWindowFrame(window, Rect(300, 50, 800, 600));
    EXPECT_TRUE(received.empty());  // not before the main loop runs
    sim.mainLoop.runUntilIdle();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().first, "AXWindowMoved");
    EXPECT_EQ(received.front().second, AccessibilityElement{sim.desktop.windowElement(window)});
}

TEST_F(ObserverTests, WindowDestructionReachesTheSameHandler) {
    const auto window = sim.createWindow();
    const AccessibilityElement element{sim.desktop.windowElement(window)};
    auto observer = observe();
    ASSERT_TRUE(observer);
    // Registered on the window's element and not on the application's, yet it arrives through the
    // handler given to make.
    EXPECT_EQ(observer->addNotification(element, "AXUIElementDestroyed"), AXError::success);
    sim.desktop.closeWindow(window);
    sim.mainLoop.runUntilIdle();
    // Searched for and not expected at the front, so the test does not depend on what else the
    // close may send or in which order.
    const auto destroyed = std::find_if(received.begin(), received.end(),
                                        [](const auto& entry) { return entry.first == "AXUIElementDestroyed"; });
    ASSERT_NE(destroyed, received.end());
    EXPECT_EQ(destroyed->second, element);
}

TEST_F(ObserverTests, NoCallbackAfterRelease) {
    const auto window = sim.createWindow();
    auto observer = observe();
    ASSERT_TRUE(observer);
    sim.desktop.setWindowFrame(window, Rect(300, 50, 800, 600));  // on its way to the main loop
    // The move is already queued when the observer goes, so the first run of the loop checks that
    // a pending notification is dropped. The second move checks that later changes are not
    // delivered either.
    observer.reset();
    sim.mainLoop.runUntilIdle();
    sim.desktop.setWindowFrame(window, Rect(400, 50, 800, 600));
    sim.mainLoop.runUntilIdle();
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace ovra
