/*
 * Scripts pointer presses on a simulated desktop and checks which application and window come
 * forward, and which notifications follow. The fixture gives the editor two windows, puts another
 * application in front and records accessibility notifications and activations. Tests move the
 * pointer, change the pressed buttons and run the loop so that queued notifications arrive. They
 * then compare the frontmost application, the focused window and the recorded events.
 */
#include "DesktopTestSupport.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim::testing {
namespace {

// Clicks of the user on other applications' windows and on the Dock, as the window server
// handles them: the clicked window comes forward with its application.
class ClickFocusTests : public DesktopTests {
protected:
    // Leaves the editor in the background with empty records. The members below are already
    // initialized here, so both windows and the other application exist. Activating the other
    // application causes events of its own, which are delivered by running the loop and then
    // cleared.
    ClickFocusTests() {
        observer = accessibility->createObserver(application, log.callback()).observer;
        for (const char* name : {"AXFocusedWindowChanged", "AXMainWindowChanged"}) {
            observer->addNotification(desktop.applicationElement(application), name);
        }
        observer->scheduleOnMainRunLoop();
        activations = desktop.workspace()->observe(
            platform::WorkspaceNotification::didActivateApplication,
            [this](const std::optional<platform::RunningApplication>& activated) {
                if (activated) activated_.push_back(activated->processIdentifier);
            });
        desktop.activateApplication(other);
        loop.runUntilIdle();
        log.received.clear();
        activated_.clear();
    }

    // The pointer is moved first because the button change carries no location of its own. The
    // loop is not run, so a test can look at the state between press and release.
    void press(Point location) {
        desktop.movePointer(location);
        desktop.setPressedButtons(1);
    }
    void click(Point location) {
        press(location);
        desktop.setPressedButtons(0);
        loop.runUntilIdle();
    }
    std::int32_t frontmost() const { return desktop.workspace()->frontmostApplication()->processIdentifier; }
    std::optional<platform::AXUIElement> focusedWindow() const {
        auto reply = desktop.applicationElement(application).copyAttributeValue("AXFocusedWindow");
        if (reply.error != platform::AXError::success) return std::nullopt;
        return reply.value->asElement();
    }
    // The scene lists windows from back to front, so the last one is on top.
    std::uint32_t frontWindow() const { return desktop.scene().windows.back().number; }

    std::uint32_t back = addWindow("Back", Rect(100, 100, 600, 400));
    std::uint32_t front = addWindow("Front", Rect(800, 100, 500, 400));
    std::int32_t other = desktop.launchApplication({"com.example.Other", "Other"});
    // Covers x 50 to 1350 and y 50 to 750, and with that both editor windows. Tests move it aside
    // when a click should reach them.
    std::uint32_t otherWindow = [this] {
        WindowSpec spec;
        spec.title = "Other";
        spec.frame = Rect(50, 50, 1300, 700);
        return desktop.createWindow(other, spec);
    }();
    // Declared before the observer, and so destroyed after it, because the observer's callback
    // points into this log.
    NotificationLog log;
    std::unique_ptr<platform::AccessibilityObserver> observer;
    platform::Subscription activations;
    std::vector<std::int32_t> activated_;
};

TEST_F(ClickFocusTests, APressOnAWindowBringsItAndItsApplicationForward) {
    struct Case {
        const char* name;
        Point location;
    };
    // The window is behind the other application's front window, which is moved out of the way.
    for (const Case& c : {Case{"content", {400, 350}}, Case{"title bar", {400, 110}}}) {
        SCOPED_TRACE(c.name);
        // Puts the focus back on the front window in each round. Otherwise the second press would
        // find the back window focused already and no change would be announced.
        desktop.focusWindow(front);
        desktop.activateApplication(other);
        desktop.focusWindow(otherWindow);
        // The window now spans y 600 to 800, clear of both points pressed here, (400, 350) and
        // (400, 110).
        desktop.setWindowFrame(otherWindow, Rect(50, 600, 300, 200));
        loop.runUntilIdle();
        log.received.clear();
        activated_.clear();

        press(c.location);
        loop.runUntilIdle();
        EXPECT_EQ(frontmost(), application);
        EXPECT_EQ(focusedWindow(), element(back));
        EXPECT_EQ(frontWindow(), back);
        EXPECT_EQ(activated_, std::vector<std::int32_t>{application});
        EXPECT_EQ(log.names(), (std::vector<std::string>{"AXFocusedWindowChanged", "AXMainWindowChanged"}));
        desktop.setPressedButtons(0);
        desktop.setWindowFrame(otherWindow, Rect(50, 50, 1300, 700));
    }
}

TEST_F(ClickFocusTests, TheMinimizeButtonTheMenuBarAndOurPanelsDoNotActivate) {
    desktop.setWindowFrame(otherWindow, Rect(50, 600, 300, 200));
    const Rect minimize = *desktop.minimizeButtonFrame(front);
    press({minimize.midX(), minimize.midY()});
    // Leaves the button before the release, so the press does not turn into a click that minimizes
    // the window.
    desktop.movePointer({minimize.midX(), 300});
    desktop.setPressedButtons(0);
    click({400, 10});
    platform::OwnWindowConfiguration configuration;
    // Own windows are placed from the bottom left. A bottom edge at 400 and a height of 400 put
    // the top at 900 - 800 = 100 from above, so the panel covers the back window exactly.
    configuration.frame = Rect(100, 900 - 500, 600, 400);
    configuration.level = platform::WindowLayer::floating;
    configuration.joinsAllSpaces = true;
    auto panel = desktop.ownWindows()->makeWindow(configuration);
    panel->orderFrontRegardless();
    click({400, 350});
    EXPECT_EQ(frontmost(), other);
    EXPECT_TRUE(activated_.empty());
    EXPECT_TRUE(log.names().empty());

    // A panel that lets clicks through lets this one reach the window below.
    panel->setIgnoresMouseEvents(true);
    click({400, 350});
    EXPECT_EQ(frontmost(), application);
    EXPECT_EQ(focusedWindow(), element(back));
}

TEST_F(ClickFocusTests, AClickOnAnApplicationsDockItemActivatesIt) {
    const auto items = desktop.scene().dockItems;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Editor");
    const Rect item = items[0].frame;
    EXPECT_TRUE(desktop.scene().dock->contains({item.midX(), item.midY()}));

    // Pressed on the item and released elsewhere: no click.
    press({item.midX(), item.midY()});
    EXPECT_EQ(frontmost(), other) << "the Dock acts on release";
    // The release is 200 points to the left of where the press began.
    desktop.movePointer({item.midX() - 200, item.midY()});
    desktop.setPressedButtons(0);
    EXPECT_EQ(frontmost(), other);

    click({item.midX(), item.midY()});
    EXPECT_EQ(frontmost(), application);
    EXPECT_EQ(activated_, std::vector<std::int32_t>{application});
    EXPECT_EQ(focusedWindow(), element(front)) << "the application's own focused window";
}

}  // namespace
}  // namespace ovra::sim::testing
