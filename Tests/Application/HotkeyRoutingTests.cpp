/*
 * Checks where a hot key press goes and which shortcuts are registered as the controller moves
 * between running, recording, lesson and stopped. The fixture opens two windows, focuses the left
 * one and launches, so a press that reaches the engine shows as a new frontmost window.
 * Registration counts are compared with the stored bindings instead of fixed numbers, so they hold
 * when the defaults change. The steps inside a test build on each other, since each one leaves the
 * controller in the state the next needs.
 */
#include <gtest/gtest.h>

#include "Application/ApplicationScene.hpp"

namespace ovra::test {
namespace {

class HotkeyRoutingTests : public ApplicationScene {
protected:
    void SetUp() override {
        left = openWindow("Window A", Rect(0, 30, 700, 800));
        right = openWindow("Window B", Rect(700, 30, 700, 800));
        desktop.focusWindow(left);
        launch();
        // Gives the engine a virtual second to take in both windows before a test sends its first
        // press.
        advance(1.0);
    }
    // Counts combinations, not commands: a command with two shortcuts adds 2 and one with none
    // adds 0, which matches one registration for each combination.
    std::size_t allBindingCount() {
        std::size_t count = 0;
        for (const auto& [command, combinations] : controller().store.preferences().commandBindings()) {
            count += combinations.size();
        }
        return count;
    }

    std::uint32_t left = 0;
    std::uint32_t right = 0;
};

TEST_F(HotkeyRoutingTests, TheFourStates) {
    auto& app = controller();
    // The toggle may have several shortcuts, so the stopped state is compared with this count
    // instead of 1.
    const auto toggles = app.store.preferences().commandBindings().at(Command::toggleManagement).size();
    auto strip = std::make_shared<PracticeStrip>(3, 0.5, 0);

    // Running: every binding, presses reach the engine.
    EXPECT_EQ(app.hotkeys().registrationCount(), allBindingCount());
    EXPECT_TRUE(press(Command::focusRight));
    advance(1.0);
    EXPECT_EQ(frontmostWindowNumber(), right);

    // Recording: nothing registered, a press is an ordinary key press.
    app.setRecordingShortcut(true);
    EXPECT_EQ(app.hotkeys().registrationCount(), 0u);
    EXPECT_FALSE(press(Command::focusLeft));
    app.setRecordingShortcut(false);

    // Practice strip: every binding, presses (the stop-or-start one too) reach the strip.
    app.setPracticeStrip(strip);
    EXPECT_TRUE(press(Command::focusRight));
    EXPECT_TRUE(press(Command::toggleManagement));
    // Both presses arrive in order, and the toggle is recorded as a command of the lesson, which
    // is why the engine is still running on the next line.
    EXPECT_EQ(strip->history().value(), (std::vector<Command>{Command::focusRight, Command::toggleManagement}));
    EXPECT_TRUE(app.engine().isRunning);
    EXPECT_EQ(frontmostWindowNumber(), right);
    app.setPracticeStrip(nullptr);

    // Stopped: only the stop-or-start shortcut, which starts management again.
    EXPECT_TRUE(press(Command::toggleManagement));
    EXPECT_FALSE(app.engine().isRunning);
    EXPECT_EQ(app.hotkeys().registrationCount(), toggles);
    EXPECT_FALSE(press(Command::focusLeft));
    // A lesson while stopped registers every binding again.
    app.setPracticeStrip(strip);
    EXPECT_EQ(app.hotkeys().registrationCount(), allBindingCount());
    app.setPracticeStrip(nullptr);
    EXPECT_TRUE(press(Command::toggleManagement));
    EXPECT_TRUE(app.engine().isRunning);
    EXPECT_EQ(app.hotkeys().registrationCount(), allBindingCount());
}

TEST_F(HotkeyRoutingTests, RecordingEndsWhenTheRecorderGoesAway) {
    auto recording = controller().beginShortcutRecording();
    EXPECT_TRUE(*controller().isRecordingShortcut());
    EXPECT_EQ(controller().hotkeys().registrationCount(), 0u);
    // The returned object stands for the recording: releasing it is what ends it, with no separate
    // call to the controller.
    recording.reset();
    EXPECT_FALSE(*controller().isRecordingShortcut());
    EXPECT_EQ(controller().hotkeys().registrationCount(), allBindingCount());
    // A recording that outlives the controller does nothing when it ends.
    recording = controller().beginShortcutRecording();
    destroyController();
    recording.reset();
}

TEST_F(HotkeyRoutingTests, APracticeStripThatGoesAwayGivesTheKeysBack) {
    // Stopping first makes the two outcomes differ: with a lesson every binding is registered,
    // without one just the toggle.
    controller().engine().perform(Command::toggleManagement);
    settle();
    auto strip = std::make_shared<PracticeStrip>(3, 0.5, 0);
    controller().setPracticeStrip(strip);
    // The controller does not keep the strip alive, so this destroys it. Nothing is unregistered
    // yet, which is why focusRight is still taken below although the engine is stopped.
    strip.reset();
    // The next press goes to the engine and leaves only the stop-or-start shortcut registered.
    EXPECT_TRUE(press(Command::focusRight));
    EXPECT_FALSE(controller().engine().isRunning);
    const auto toggles = controller().store.preferences().commandBindings().at(Command::toggleManagement).size();
    EXPECT_EQ(controller().hotkeys().registrationCount(), toggles);
}

TEST_F(HotkeyRoutingTests, ChangedBindingsAreRegisteredAtOnce) {
    const auto old = firstBinding(Command::focusRight);
    const KeyCombination fresh{old.keyCode, ModifierFlags::command | ModifierFlags::shift | ModifierFlags::option};
    // Replaces the whole list of this command, so the old combination must be given up as the new
    // one is registered, without a relaunch.
    changeSettings([&](Preferences& p) { p.bindings[Command::focusRight.identifier()] = {fresh}; });
    EXPECT_FALSE(press(old));
    EXPECT_TRUE(press(fresh));
    advance(1.0);
    EXPECT_EQ(frontmostWindowNumber(), right);
}

TEST_F(HotkeyRoutingTests, NoStopOrStartShortcutLeavesNothingRegisteredWhileStopped) {
    changeSettings([](Preferences& p) { p.bindings[Command::toggleManagement.identifier()] = {}; });
    // With no shortcut left to press, the engine is stopped directly.
    controller().engine().perform(Command::toggleManagement);
    settle();
    EXPECT_EQ(controller().hotkeys().registrationCount(), 0u);
}

}  // namespace
}  // namespace ovra::test
