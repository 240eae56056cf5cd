#include <gtest/gtest.h>

#include "Ovra/Shell/SimulatedSystem.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

// The application runs for days on this desktop: a record of every request it serves would
// grow with every command.
TEST(SimulatedSystemTests, TheApplicationsDesktopKeepsNoRecordOfTheRequestsItServes) {
    platform::ManualRunLoop loop;
    test::TemporaryDirectory folder;
    platform::DistributedNotificationCenter notifications(loop, folder.path());
    SimulatedSystem system(loop, notifications, test::discardedLog());
    auto& desktop = system.desktop();
    desktop.addDisplay({"Display", Rect(0, 0, 1440, 900), std::nullopt});
    const auto application = desktop.launchApplication({"com.example.editor", "Editor", platform::ActivationPolicy::regular});
    sim::WindowSpec spec;
    spec.frame = Rect(100, 100, 600, 400);
    desktop.createWindow(application, spec);

    const auto element = desktop.applicationElement(application);
    for (int count = 0; count < 100; ++count) element.copyAttributeValue("AXWindows");
    EXPECT_TRUE(desktop.requests().empty());
}

}  // namespace
}  // namespace ovra
