/*
 * Checks the delegate together with its Qt windows: which ones open at launch, how the settings
 * window is reused, and who owns the hot keys while a lesson or a shortcut recording is on. Tests
 * prepare preferences and trust first, then finishLaunching builds and starts the delegate, and
 * windows are reached through its windows() object. Two event sources are involved, Qt's and the
 * simulated main loop, so settleWindows has to follow a window action before its effects are read.
 * Hot key ownership is judged by the number of registrations and by where a press ends up. The
 * bundle version reader is tested apart, on folders written for each case.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Application/ApplicationScene.hpp"
#include "Ovra/ApplicationDelegate.hpp"
#include "Ovra/Interface/Settings/ShortcutsPaneWidget.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra::test {
namespace {

using Pane = SettingsView::Pane;

// The delegate with its windows on the offscreen platform: the status menu, the guided start at
// launch and the settings window, all over the real controller.
class ApplicationWindowsTests : public ApplicationScene {
protected:
    // Set before delegate() first calls makeServices, so the engine's request queues run their
    // jobs at once and a wait for them at shutdown cannot block.
    ApplicationWindowsTests() { runsRequestsAtOnce = true; }
    ~ApplicationWindowsTests() override {
        // Released here, not by member destruction, so that work its teardown leaves on the loop
        // can still run in settle() while the scene exists.
        delegate_.reset();
        settle();
    }

    ApplicationDelegate& delegate() {
        if (!delegate_) {
            ApplicationHooks hooks;
            // Both locations lie in the temporary folder, so the delegate is given no path of a
            // real installation.
            hooks.bundleLocation = bundle.path() / "Ovra.app";
            hooks.commandLinkLocation = bundle.path() / "bin" / "ovra";
            hooks.loginAgent = loginAgent;
            delegate_ = std::make_unique<ApplicationDelegate>(makeServices(), std::move(hooks));
        }
        return *delegate_;
    }
    void finishLaunching() {
        delegate().applicationDidFinishLaunching();
        settleWindows();
    }
    // Qt's events go first, because handling them can queue work on the main loop, which settle()
    // then runs. The scene's own settle() and advance() run only the main loop.
    void settleWindows() {
        QApplication::processEvents();
        settle();
    }
    // Call it before finishLaunching: the flag is written straight to the defaults and is meant
    // for the decision made at launch.
    void completeGuidedStart() {
        Preferences preferences;
        preferences.hasCompletedGuidedStart = true;
        PreferencesStore(defaults, log).setPreferences(preferences);
    }

    // Updates the menu before searching, so the item reflects the present state. The result refers
    // into the menu's own list, so activate it at once instead of keeping it across another
    // lookup. A missing title records a failure and yields an empty item.
    const MenuItem& statusMenuItem(const std::string& title) {
        auto& status = delegate().statusMenu();
        status.menuNeedsUpdate();
        for (const auto& entry : status.menu().items) {
            if (entry.title == title) return entry;
        }
        ADD_FAILURE() << "no item " << title;
        static const MenuItem none;
        return none;
    }

    // Requires an open guided start, since the window pointer is null otherwise.
    GuidedStartView& guidedStart() { return delegate().windows().guidedStartWindow()->view(); }
    // Steps forward one at a time to the first lesson: with the lesson at index 2 and the view at
    // 0, go(1) runs twice. It does not go back, so a view already past that index stays where it
    // is. Without a lesson, FAIL leaves only this helper and the calling test continues.
    void showFirstLesson() {
        auto& view = guidedStart();
        const auto steps = view.steps();
        for (std::size_t index = 0; index < steps.size(); ++index) {
            if (steps[index].kind != GuidedStartStep::Kind::lesson) continue;
            while (view.stepIndex() < static_cast<int>(index)) view.go(1);
            settleWindows();
            return;
        }
        FAIL() << "the guided start has no lesson";
    }
    std::size_t registeredHotKeys() { return hotKeys->registered().size(); }

    TemporaryDirectory bundle;
    std::shared_ptr<FakeLoginAgentService> loginAgent = std::make_shared<FakeLoginAgentService>();

private:
    std::unique_ptr<ApplicationDelegate> delegate_;
};

TEST_F(ApplicationWindowsTests, SettingsItemOpensTheSettingsWindowOnceAndShowsItAgain) {
    completeGuidedStart();
    finishLaunching();
    ASSERT_TRUE(statusMenuItem("Settings…").activate());
    settleWindows();
    SettingsWindow* window = delegate().windows().settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view().selection(), Pane::general);

    // A pane other than the initial general one, so that finding it selected later proves the
    // window kept its state.
    window->view().select(Pane::layout);
    window->close();
    settleWindows();
    ASSERT_TRUE(statusMenuItem("Settings…").activate());
    settleWindows();
    // The pointer from before the close is still good here, because closing hides the settings
    // window and does not destroy it.
    EXPECT_EQ(delegate().windows().settingsWindow(), window) << "the same window is shown again";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view().selection(), Pane::layout);
}

struct LaunchCase {
    bool completed;
    bool trusted;
    bool opens;
};

class GuidedStartAtLaunchTests : public ApplicationWindowsTests, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(GuidedStartAtLaunchTests, OpensUntilCompletedAndWhileThePermissionIsMissing) {
    if (GetParam().completed) completeGuidedStart();
    // Sets trust on the desktop directly, before the delegate exists, so no change has to be
    // announced.
    desktop.setTrusted(GetParam().trusted);
    finishLaunching();
    GuidedStartWindow* window = delegate().windows().guidedStartWindow();
    EXPECT_EQ(window != nullptr, GetParam().opens);
    if (window) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "Welcome to Ovra");
    }
}

// An unfinished guided start opens even with the permission, and a missing permission opens it
// even when finished. Only the last case, finished and trusted, expects no window.
INSTANTIATE_TEST_SUITE_P(Launches, GuidedStartAtLaunchTests,
                         ::testing::Values(LaunchCase{false, true, true}, LaunchCase{true, false, true},
                                           LaunchCase{true, true, false}));

TEST_F(ApplicationWindowsTests, LessonTakesTheHotKeysUntilTheGuidedStartCloses) {
    const auto left = openWindow("Window A", Rect(0, 30, 700, 800));
    const auto right = openWindow("Window B", Rect(700, 30, 700, 800));
    desktop.focusWindow(right);
    finishLaunching();
    advance(1.0);
    ASSERT_NE(delegate().windows().guidedStartWindow(), nullptr);
    showFirstLesson();
    // Belongs to the guided start's view, so this reference must not be used once the window is
    // closed below.
    PracticeStrip& practice = guidedStart().practice();
    ASSERT_EQ(delegate().controller().practiceStrip().get(), &practice);

    // Copies the number, so that the comparison after the press is against the old count.
    const auto commandsBefore = *practice.commandCount();
    EXPECT_TRUE(press(Command::focusLeft));
    advance(1.0);
    EXPECT_EQ(*practice.commandCount(), commandsBefore + 1) << "the lesson took the command";
    EXPECT_EQ(frontmostWindowNumber(), right) << "the real windows did not move";

    delegate().windows().guidedStartWindow()->close();
    settleWindows();
    EXPECT_EQ(delegate().windows().guidedStartWindow(), nullptr);
    EXPECT_EQ(delegate().controller().practiceStrip(), nullptr);
    EXPECT_TRUE(press(Command::focusLeft));
    advance(1.0);
    EXPECT_EQ(frontmostWindowNumber(), left) << "the engine has the hot keys again";
}

TEST_F(ApplicationWindowsTests, ClosingALessonWhileStoppedLeavesOnlyTheToggleRegistered) {
    finishLaunching();
    // A stopped engine makes the registrations tell the states apart: one for the toggle alone,
    // more during the lesson, and one again after it.
    delegate().stopEngine();
    settle();
    ASSERT_EQ(registeredHotKeys(), 1u);
    showFirstLesson();
    EXPECT_GT(registeredHotKeys(), 1u) << "every binding drives the lesson";

    delegate().windows().guidedStartWindow()->close();
    settleWindows();
    EXPECT_EQ(registeredHotKeys(), 1u);
    EXPECT_TRUE(press(Command::toggleManagement));
    EXPECT_TRUE(delegate().isEngineRunning());
}

TEST_F(ApplicationWindowsTests, RecordingAShortcutFreesTheHotKeysUntilTheWindowCloses) {
    completeGuidedStart();
    finishLaunching();
    // The baseline must exceed 1, or a return to it could not be told from a stopped engine with
    // just the toggle registered.
    const std::size_t registered = registeredHotKeys();
    ASSERT_GT(registered, 1u);

    delegate().windows().showSettings(Pane::shortcuts);
    settleWindows();
    SettingsWindow* window = delegate().windows().settingsWindow();
    ASSERT_NE(window, nullptr);
    // The window hands out its current pane as a general widget, so the cast gives null if another
    // pane is showing.
    auto* pane = dynamic_cast<ShortcutsPaneWidget*>(window->paneWidget());
    ASSERT_NE(pane, nullptr);

    pane->model().pressAdd(Command::focusLeft);
    EXPECT_TRUE(*delegate().controller().isRecordingShortcut());
    EXPECT_EQ(registeredHotKeys(), 0u);
    // The simulated service takes a press only for a registered combination, so false means the
    // key is free to be recorded.
    EXPECT_FALSE(press(Command::toggleManagement));

    window->close();
    settleWindows();
    EXPECT_FALSE(*delegate().controller().isRecordingShortcut());
    EXPECT_EQ(registeredHotKeys(), registered);
}

TEST_F(ApplicationWindowsTests, RecordingEndsWithTheApplicationsWindows) {
    completeGuidedStart();
    finishLaunching();
    delegate().windows().showSettings(Pane::shortcuts);
    settleWindows();
    auto* pane = dynamic_cast<ShortcutsPaneWidget*>(delegate().windows().settingsWindow()->paneWidget());
    ASSERT_NE(pane, nullptr);
    pane->model().pressAdd(Command::focusLeft);
    ASSERT_TRUE(*delegate().controller().isRecordingShortcut());

    // The guided start's Shortcuts button replaces the window that was recording.
    delegate().windows().showSettings(Pane::shortcuts);
    settleWindows();
    // The flag clears although nobody cancelled the recording or closed the window by hand. The
    // old pane pointer is not used from here on.
    EXPECT_FALSE(*delegate().controller().isRecordingShortcut());
    EXPECT_GT(registeredHotKeys(), 1u);
}

TEST(ApplicationBundleVersionTests, ReadsTheShortVersionTextOfTheBundle) {
    struct Case {
        const char* information;
        std::string version;
    };
    // Only a text value counts as a version. A number, a missing key, malformed JSON and a missing
    // file, which the null entry stands for, each give an empty string.
    for (const Case& bundle : {Case{R"({"CFBundleShortVersionString": "2.4.1"})", "2.4.1"},
                               Case{R"({"CFBundleShortVersionString": 2})", ""}, Case{R"({"CFBundleName": "Ovra"})", ""},
                               Case{"not json", ""}, Case{nullptr, ""}}) {
        SCOPED_TRACE(bundle.information ? bundle.information : "no Info.json");
        // A new folder for each case keeps one case's Info.json from being found by the next.
        TemporaryDirectory directory;
        std::filesystem::create_directories(directory.path() / "Contents");
        // The stream is a temporary that is destroyed at the end of the statement, so the file is
        // flushed and closed before it is read.
        if (bundle.information) std::ofstream(directory.path() / "Contents/Info.json") << bundle.information;
        EXPECT_EQ(ApplicationDelegate::bundleVersion(directory.path()), bundle.version);
    }
}

}  // namespace
}  // namespace ovra::test
