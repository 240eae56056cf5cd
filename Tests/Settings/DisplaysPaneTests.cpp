/*
 * Checks that the displays pane makes a row for each connected display and stores only the ones
 * switched off. A display counts as enabled while its identifier is absent from disabledDisplays,
 * so that list can name displays that are not connected, and edits to one display must leave the
 * other entries alone. The simulated desktop supplies the displays, and a subscription counts how
 * often the store publishes.
 */
#include <gtest/gtest.h>

#include "Ovra/ViewModels/Settings/DisplaysPane.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

constexpr const char* builtIn = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
constexpr const char* studio = "9A1C3E55-0000-4000-8000-00000000BEEF";

class DisplaysPaneTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    DisplaysPaneTests() {
        subscription = store->preferencesPublisher().sink([this](const Preferences&) { ++publications; });
        // Reset after subscribing, so that a call made while the sink is being attached does not
        // count.
        publications = 0;
    }
    int publications = 0;
    // Declared after the counter its callback increments, so it is destroyed first.
    platform::Subscription subscription;
};

TEST_F(DisplaysPaneTests, EveryConnectedDisplayIsOnUntilSwitchedOff) {
    desktop.addDisplay({"Studio Display", Rect{1512, 0, 2560, 1440}, std::string(studio)});
    DisplaysPane pane(*store, *desktop.displayList());
    ASSERT_EQ(pane.displays().size(), 2u);
    EXPECT_EQ(pane.toggle(pane.displays()[0]).title, "Built-in Retina Display");
    EXPECT_EQ(pane.toggle(pane.displays()[1]).title, "Studio Display");
    EXPECT_TRUE(pane.isEnabled(pane.displays()[0]));
    EXPECT_TRUE(pane.isEnabled(pane.displays()[1]));

    // F00D matches no connected display. Both entries must keep their place while the second
    // display's identifier is added and taken out again.
    store.change([](Preferences& preferences) { preferences.disabledDisplays = {"F00D", builtIn}; });
    publications = 0;
    const auto toggle = pane.toggle(pane.displays()[1]);
    toggle.setOn(false);
    EXPECT_FALSE(toggle.isOn());
    toggle.setOn(true);
    EXPECT_EQ(store->preferences().disabledDisplays, (std::vector<std::string>{"F00D", builtIn}));
    // One assignment an edit, so no half-done list is ever published.
    EXPECT_EQ(publications, 2);
}

TEST_F(DisplaysPaneTests, SwitchingOnRemovesEveryCopyAndSwitchingOffLeavesOneAtTheEnd) {
    store.change([](Preferences& preferences) { preferences.disabledDisplays = {builtIn, "F00D", builtIn}; });
    DisplaysPane pane(*store, *desktop.displayList());
    const Display display = pane.displays().at(0);
    EXPECT_FALSE(pane.isEnabled(display));
    // Switching off a display that is already off still tidies the list: its two copies go and one
    // is put at the end, giving F00D and then the built-in display.
    pane.setEnabled(display, false);
    EXPECT_EQ(store->preferences().disabledDisplays, (std::vector<std::string>{"F00D", builtIn}));
    pane.setEnabled(display, true);
    EXPECT_EQ(store->preferences().disabledDisplays, std::vector<std::string>{"F00D"});
}

TEST_F(DisplaysPaneTests, ConnectedAndDisconnectedDisplaysChangeTheRowsButNotTheSettings) {
    store.change([](Preferences& preferences) { preferences.disabledDisplays = {studio}; });
    DisplaysPane pane(*store, *desktop.displayList());
    int changes = 0;
    pane.onChange = [&] { ++changes; };
    const auto number = desktop.addDisplay({"Studio Display", Rect{1512, 0, 2560, 1440}, std::string(studio)});
    // Lets pending work on the loop finish before the rows are read.
    loop.runUntilIdle();
    ASSERT_EQ(pane.displays().size(), 2u);
    // A lower bound, because one new display may cause more than one notification.
    EXPECT_GE(changes, 1);
    // The identifier was stored before the display was connected, so its row appears switched off.
    EXPECT_FALSE(pane.isEnabled(pane.displays()[1]));

    desktop.removeDisplay(number);
    loop.runUntilIdle();
    EXPECT_EQ(pane.displays().size(), 1u);
    EXPECT_EQ(store->preferences().disabledDisplays, std::vector<std::string>{studio});
}

TEST_F(DisplaysPaneTests, TheArrangementToggle) {
    DisplaysPane pane(*store, *desktop.displayList());
    const auto toggle = pane.separatesDisplays();
    EXPECT_EQ(toggle.title, "Separate the displays so that windows can scroll past their edges");
    toggle.setOn(true);
    EXPECT_TRUE(store->preferences().managesDisplayArrangement);
}

}  // namespace
}  // namespace ovra
