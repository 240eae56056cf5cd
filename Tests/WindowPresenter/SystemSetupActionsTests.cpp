#include "Ovra/Interface/GuidedStart/SystemSetupActions.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedScreenCaptureAccess.hpp"

namespace ovra {
namespace {

struct SystemSetupActionsTests : ::testing::Test {
    SystemSetupActions actions() {
        return SystemSetupActions(
            desktop.accessibility(), screenCapture, desktop.workspace(),
            [this](std::int32_t processIdentifier) { desktop.terminateApplication(processIdentifier); },
            [this](const std::string& address) { opened.push_back(address); });
    }
    bool isRunning(std::int32_t processIdentifier) const {
        return desktop.workspace()->runningApplication(processIdentifier).has_value();
    }

    platform::ManualRunLoop loop;
    sim::Desktop desktop{loop};
    std::shared_ptr<sim::SimulatedScreenCaptureAccess> screenCapture =
        std::make_shared<sim::SimulatedScreenCaptureAccess>(false);
    std::vector<std::string> opened;
};

TEST_F(SystemSetupActionsTests, AccessibilityAndScreenCaptureAskTheSystem) {
    auto fixes = actions();
    fixes.promptForAccessibility();
    EXPECT_EQ(desktop.trustPromptCount(), 1u);

    EXPECT_FALSE(fixes.requestScreenCapture());
    screenCapture->setGranted(true);
    EXPECT_TRUE(fixes.requestScreenCapture());
}

TEST_F(SystemSetupActionsTests, OnlyAddressesAreOpened) {
    auto fixes = actions();
    for (const std::string text : {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                                   "/etc/passwd", "--help", "", "https://ovra.app/setup"}) {
        fixes.open(text);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                          "https://ovra.app/setup"}));
}

TEST_F(SystemSetupActionsTests, QuitsEveryRunningApplicationWithOneOfTheIdentifiers) {
    const auto rectangle = desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    const auto magnet = desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    const auto secondMagnet = desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    const auto editor = desktop.launchApplication({"com.example.Editor", "Editor"});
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
