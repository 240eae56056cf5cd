/*
 * Drives the application delegate through launching, opened addresses, the status menu,
 * termination and SIGTERM, with the quit hook replaced by a counter so that the test process lives
 * on. The fixture builds the delegate lazily over the simulated desktop, so preferences and
 * windows that should exist at launch must be prepared before finishLaunching. From there the
 * tests act through the delegate and read the outcome from the engine's running state, the
 * frontmost window and the counter. The guided start rule and the main menu come from static
 * functions and are checked without the fixture.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "Application/ApplicationScene.hpp"
#include "Ovra/ApplicationDelegate.hpp"

namespace ovra::test {
namespace {

class ApplicationDelegateTests : public ApplicationScene {
protected:
    // The queue factory in makeServices reads this flag when a queue is requested, so it has to be
    // set before the delegate is first built.
    ApplicationDelegateTests() { runsRequestsAtOnce = true; }

    // Built on the first call and kept, so later calls in a test see the same engine and windows.
    ApplicationDelegate& delegate() {
        if (!delegate_) {
            ApplicationHooks hooks;
            hooks.quit = [this] { ++quits; };
            delegate_ = std::make_unique<ApplicationDelegate>(makeServices(), std::move(hooks));
        }
        return *delegate_;
    }
    void finishLaunching() {
        delegate().applicationDidFinishLaunching();
        settle();
    }
    bool isRunning() { return delegate().controller().engine().isRunning; }

    int quits = 0;

private:
    std::unique_ptr<ApplicationDelegate> delegate_;
};

TEST(ApplicationDelegateGuidedStartTests, OpensUntilCompletedAndWhileThePermissionIsMissing) {
    EXPECT_TRUE(ApplicationDelegate::opensGuidedStart(false, true));
    EXPECT_TRUE(ApplicationDelegate::opensGuidedStart(false, false));
    EXPECT_TRUE(ApplicationDelegate::opensGuidedStart(true, false));
    // Both answers must be true for the guided start to stay closed.
    EXPECT_FALSE(ApplicationDelegate::opensGuidedStart(true, true));
}

// Renders a menu as text so that one comparison covers titles, order, nesting and shortcuts. Each
// level indents by two spaces: Redo, at depth 1 with key Z and the shift modifier, becomes "  Redo
// [Z shift]". Other modifiers are not printed.
std::string describe(const Menu& menu, int depth = 0) {
    std::string text;
    for (const auto& item : menu.items) {
        text += std::string(depth * 2, ' ');
        if (item.kind == MenuItem::Kind::separator) {
            text += "---\n";
            continue;
        }
        text += item.title;
        if (!item.keyEquivalent.empty()) {
            text += " [" + item.keyEquivalent +
                    (item.keyEquivalentModifierMask & ModifierFlags::shift ? " shift" : "") + "]";
        }
        text += "\n";
        if (item.submenu) text += describe(*item.submenu, depth + 1);
    }
    return text;
}

TEST(ApplicationDelegateMenuTests, MainMenu) {
    EXPECT_EQ(describe(ApplicationDelegate::makeMainMenu()),
              "Ovra\n"
              "Edit\n"
              "  Undo [z]\n"
              "  Redo [Z shift]\n"
              "  ---\n"
              "  Cut [x]\n"
              "  Copy [c]\n"
              "  Paste [v]\n"
              "  Select All [a]\n"
              "Window\n"
              "  Close [w]\n");
}

TEST_F(ApplicationDelegateTests, FinishingLaunchingInstallsTheStatusItemAndStarts) {
    finishLaunching();
    ASSERT_TRUE(delegate().statusItem().has_value());
    EXPECT_EQ(delegate().statusItem()->symbolName, "rectangle.split.3x1");
    EXPECT_EQ(delegate().statusItem()->accessibilityDescription, "Ovra");
    // Compares addresses: the status item points at the status menu's own menu, not at a copy.
    EXPECT_EQ(delegate().statusItem()->menu, &delegate().statusMenu().menu());
    EXPECT_TRUE(delegate().mainMenu().has_value());
    EXPECT_TRUE(delegate().isTerminationSignalHandled());
    EXPECT_TRUE(isRunning());
    // The guided start was never completed.
    EXPECT_NE(delegate().windows().guidedStartWindow(), nullptr);
    EXPECT_FALSE(delegate().applicationShouldTerminateAfterLastWindowClosed());
}

TEST_F(ApplicationDelegateTests, CompletedGuidedStartStaysClosedWithThePermission) {
    {
        Preferences preferences;
        preferences.hasCompletedGuidedStart = true;
        // Written through a separate store over the same defaults, before finishLaunching builds
        // the delegate that reads them.
        PreferencesStore(defaults, log).setPreferences(preferences);
    }
    finishLaunching();
    EXPECT_EQ(delegate().windows().guidedStartWindow(), nullptr);
}

TEST_F(ApplicationDelegateTests, AddressesRunCommandsAsTheEngineHandlesThem) {
    const auto left = openWindow("Window A", Rect(0, 30, 700, 800));
    const auto right = openWindow("Window B", Rect(700, 30, 700, 800));
    // Focus starts on the right window so that a focus-left that takes effect shows as a change of
    // the frontmost window.
    desktop.focusWindow(right);
    finishLaunching();
    advance(1.0);
    delegate().open({"ovra://toggle-management"});
    EXPECT_FALSE(isRunning());
    // Stopped: only toggle-management acts; what names no command is skipped.
    delegate().open({"ovra://focus-left", "ovra://no-such-command", "https://toggle-management", "ovra:"});
    advance(1.0);
    EXPECT_FALSE(isRunning());
    EXPECT_EQ(frontmostWindowNumber(), right);
    // The order matters: the toggle starts the engine again, and only then can focus-left act. The
    // first address also carries its command in the path, with a trailing slash, instead of in the
    // host.
    delegate().open({"ovra:///toggle-management/", "ovra://focus-left"});
    advance(1.0);
    EXPECT_TRUE(isRunning());
    EXPECT_EQ(frontmostWindowNumber(), left);
}

TEST_F(ApplicationDelegateTests, QuitStopsTheEngineOnceThenEndsTheLoop) {
    finishLaunching();
    delegate().terminate();
    EXPECT_FALSE(isRunning());
    EXPECT_EQ(quits, 1);
    // A second request must not call the quit hook again, so the count stays at 1.
    delegate().terminate();
    EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationDelegateTests, StatusMenuItemsReachTheApplication) {
    finishLaunching();
    auto& status = delegate().statusMenu();
    status.menuNeedsUpdate();
    auto item = [&](const std::string& title) -> const MenuItem& {
        for (const auto& entry : status.menu().items) {
            if (entry.title == title) return entry;
        }
        ADD_FAILURE() << "no item " << title;
        // Static because the lambda returns a reference, which would dangle if it referred to a
        // local.
        static const MenuItem none;
        return none;
    };
    EXPECT_TRUE(item("Settings…").activate());
    EXPECT_NE(delegate().windows().settingsWindow(), nullptr);
    EXPECT_TRUE(item("Quit Ovra").activate());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(isRunning());
}

TEST_F(ApplicationDelegateTests, AddressesActOnTheRealWindowsDuringALesson) {
    finishLaunching();
    // The engine stops and the strip's history stays empty, whereas a hot key press during a
    // lesson would go to the strip.
    auto strip = std::make_shared<PracticeStrip>(3, 0.5, 0);
    delegate().controller().setPracticeStrip(strip);
    delegate().open({"ovra://toggle-management"});
    EXPECT_FALSE(isRunning());
    EXPECT_TRUE(strip->history()->empty());
}

TEST_F(ApplicationDelegateTests, TheTerminationSignalQuitsInOrder) {
    finishLaunching();
    // Fatal on purpose: without a handler, the raise below would end the whole test process.
    ASSERT_TRUE(delegate().isTerminationSignalHandled());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // The handler only wrote into the pipe; the quit happens on the run loop.
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(isRunning());
    // Gives the loop at most 100 turns of 0.01 virtual seconds, one second in all, and stops at
    // the first quit, so a lost signal fails the test instead of hanging it.
    for (int turn = 0; turn < 100 && quits == 0; ++turn) advance(0.01);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(isRunning());
}

}  // namespace
}  // namespace ovra::test
