/*
 * Checks the rows of the Mac setup pane against a simulated desktop whose permission and running
 * applications the tests change. The pane learns of a change either through appear(), which reads
 * the system again, or through the monitor once the loop has run. Opened addresses are recorded by
 * the fixture's actions, not opened.
 */
#include "Ovra/ViewModels/Settings/MacSetupPane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"

namespace ovra {
namespace {

class MacSetupPaneTests : public ::testing::Test, protected test::GuidedStartFixture {};

TEST_F(MacSetupPaneTests, SatisfiedChecksShowOnlyTheirTitles) {
    MacSetupPane pane(monitor, actions);
    pane.appear();
    const auto rows = pane.rows();
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& row : rows) {
        EXPECT_TRUE(row.isSatisfied) << row.title;
        EXPECT_EQ(row.explanation, std::nullopt);
        EXPECT_EQ(row.settingsAddress, std::nullopt);
    }
}

TEST_F(MacSetupPaneTests, AFailingCheckExplainsAndOpensItsSettingsPage) {
    MacSetupPane pane(monitor, actions);
    int changes = 0;
    // Set before appear(), so the one notification that the new reading causes is counted.
    pane.onChange = [&] { ++changes; };
    mac.desktop.setTrusted(false);
    pane.appear();  // coming into view reads the system again
    EXPECT_EQ(changes, 1);
    const auto row = pane.rows().front();
    EXPECT_EQ(row.title, "Accessibility permission");
    EXPECT_FALSE(row.isSatisfied);
    EXPECT_EQ(row.explanation, "Ovra needs this permission to move and resize windows.");
    pane.openSettings(row);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{
                                 "open x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}));
}

TEST_F(MacSetupPaneTests, OtherWindowManagersAreNamedWithoutAButtonAndTheRowFollowsTheMonitor) {
    MacSetupPane pane(monitor, actions);
    const auto rectangle = mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    mac.loop.runUntilIdle();
    // The row is a copy and does not follow later changes, which is why the rows are fetched again
    // after Rectangle quits.
    const auto row = pane.rows().back();
    EXPECT_FALSE(row.isSatisfied);
    EXPECT_EQ(row.explanation, "Quit Rectangle, which also moves windows.");
    EXPECT_EQ(row.settingsAddress, std::nullopt);
    // A row without an address is accepted and simply opens nothing.
    pane.openSettings(row);
    EXPECT_TRUE(actions.calls.empty());

    // Quitting it turns the row green while the pane stays open.
    mac.desktop.terminateApplication(rectangle);
    mac.loop.runUntilIdle();
    EXPECT_TRUE(pane.rows().back().isSatisfied);
}

}  // namespace
}  // namespace ovra
