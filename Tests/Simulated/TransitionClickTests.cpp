/*
 * Checks clicks on minimize buttons and Dock items, and the transitions they start, all in
 * simulated time. click() only moves the pointer and changes the pressed buttons, and the desktop
 * works out what was hit. The effect of a transition shows once its duration has passed, so tests
 * look just before and just after that moment with advance().
 */
#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXValue;

class TransitionClickTests : public DesktopTests {
protected:
    // Moves first, so that both the press and the release happen at the location.
    void click(Point location) {
        desktop.movePointer(location);
        desktop.setPressedButtons(1);
        desktop.setPressedButtons(0);
    }
    Point centre(const Rect& frame) const { return {frame.midX(), frame.midY()}; }
    // Turns the loop before moving time, so that work already queued is handled at the current
    // time, and again afterwards for what has come due.
    void advance(double seconds) {
        loop.runUntilIdle();
        loop.advance(seconds);
        loop.runUntilIdle();
    }

    std::uint32_t window = addWindow("Notes", Rect(100, 100, 600, 400));
};

TEST_F(TransitionClickTests, AClickOnTheMinimizeButtonMinimizesAfterTheApplicationsDuration) {
    desktop.setMinimizeDuration(application, 0.3);
    click(centre(*desktop.minimizeButtonFrame(window)));
    advance(0.29);
    EXPECT_FALSE(desktop.window(window)->isMinimized);
    // Completes the duration: 0.29 + 0.01 = 0.3 s.
    advance(0.01);
    EXPECT_TRUE(desktop.window(window)->isMinimized);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);
    ASSERT_TRUE(desktop.dockItemFrame(window));
}

TEST_F(TransitionClickTests, OnlyAPressAndReleaseOnTheSameButtonIsAClick) {
    const Point button = centre(*desktop.minimizeButtonFrame(window));
    desktop.movePointer(button);
    desktop.setPressedButtons(1);
    // Takes the pointer off the button while it is pressed, so the release lands elsewhere.
    desktop.movePointer({button.x + 100, button.y});
    desktop.setPressedButtons(0);
    advance(0.1);
    EXPECT_FALSE(desktop.window(window)->isMinimized);
}

TEST_F(TransitionClickTests, AnOpenSheetDisablesTheMinimizeButton) {
    desktop.setSheetOpen(window, true);
    auto button = desktop.windowElement(window).copyAttributeValue("AXMinimizeButton").value->asElement();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->copyAttributeValue("AXEnabled").value, AXValue::boolean(false));
    click(centre(*desktop.minimizeButtonFrame(window)));
    advance(0.1);
    EXPECT_FALSE(desktop.window(window)->isMinimized);

    desktop.setSheetOpen(window, false);
    // The same button element as before answers with the new state, so it need not be fetched
    // again.
    EXPECT_EQ(button->copyAttributeValue("AXEnabled").value, AXValue::boolean(true));
}

TEST_F(TransitionClickTests, AClickOnTheDockItemRestoresTheWindowAndActivatesItsApplication) {
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    desktop.setMinimized(window, true);
    // Puts another application in front, so that the last check can pass only if the click
    // activates this one.
    desktop.activateApplication(other);
    desktop.setMinimizeDuration(application, 0.5);
    const auto item = *desktop.dockItemFrame(window);
    auto hit = desktop.accessibility()->systemWideElement().copyElementAtPosition(centre(item));
    ASSERT_TRUE(hit.element);
    EXPECT_EQ(hit.element->copyAttributeValue("AXTitle").value, AXValue::text("Notes"));

    click(centre(item));
    advance(0.4);
    EXPECT_TRUE(desktop.window(window)->isMinimized);
    // Restoring takes as long as minimizing: 0.4 + 0.1 = 0.5 s.
    advance(0.1);
    EXPECT_FALSE(desktop.window(window)->isMinimized);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
}

TEST_F(TransitionClickTests, ALaggingTabSwitchShowsBothTabsUntilTheOldOneLeaves) {
    WindowSpec spec;
    spec.title = "Second";
    desktop.setTabSwitchLag(application, 0.2);
    // Adding a tab also selects it, so the first window becomes the old tab that lingers for 0.2
    // s.
    const auto second = desktop.addTab(window, spec);
    EXPECT_TRUE(desktop.window(second)->isOnScreen);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    advance(0.2);
    EXPECT_FALSE(desktop.window(window)->isOnScreen);
    EXPECT_EQ(desktop.window(window)->frame, desktop.window(second)->frame);

    // The same lag applies when going back, with the roles of the tabs exchanged.
    desktop.selectTab(window);
    EXPECT_TRUE(desktop.window(window)->isOnScreen);
    EXPECT_TRUE(desktop.window(second)->isOnScreen);
    advance(0.2);
    EXPECT_FALSE(desktop.window(second)->isOnScreen);
}

}  // namespace
}  // namespace ovra::sim::testing
