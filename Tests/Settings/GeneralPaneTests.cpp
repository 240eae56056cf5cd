/*
 * Exercises the general pane: plain toggles, pickers, the update check, the login item and the
 * command-line tool. Toggles and pickers read and write the preferences directly, whereas the
 * login item and the tool report the state of something outside them, so their tests compare what
 * is shown with the fake service or with the link in a temporary folder. Failure messages are kept
 * by the pane's objects until a later action succeeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Ovra/ViewModels/Settings/GeneralPane.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

namespace fs = std::filesystem;

class GeneralPaneTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    // Every pane made in a test shares the fixture's store, updater, login item and tool. A second
    // pane therefore shows which state is stored and which belonged to the first pane alone.
    std::unique_ptr<GeneralPane> makePane(std::string version = "1.4.2") {
        return std::make_unique<GeneralPane>(*store, updater, loginItem, commandLineTool, std::move(version));
    }
};

TEST_F(GeneralPaneTests, TogglesWriteTheirSettings) {
    auto pane = makePane();
    struct Row {
        ToggleControl toggle;
        const char* title;
        // A pointer to member lets one loop check each toggle against its own field, so two
        // toggles wired to each other's settings would fail.
        bool Preferences::*field;
    };
    const std::vector<Row> rows = {
        {pane->animateScrolling(), "Animate scrolling", &Preferences::animationsEnabled},
        {pane->keepClearOfDock(), "Keep windows clear of a Dock at the side of the display",
         &Preferences::keepsWindowsClearOfDock},
        {pane->showMinimap(), "Show the strip minimap while navigating", &Preferences::minimapEnabled},
        {pane->keepFloatingAbove(), "Keep floating windows above the windows they cover",
         &Preferences::keepsFloatingWindowsAbove},
        {pane->focusFollowsMouse(), "Focus follows mouse", &Preferences::focusFollowsMouse},
        {pane->mouseFollowsFocus(), "Mouse follows focus", &Preferences::mouseFollowsFocus},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.toggle.title, row.title);
        // Writing the opposite of the current value makes the write visible whether the setting
        // starts on or off.
        const bool initial = store->preferences().*row.field;
        EXPECT_EQ(row.toggle.isOn(), initial);
        row.toggle.setOn(!initial);
        EXPECT_EQ(store->preferences().*row.field, !initial);
        EXPECT_EQ(row.toggle.isOn(), !initial);
    }
}

TEST_F(GeneralPaneTests, PickersOfferTheirOptionsAndLeaveAStrangeValueUnselected) {
    auto pane = makePane();
    const auto channel = pane->updateChannel();
    EXPECT_EQ(channel.title, "Update channel");
    EXPECT_EQ(channel.options, (std::vector<std::string>{"Stable", "Beta"}));
    channel.select(1);
    EXPECT_EQ(store->preferences().updateChannel, UpdateChannel::beta);
    // A new pane has only the store to read from, so index 1 shows that Beta was saved.
    EXPECT_EQ(makePane()->updateChannel().selectedIndex(), 1u);

    const auto centring = pane->centreFocusedColumn();
    EXPECT_EQ(centring.title, "Centre the focused column");
    EXPECT_EQ(centring.options, (std::vector<std::string>{"Never", "When the strip overflows", "Always"}));
    EXPECT_EQ(centring.selectedIndex(), 0u);
    centring.select(1);
    EXPECT_EQ(store->preferences().centeringMode, CenteringMode::onOverflow);

    const auto fingers = pane->swipeFingers();
    EXPECT_EQ(fingers.title, "Scroll the strip with a trackpad swipe");
    EXPECT_EQ(fingers.options, (std::vector<std::string>{"Off", "Three fingers", "Four fingers"}));
    // The index is a position in the options and not the finger count: index 1 is three fingers,
    // and selecting index 0 stores a count of 0.
    EXPECT_EQ(fingers.selectedIndex(), 1u);
    fingers.select(0);
    EXPECT_EQ(store->preferences().swipeFingerCount, 0);
    EXPECT_EQ(fingers.selectedIndex(), 0u);
    // A count of 2 has no option, so nothing is selected, and showing the picker must not change
    // the stored 2.
    store.change([](Preferences& preferences) { preferences.swipeFingerCount = 2; });
    EXPECT_EQ(fingers.selectedIndex(), std::nullopt);
    EXPECT_EQ(store->preferences().swipeFingerCount, 2);
}

TEST_F(GeneralPaneTests, VersionAndUpdateCheck) {
    EXPECT_EQ(makePane()->versionLabel(), "Version 1.4.2");
    // An empty version is accepted and leaves the label with its trailing space.
    auto pane = makePane("");
    EXPECT_EQ(pane->versionLabel(), "Version ");
    pane->checkForUpdates();
    ASSERT_EQ(updater.checks().size(), 1u);
    EXPECT_TRUE(updater.checks()[0].isInteractive);
}

TEST_F(GeneralPaneTests, StartAtLoginShowsTheStatusAndRegistersOnlyOnRequest) {
    // Set on the fake directly, which bypasses its request list. The list staying empty then shows
    // that building the pane and reading the status register nothing.
    loginService->enabled = true;
    auto pane = makePane();
    EXPECT_TRUE(pane->startsAtLogin());
    EXPECT_TRUE(loginService->requests.empty());
    pane->setStartsAtLogin(false);
    pane->setStartsAtLogin(true);
    EXPECT_EQ(loginService->requests, (std::vector<bool>{false, true}));
    EXPECT_TRUE(pane->startsAtLogin());
    EXPECT_EQ(pane->loginItemFailure(), std::nullopt);
}

TEST_F(GeneralPaneTests, ARefusedLoginItemShowsItsErrorAndTheRealStatus) {
    auto pane = makePane();
    // With a refusal set, the fake records the request, returns this text and leaves its enabled
    // flag as it was.
    loginService->refusal = "The operation couldn’t be completed.";
    pane->setStartsAtLogin(true);
    // The pane shows the service's real status, which is still off, and not the value just asked
    // for.
    EXPECT_FALSE(pane->startsAtLogin());
    EXPECT_EQ(pane->loginItemFailure(), "The operation couldn’t be completed.");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not change the login item: The operation couldn’t be completed."});

    // Once the service accepts a change, the earlier message must go away.
    loginService->refusal.reset();
    pane->setStartsAtLogin(true);
    EXPECT_TRUE(pane->startsAtLogin());
    EXPECT_EQ(pane->loginItemFailure(), std::nullopt);
}

TEST_F(GeneralPaneTests, CommandLineToolSectionFollowsTheLink) {
    auto pane = makePane();
    // Held by reference, because the section keeps its status and failure from one action to the
    // next.
    auto& section = pane->commandLineTool();
    EXPECT_EQ(section.status(), CommandLineToolStatus::notInstalled());
    EXPECT_EQ(section.statusText(), std::nullopt);
    EXPECT_EQ(section.actionTitle(), "Install");
    EXPECT_EQ(section.footer(),
              "Installing adds the ovra command to " + (directory.path() / "bin").string() +
                  ", so that Terminal and scripts can run window commands, for example ovra focus-left. "
                  "macOS can ask for an administrator password.");

    // One action serves both ways: it installs while the title is Install and removes while it is
    // Remove.
    section.performAction();
    EXPECT_EQ(section.status(), CommandLineToolStatus::installed());
    EXPECT_EQ(section.statusText(), (directory.path() / "bin" / "ovra").string());
    EXPECT_EQ(section.actionTitle(), "Remove");
    section.performAction();
    EXPECT_EQ(section.status(), CommandLineToolStatus::notInstalled());

    // Another copy links in while the pane is away; the section reads it when it appears.
    fs::create_symlink("/Applications/Old/Ovra.app/Contents/Helpers/ovra", directory.path() / "bin" / "ovra");
    // The title is Install both before and after the foreign link is read, so it is the status
    // text below that shows appear() has refreshed the section.
    EXPECT_EQ(section.actionTitle(), "Install");
    section.appear();
    EXPECT_EQ(section.statusText(), "Points to another copy of Ovra");
    EXPECT_EQ(section.actionTitle(), "Install");
    // Installing over a link to another copy replaces it.
    section.performAction();
    EXPECT_EQ(section.status(), CommandLineToolStatus::installed());
}

TEST_F(GeneralPaneTests, AFailedInstallShowsItsMessageUntilAnActionSucceedsOrThePaneIsBuiltAgain) {
    // A folder where the link belongs makes the installation fail.
    fs::create_directories(directory.path() / "bin" / "ovra");
    auto pane = makePane();
    auto& section = pane->commandLineTool();
    section.performAction();
    ASSERT_TRUE(section.failure());
    EXPECT_EQ(*section.failure(), "The command was not installed: " + (directory.path() / "bin" / "ovra").string() + " is a folder.");
    EXPECT_EQ(section.actionTitle(), "Install");
    // The failure belongs to the section and not to the shared tool, so a new pane starts without
    // it.
    EXPECT_EQ(makePane()->commandLineTool().failure(), std::nullopt);

    // The folder is empty, so remove can delete it and clear the way for the second attempt.
    fs::remove(directory.path() / "bin" / "ovra");
    section.performAction();
    EXPECT_EQ(section.failure(), std::nullopt);
    EXPECT_EQ(section.status(), CommandLineToolStatus::installed());
}

}  // namespace
}  // namespace ovra
