/*
 * Exercises how focus, stacking order and tab selection affect each other when windows are raised,
 * focused, minimised, closed or grouped in tabs. The tests drive the desktop directly or through
 * accessibility calls, then compare three views of the result: the focused window the application
 * reports, the front-to-back window list, and the notifications received. Notifications travel
 * over the run loop, so nothing shows up in the log until delivered() runs it. Tests that watch
 * notifications call observe() first, and mostly empty the log once the set-up is done, so that
 * later comparisons hold just the step under test.
 */
#include <algorithm>
#include <functional>

#include "DesktopTestSupport.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXError;
using platform::AXUIElement;
using platform::AXValue;

class FocusAndTabsTests : public DesktopTests {
protected:
    // Subscribes on the application element, so one observer covers the application's windows,
    // including those created afterwards. The names given here limit what delivered() can return;
    // a change of another sort goes unnoticed.
    void observe(std::vector<std::string> names) {
        observer = accessibility->createObserver(application, log.callback()).observer;
        for (const auto& name : names) observer->addNotification(desktop.applicationElement(application), name);
        observer->scheduleOnMainRunLoop();
    }
    // Runs the loop first, since pending notifications are not in the log before that. Clearing
    // the log makes each call return just what arrived since the previous one; a call whose result
    // is dropped serves to discard set-up noise.
    std::vector<std::string> delivered() {
        loop.runUntilIdle();
        auto names = log.names();
        log.received.clear();
        return names;
    }
    // A failed read becomes nullopt, which is how the tests recognise an application with no
    // focused window left.
    std::optional<AXUIElement> focusedWindow() const {
        auto reply = desktop.applicationElement(application).copyAttributeValue("AXFocusedWindow");
        if (reply.error != AXError::success) return std::nullopt;
        return reply.value->asElement();
    }
    // Takes the first entry on the normal layer, skipping entries on other layers. The list runs
    // front to back, so that entry is the frontmost window. Returns 0 when there is none.
    std::uint32_t frontmostOrdinaryWindow() const {
        const auto entries = desktop.windowList()->copyWindowInfo(platform::WindowListOption::onScreenOnly).value();
        for (const auto& entry : entries) {
            if (entry.layer == platform::WindowLayer::normal) return static_cast<std::uint32_t>(*entry.number);
        }
        return 0;
    }

    // Declared before the observer, whose callback comes from it: members are destroyed in reverse
    // order, so the observer goes first and the log outlives it.
    NotificationLog log;
    std::unique_ptr<platform::AccessibilityObserver> observer;
};

// The calling code activates a window by raising it, making it main, making it its
// application's focused window and bringing the application to the front.
TEST_F(FocusAndTabsTests, TheFourStepsOfAnActivationEachDoTheirPart) {
    const auto first = addWindow("First", Rect(0, 30, 400, 300));
    const auto second = addWindow("Second", Rect(50, 60, 400, 300));
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    // With another application active, the editor starts in the background, and the last step has
    // something to change.
    desktop.activateApplication(other);
    // Observing starts after the windows exist, so their creation does not count towards the
    // delivered names.
    observe({"AXFocusedWindowChanged", "AXMainWindowChanged"});

    EXPECT_EQ(element(first).performAction("AXRaise"), AXError::success);
    EXPECT_EQ(frontmostOrdinaryWindow(), first);
    EXPECT_EQ(focusedWindow(), element(second)) << "raising does not focus";
    EXPECT_TRUE(delivered().empty());

    // Making a window main moves the focus to it as well, so this one write posts both
    // notifications, the focus change first.
    EXPECT_EQ(element(first).setAttributeValue("AXMain", AXValue::boolean(true)), AXError::success);
    EXPECT_EQ(focusedWindow(), element(first));
    EXPECT_EQ(element(first).copyAttributeValue("AXMain").value, AXValue::boolean(true));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXFocusedWindowChanged", "AXMainWindowChanged"}));

    const AXUIElement app = desktop.applicationElement(application);
    // The focused window is written on the application, with the window's element as the value. A
    // value of another kind is refused below.
    EXPECT_EQ(app.setAttributeValue("AXFocusedWindow", AXValue::element(element(second))), AXError::success);
    EXPECT_EQ(focusedWindow(), element(second));
    EXPECT_EQ(app.setAttributeValue("AXFocusedWindow", AXValue::boolean(true)), AXError::illegalArgument);

    EXPECT_EQ(app.setAttributeValue("AXFrontmost", AXValue::boolean(true)), AXError::success);
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
    EXPECT_EQ(app.copyAttributeValue("AXFrontmost").value, AXValue::boolean(true));
    EXPECT_EQ(element(first).performAction("AXPress"), AXError::actionUnsupported);
}

TEST_F(FocusAndTabsTests, FocusPassesOnWhenTheFocusedWindowIsMinimisedOrClosed) {
    observe({"AXWindowMiniaturized", "AXWindowDeminiaturized", "AXFocusedWindowChanged"});
    const auto first = addWindow("First", Rect(0, 30, 400, 300));
    const auto second = addWindow("Second", Rect(50, 60, 400, 300));
    // Drops what creating the two windows posted, as the observer was already listening.
    delivered();

    element(second).setAttributeValue("AXMinimized", AXValue::boolean(true));
    EXPECT_TRUE(desktop.window(second)->isMinimized);
    EXPECT_EQ(focusedWindow(), element(first));
    // The order matters: the window is reported as minimised before the focus is reported as
    // having passed to First.
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowMiniaturized", "AXFocusedWindowChanged"}));
    EXPECT_TRUE(desktop.dockItemFrame(second));

    desktop.setMinimized(second, false);
    EXPECT_EQ(focusedWindow(), element(second));
    EXPECT_EQ(frontmostOrdinaryWindow(), second);
    EXPECT_FALSE(desktop.dockItemFrame(second));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowDeminiaturized", "AXFocusedWindowChanged"}));

    desktop.closeWindow(second);
    EXPECT_EQ(focusedWindow(), element(first));
    desktop.closeWindow(first);
    // With the last window gone the application has no focused window to name, and the read fails.
    EXPECT_EQ(focusedWindow(), std::nullopt);
}

TEST_F(FocusAndTabsTests, AClickFocusesTheWindowActivatesItsApplicationAndShowsItsSpace) {
    const auto window = addWindow("Elsewhere", Rect(0, 30, 400, 300));
    // Remembered before the switch, because the window was created on this space and stays there
    // when another one becomes active.
    const auto home = *desktop.activeSpace(display);
    desktop.switchToSpace(desktop.addSpace(display));
    desktop.focusWindow(window);
    EXPECT_EQ(desktop.activeSpace(display), home);
    EXPECT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
    EXPECT_EQ(focusedWindow(), element(window));
}

TEST_F(FocusAndTabsTests, OnlyTheSelectedTabIsOnScreenAndSelectingMovesItOntoTheGroupsFrame) {
    observe({"AXWindowMoved", "AXFocusedWindowChanged"});
    const auto first = addWindow("First tab", Rect(100, 100, 800, 600));
    WindowSpec tab;
    tab.title = "Second tab";
    // The spec names no frame: the new tab takes the group's, is selected at once and pushes the
    // first tab off screen.
    const auto second = desktop.addTab(first, tab);
    EXPECT_EQ(desktop.window(second)->frame, Rect(100, 100, 800, 600));
    EXPECT_TRUE(desktop.window(second)->isOnScreen);
    EXPECT_FALSE(desktop.window(first)->isOnScreen);
    EXPECT_EQ(desktop.window(first)->tabGroup, desktop.window(second)->tabGroup);
    delivered();

    // Each tab keeps its own frame while in the background.
    element(second).setAttributeValue("AXPosition", AXValue::point({200, 120}));
    // Until now First still had its old origin (100, 100). Being selected moves it to (200, 120),
    // where the group went while it was hidden.
    desktop.selectTab(first);
    EXPECT_EQ(desktop.window(first)->frame, Rect(200, 120, 800, 600));
    EXPECT_TRUE(desktop.window(first)->isOnScreen);
    EXPECT_FALSE(desktop.window(second)->isOnScreen);
    // The first move is the write to Second, the second is First jumping onto the group's frame,
    // and the focus change follows both.
    EXPECT_EQ(delivered(), (std::vector<std::string>{"AXWindowMoved", "AXWindowMoved", "AXFocusedWindowChanged"}));
    EXPECT_EQ(focusedWindow(), element(first));
    // Both tabs are windows of the application, each with a tab group among its children.
    EXPECT_EQ(desktop.applicationElement(application).copyAttributeValue("AXWindows").value->asList()->size(), 2u);
    for (auto tab : {first, second}) {
        const auto children = element(tab).copyAttributeValue("AXChildren").value;
        ASSERT_TRUE(children && children->asList());
        // The tab group is the last of a window's children, after the others.
        const auto last = children->asList()->back().asElement();
        EXPECT_EQ(last->copyAttributeValue("AXRole").value, AXValue::text("AXTabGroup"));
    }

    // Closing the shown tab brings the other forward in its place; alone, it has no tab group.
    desktop.closeWindow(first);
    EXPECT_TRUE(desktop.window(second)->isOnScreen);
    EXPECT_EQ(desktop.window(second)->frame, Rect(200, 120, 800, 600));
    const auto alone = element(second).copyAttributeValue("AXChildren").value;
    for (const auto& child : *alone->asList()) {
        EXPECT_NE(child.asElement()->copyAttributeValue("AXRole").value, AXValue::text("AXTabGroup"));
    }
}

TEST_F(FocusAndTabsTests, FocusingAHiddenTabShowsItInTheGroupsPlace) {
    const auto first = addWindow("First tab", Rect(100, 100, 800, 600));
    WindowSpec tab;
    tab.title = "Second tab";
    const auto second = desktop.addTab(first, tab);
    // addTab() left Second showing, so focusing First has to select it as well as give it the
    // focus.
    desktop.focusWindow(first);
    EXPECT_TRUE(desktop.window(first)->isOnScreen);
    EXPECT_TRUE(desktop.window(first)->isSelectedTab);
    EXPECT_FALSE(desktop.window(second)->isOnScreen);
    EXPECT_EQ(focusedWindow(), element(first));
}

TEST_F(FocusAndTabsTests, RaisingAHiddenTabMakingItMainOrRestoringItShowsIt) {
    const auto first = addWindow("First tab", Rect(100, 100, 800, 600));
    WindowSpec tab;
    tab.title = "Second tab";
    const auto second = desktop.addTab(first, tab);
    // The raise below proves something only if First starts out hidden behind Second.
    ASSERT_FALSE(desktop.window(first)->isOnScreen);
    EXPECT_EQ(element(first).performAction("AXRaise"), AXError::success);
    EXPECT_TRUE(desktop.window(first)->isSelectedTab);
    EXPECT_TRUE(desktop.window(first)->isOnScreen);
    EXPECT_FALSE(desktop.window(second)->isOnScreen);

    EXPECT_EQ(element(second).setAttributeValue("AXMain", AXValue::boolean(true)), AXError::success);
    loop.runUntilIdle();
    EXPECT_TRUE(desktop.window(second)->isOnScreen);
    EXPECT_FALSE(desktop.window(first)->isOnScreen);
    EXPECT_EQ(focusedWindow(), element(second)) << "the focused window is the shown tab";

    // Second is the shown tab here, so First is minimised while already in the background.
    // Restoring it must still select it, not return it to its hidden state.
    desktop.setMinimized(first, true);
    desktop.setMinimized(first, false);
    EXPECT_TRUE(desktop.window(first)->isOnScreen) << "a tab restored from the background comes forward";
    EXPECT_FALSE(desktop.window(second)->isOnScreen);
    EXPECT_EQ(focusedWindow(), element(first));
}

TEST_F(FocusAndTabsTests, ClosingTheFocusedShownTabFocusesTheTabInItsPlace) {
    const auto first = addWindow("First tab", Rect(100, 100, 800, 600));
    WindowSpec tab;
    tab.title = "Second tab";
    const auto second = desktop.addTab(first, tab);
    // A window outside the group gives the focus somewhere else to go. Being created last, it lies
    // in front until Second is focused again.
    const auto other = addWindow("Other", Rect(300, 200, 800, 600));
    desktop.focusWindow(second);
    observe({"AXFocusedWindowChanged"});
    // The observer is new, but the focus change just made may still be queued; running the loop
    // now keeps it out of the final comparison.
    delivered();

    // First was hidden when Second closed, so choosing the next window by what is on screen would
    // have picked Other. The place in the group decides instead.
    desktop.closeWindow(second);
    EXPECT_EQ(focusedWindow(), element(first));
    EXPECT_EQ(frontmostOrdinaryWindow(), first) << "in the closed tab's place, in front of " << other;
    EXPECT_EQ(delivered(), std::vector<std::string>{"AXFocusedWindowChanged"});
}

TEST_F(FocusAndTabsTests, AnApplicationKeepsItsDialogsInFrontOfItsOtherWindows) {
    const auto document = addWindow("notes.md", Rect(100, 100, 800, 600));
    // Builds a spec from the three properties that matter here; the subrole decides whether a
    // window floats in front of its application's others.
    const auto spec = [](std::string title, Rect frame, std::string subrole) {
        WindowSpec made;
        made.title = std::move(title);
        made.frame = frame;
        made.subrole = std::move(subrole);
        return made;
    };
    const auto dialog = desktop.createWindow(application, spec("Export", Rect(300, 300, 400, 200), "AXDialog"));
    const auto other = desktop.launchApplication({"com.example.Other", "Other"});
    const auto otherWindow = desktop.createWindow(other, spec("Other", Rect(0, 30, 1000, 800), "AXStandardWindow"));
    const auto otherDialog =
        desktop.createWindow(other, spec("Find", Rect(50, 50, 300, 200), "AXFloatingWindow"));
    EXPECT_EQ(frontmostOrdinaryWindow(), otherDialog);
    desktop.focusWindow(document);

    struct Case {
        const char* name;
        // Brings the document forward in one particular way. The lambdas below capture locals by
        // reference, so a case must not outlive this test.
        std::function<void()> bringForward;
        // Whether the step also makes the editor the active application, which decides the
        // expected order.
        bool activates;
    };
    const AXUIElement editor = desktop.applicationElement(application);
    const AXValue yes = AXValue::boolean(true);
    for (const Case& c : {Case{"raised", [&] { element(document).performAction("AXRaise"); }, false},
                          Case{"made main", [&] { element(document).setAttributeValue("AXMain", yes); }, false},
                          Case{"activated", [&] { editor.setAttributeValue("AXFrontmost", yes); }, true},
                          Case{"focused", [&] { desktop.focusWindow(document); }, true}}) {
        SCOPED_TRACE(c.name);
        // Puts every round back to the same start, with the other application active; otherwise an
        // activating case would leave the editor in front for the next one.
        desktop.focusWindow(otherWindow);
        c.bringForward();
        // The active application's floating window stays in front of everything else.
        const std::vector<std::uint32_t> expected =
            c.activates ? std::vector<std::uint32_t>{dialog, document, otherDialog, otherWindow}
                        : std::vector<std::uint32_t>{otherDialog, dialog, document, otherWindow};
        std::vector<std::uint32_t> order;
        for (const auto number : desktop.windowNumbersFrontToBack()) {
            // Keeps just the four windows under test, in their stacking order, so that other
            // numbers on the desktop do not disturb the comparison.
            if (std::find(expected.begin(), expected.end(), number) != expected.end()) order.push_back(number);
        }
        EXPECT_EQ(order, expected);
    }

    // While the editor is active, its dialog floats in front of a window of another
    // application that is raised.
    ASSERT_EQ(desktop.workspace()->frontmostApplication()->processIdentifier, application);
    element(otherWindow).performAction("AXRaise");
    EXPECT_EQ(frontmostOrdinaryWindow(), dialog);
    const auto order = desktop.windowNumbersFrontToBack();
    // Both iterators point into the same front-to-back list, so the smaller one is further
    // forward: otherWindow has passed the document although the dialog still covers it.
    EXPECT_LT(std::find(order.begin(), order.end(), otherWindow), std::find(order.begin(), order.end(), document));
}

}  // namespace
}  // namespace ovra::sim::testing
