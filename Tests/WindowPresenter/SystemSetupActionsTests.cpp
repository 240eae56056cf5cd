/*
 * Tests the actions that put a failed setup check right: asking for permissions, opening an
 * address and quitting other applications. SystemSetupActions receives its services and callbacks
 * when it is built, so the first fixture can hand it a simulated desktop and merely record the
 * addresses it would open. The second fixture runs the real opener, an external program looked up
 * on PATH. Its failures reach the log at some later time, so those tests poll the log instead of
 * reading it once.
 */
#include "Ovra/ViewModels/GuidedStart/SystemSetupActions.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedScreenCaptureAccess.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

struct SystemSetupActionsTests : ::testing::Test {
    // Both callbacks capture the fixture, so the result must not outlive the test. Objects from
    // separate calls share the same simulated desktop and the same list of opened addresses.
    SystemSetupActions actions() {
        return SystemSetupActions(
            desktop.accessibility(), screenCapture, desktop.workspace(),
            [this](std::int32_t processIdentifier) { desktop.terminateApplication(processIdentifier); },
            test::discardedLog(), [this](const std::string& address) { opened.push_back(address); });
    }
    bool isRunning(std::int32_t processIdentifier) const {
        return desktop.workspace()->runningApplication(processIdentifier).has_value();
    }

    platform::ManualRunLoop loop;
    sim::Desktop desktop{loop};
    // Starts out denied, which is what the first request in the permission test expects.
    std::shared_ptr<sim::SimulatedScreenCaptureAccess> screenCapture =
        std::make_shared<sim::SimulatedScreenCaptureAccess>(false);
    std::vector<std::string> opened;
};

TEST_F(SystemSetupActionsTests, AccessibilityAndScreenCaptureAskTheSystem) {
    auto fixes = actions();
    fixes.promptForAccessibility();
    EXPECT_EQ(desktop.trustPromptCount(), 1u);

    // Asking does not grant anything here: the answer follows the simulated permission, false
    // until it is set.
    EXPECT_FALSE(fixes.requestScreenCapture());
    screenCapture->setGranted(true);
    EXPECT_TRUE(fixes.requestScreenCapture());
}

TEST_F(SystemSetupActionsTests, OnlyAddressesAreOpened) {
    auto fixes = actions();
    // The path, the option and the empty text start with no scheme and must be dropped. Passed on,
    // an opener could take the first for a file and the second for one of its own options.
    for (const std::string text : {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                   "/etc/passwd", "--help", "", "https://ovra.app/setup"}) {
        fixes.open(text);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                          "https://ovra.app/setup"}));
}

// The desktop's opener as found on PATH: none, or one that opens what it is given unless the
// address names the other system's settings.
class DefaultOpenerTests : public ::testing::Test {
protected:
    // PATH is saved first and then replaced by a single empty folder, so that an opener installed
    // on the machine running the tests is not found.
    DefaultOpenerTests() : previousPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", programs_.path().c_str(), 1);
    }
    // PATH belongs to the whole process; without this, later tests would search a folder that has
    // been deleted.
    ~DefaultOpenerTests() override { ::setenv("PATH", previousPath_.c_str(), 1); }

    void installOpener() {
        const auto opener = programs_.path() / "xdg-open";
        // The stream is a temporary, so the file is closed before it is made executable and run.
        // The script uses only what the shell has built in, because PATH leads to no other
        // programs.
        std::ofstream(opener) << "#!/bin/sh\ncase \"$1\" in x-apple.*) exit 4 ;; esac\nexit 0\n";
        ::chmod(opener.c_str(), 0700);
    }
    // Where the opener's failures go.
    std::shared_ptr<platform::LogSink> log() const { return log_; }
    // The log's messages once it holds `count` of them, or after 10 s.
    std::vector<std::string> messagesWhen(std::size_t count) {
        auto messages = log_.messages();
        // 500 attempts 20 ms apart make up the 10 s. After that the messages so far are returned,
        // so the caller's comparison fails and shows them.
        for (int attempt = 0; attempt < 500 && messages.size() < count; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            messages = log_.messages();
        }
        return messages;
    }

    // Begins with the prefix for which the installed script exits with status 4.
    static constexpr const char* accessibilitySettings =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

private:
    test::TemporaryDirectory programs_;
    std::string previousPath_;
    test::RecordedEngineLog log_;
};

TEST_F(DefaultOpenerTests, AnAddressThatCouldNotBeOpenedIsLogged) {
    // No opener is installed yet, so starting it is what fails.
    SystemSetupActions::openWithDefaultApplication(accessibilitySettings, log());
    EXPECT_EQ(messagesWhen(1), (std::vector<std::string>{
                                   std::string("Could not open ") + accessibilitySettings +
                                   ": the desktop's opener could not be started"}));

    // From here on the opener starts, and the same address fails through its exit status instead,
    // with a different message.
    installOpener();
    SystemSetupActions::openWithDefaultApplication("https://ovra.app/setup", log());
    // The log still holds the first failure, so the wait below is for two messages.
    SystemSetupActions::openWithDefaultApplication(accessibilitySettings, log());
    // The address that was opened is not logged.
    EXPECT_EQ(messagesWhen(2), (std::vector<std::string>{
                                   std::string("Could not open ") + accessibilitySettings +
                                       ": the desktop's opener could not be started",
                                   std::string("Could not open ") + accessibilitySettings +
                                       ": the desktop's opener ended with status 4"}));
}

TEST_F(SystemSetupActionsTests, QuitsEveryRunningApplicationWithOneOfTheIdentifiers) {
    const auto rectangle = desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    const auto magnet = desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    // A second copy under the same identifier: stopping at the first match would leave it running.
    const auto secondMagnet = desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    const auto editor = desktop.launchApplication({"com.example.Editor", "Editor"});
    // Has no identifier at all, so it must match none of those asked for.
    const auto unnamed = desktop.launchApplication({std::nullopt, std::nullopt});
    loop.runUntilIdle();

    actions().terminateApplications({"com.crowdcafe.windowmagnet", "com.knollsoft.Rectangle"});
    loop.runUntilIdle();
    EXPECT_FALSE(isRunning(rectangle));
    EXPECT_FALSE(isRunning(magnet));
    EXPECT_FALSE(isRunning(secondMagnet));
    EXPECT_TRUE(isRunning(editor));
    EXPECT_TRUE(isRunning(unnamed));
}

}  // namespace
}  // namespace ovra
