/*
 * Checks the list of system setup checks: its texts and order, what makes each row fail, and the
 * tables behind it. A test starts from a SimulatedMac that satisfies everything, changes a
 * preference, a permission or the running applications, and asks for the list again. Rows are
 * found by their position, 0 to 6, so the order fixed by the first test matters to the others.
 * Several tests compare the whole list, to show that a change reaches no other row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "Ovra/System/SystemSetupCheck.hpp"
#include "Platform/X11/X11PreferenceDomains.hpp"
#include "System/SimulatedMac.hpp"

namespace ovra {
namespace {

using Kind = SystemSetupCheck::Kind;
using test::SimulatedMac;
constexpr const char* desktopSettings = "x-apple.systempreferences:com.apple.Desktop-Settings.extension";
constexpr const char* threeFingers = "TrackpadThreeFingerHorizSwipeGesture";
constexpr const char* fourFingers = "TrackpadFourFingerHorizSwipeGesture";

// Reduces the list to its seven answers in row order, so that one comparison covers every row.
std::vector<bool> satisfied(const SimulatedMac& mac, std::int64_t fingerCount = 3) {
    std::vector<bool> result;
    for (const auto& check : SystemSetupCheck::all(mac.environment(), fingerCount)) result.push_back(check.isSatisfied);
    return result;
}

TEST(SystemSetupCheckTests, TheSevenChecksWithTheirExactTexts) {
    SimulatedMac mac;
    const std::vector<SystemSetupCheck> expected = {
        {Kind::accessibility, {}, "Accessibility permission", "Ovra needs this permission to move and resize windows.",
         true, "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        {Kind::screenRecording, {}, "Screen Recording permission",
         "The overview needs this permission to show each window.", true,
         "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {Kind::separateSpaces, {}, "Displays have separate Spaces",
         "Turn on “Displays have separate Spaces” in Desktop & Dock.", true, desktopSettings},
        {Kind::stageManager, {}, "Stage Manager is off", "Turn off Stage Manager in Desktop & Dock.", true,
         desktopSettings},
        {Kind::edgeTiling, {}, "macOS window tiling is off",
         "Turn off “Drag windows to screen edges to tile” in Desktop & Dock.", true, desktopSettings},
        {Kind::trackpadSwipe, {}, "Three-finger swipe is free for Ovra",
         "Change the full-screen app swipe in Trackpad › More Gestures.", true,
         "x-apple.systempreferences:com.apple.Trackpad-Settings.extension"},
        {Kind::otherWindowManagers, {}, "No other window manager is running",
         "Two window managers would move the same windows.", true, std::nullopt},
    };
    // Compares whole rows, so a changed word, link or order fails here, as does an added row.
    EXPECT_EQ(SystemSetupCheck::all(mac.environment(), 3), expected);
}

TEST(SystemSetupCheckTests, AnX11SessionHasNoSystemTilingToTurnOff) {
    SimulatedMac mac;
    auto environment = mac.environment();
    // Only the preferences are exchanged; permissions and applications stay those of the simulated
    // Mac. Nothing is written to the new store, yet every row must pass with three fingers and
    // with four.
    environment.preferences = std::make_shared<x11::X11PreferenceDomains>();
    for (const std::int64_t fingers : {3, 4}) {
        std::vector<bool> result;
        for (const auto& check : SystemSetupCheck::all(environment, fingers)) result.push_back(check.isSatisfied);
        EXPECT_EQ(result, std::vector<bool>(7, true)) << fingers << " fingers";
    }
}

TEST(SystemSetupCheckTests, EachConditionFailsOnItsOwn) {
    struct Case {
        const char* name;
        std::function<void(SimulatedMac&)> change;
        // The position of the one row that the change must turn to false.
        std::size_t row;
    };
    const Case cases[] = {
        {"not trusted", [](SimulatedMac& mac) { mac.desktop.setTrusted(false); }, 0},
        {"no screen recording", [](SimulatedMac& mac) { mac.screenCapture->setGranted(false); }, 1},
        {"spans displays", [](SimulatedMac& mac) { mac.preferences->write("com.apple.spaces", "spans-displays", true); }, 2},
        {"stage manager",
         [](SimulatedMac& mac) { mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", true); }, 3},
        {"edge tiling never written",
         [](SimulatedMac& mac) { mac.preferences->write("com.apple.WindowManager", "EnableTilingByEdgeDrag", std::nullopt); },
         4},
        {"edge tiling stored as a number",
         [](SimulatedMac& mac) {
             // The number 0 is not accepted as a Boolean false, so this counts as never written
             // and the check fails.
             mac.preferences->write("com.apple.WindowManager", "EnableTilingByEdgeDrag", std::int64_t{0});
         },
         4},
        {"swipe taken in one domain",
         [](SimulatedMac& mac) { mac.preferences->write(SimulatedMac::bluetoothTrackpad, threeFingers, std::int64_t{2}); },
         5},
        {"another window manager",
         [](SimulatedMac& mac) { mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"}); }, 6},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new Mac for each case, so that no earlier change is still in force.
        SimulatedMac mac;
        item.change(mac);
        std::vector<bool> expected(7, true);
        // The other six rows must stay true, which also shows that the change does not spill over.
        expected[item.row] = false;
        EXPECT_EQ(satisfied(mac), expected);
    }
}

TEST(SystemSetupCheckTests, ValuesOfAnotherTypeFallBackAsIfMissing) {
    SimulatedMac mac;
    // Only a real Boolean true counts as spanning displays or as Stage Manager on.
    mac.preferences->write("com.apple.spaces", "spans-displays", std::int64_t{1});
    // For these two settings a missing value means off, so a value of the wrong type leaves the
    // checks satisfied. Edge tiling is the other way round: there a missing value fails.
    mac.preferences->write("com.apple.WindowManager", "GloballyEnabled", std::string("true"));
    EXPECT_EQ(satisfied(mac), std::vector<bool>(7, true));
}

TEST(SystemSetupCheckTests, TheSwipeCheckFollowsTheFingerCount) {
    SimulatedMac mac;
    // Nothing stored for four fingers: the system's default takes the swipe.
    auto checks = SystemSetupCheck::all(mac.environment(), 4);
    EXPECT_EQ(checks[5].title, "Four-finger swipe is free for Ovra");
    EXPECT_FALSE(checks[5].isSatisfied);
    // Changing only the finger count changes only that row.
    auto three = SystemSetupCheck::all(mac.environment(), 3);
    // Puts the three-finger row in place of the four-finger one. If the lists are then equal, the
    // other six rows did not depend on the finger count.
    checks[5] = three[5];
    EXPECT_EQ(checks, three);

    // With a count other than three or four the title names no number and the row passes, although
    // the stored values have not changed.
    for (std::int64_t count : {0, 2, 5}) {
        const auto row = SystemSetupCheck::all(mac.environment(), count)[5];
        EXPECT_EQ(row.title, "Trackpad swipe is free for Ovra");
        EXPECT_TRUE(row.isSatisfied) << count;
    }

    SimulatedMac empty;
    for (const char* domain : {SimulatedMac::trackpad, SimulatedMac::bluetoothTrackpad}) {
        // Writing no value removes the 0 that the constructor of SimulatedMac stored, in both
        // domains.
        empty.preferences->write(domain, threeFingers, std::nullopt);
    }
    EXPECT_FALSE(satisfied(empty, 3)[5]) << "no value in either domain";
    // Values other applications write are read once the domain is read afresh.
    auto store = [&](const char* domain, const char* key, platform::PreferenceValue value) {
        empty.preferences->write(domain, key, value);
        // Without this the checks could go on answering from the values read before.
        empty.preferences->synchronize(domain);
    };
    // The other domain is still empty, so neither of them holds an integer and the row keeps
    // failing.
    store(SimulatedMac::trackpad, threeFingers, true);
    EXPECT_FALSE(satisfied(empty, 3)[5]) << "a Boolean is no integer";
    // The first domain still holds the Boolean, which is passed over as if missing. An integer
    // other than 0 is not: in the table of conditions above, a 2 in one domain fails the row
    // although the other says 0.
    store(SimulatedMac::bluetoothTrackpad, threeFingers, std::int64_t{0});
    EXPECT_TRUE(satisfied(empty, 3)[5]) << "one domain saying 0 is enough";
}

// Of the five launches two must leave no trace: the editor, which is not in the table of
// conflicting applications, and the helper, which has no identifier. The second launch of Magnet
// must not name it again or move it behind Rectangle.
TEST(SystemSetupCheckTests, RunningWindowManagersAreNamedOnceEachInLaunchOrder) {
    SimulatedMac mac;
    mac.desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    mac.desktop.launchApplication({"com.example.Editor", "Editor"});
    mac.desktop.launchApplication({std::nullopt, "helper"});
    mac.desktop.launchApplication({"com.knollsoft.Rectangle", "Rectangle"});
    mac.desktop.launchApplication({"com.crowdcafe.windowmagnet", "Magnet"});
    const auto row = SystemSetupCheck::all(mac.environment(), 3)[6];
    EXPECT_EQ(row.kind, Kind::otherWindowManagers);
    // The row keeps the identifiers, while the explanation below shows the names that go with
    // them, in the same order.
    EXPECT_EQ(row.conflictingApplications,
              (std::vector<std::string>{"com.crowdcafe.windowmagnet", "com.knollsoft.Rectangle"}));
    EXPECT_EQ(row.explanation, "Quit Magnet, Rectangle, which also moves windows.");
    EXPECT_FALSE(row.isSatisfied);
}

TEST(SystemSetupCheckTests, TheTablesHoldWhatTheMonitorAndTheChecksNeed) {
    // The order counts in this comparison. The keys for three and four fingers are both listed for
    // each trackpad, whatever finger count is in use.
    EXPECT_EQ(SystemSetupCheck::observedPreferences(),
              (std::vector<SystemSetupCheck::PreferenceKey>{
                  {SimulatedMac::trackpad, threeFingers},
                  {SimulatedMac::trackpad, fourFingers},
                  {SimulatedMac::bluetoothTrackpad, threeFingers},
                  {SimulatedMac::bluetoothTrackpad, fourFingers},
                  {"com.apple.spaces", "spans-displays"},
                  {"com.apple.WindowManager", "GloballyEnabled"},
                  {"com.apple.WindowManager", "EnableTilingByEdgeDrag"},
              }));
    const auto& table = SystemSetupCheck::conflictingApplicationTable();
    EXPECT_EQ(table.size(), 9u);
    std::set<std::string> identifiers;
    // The set drops repeated identifiers, so its size equals the table's only when no identifier
    // occurs twice. Names are not compared.
    for (const auto& [identifier, name] : table) identifiers.insert(identifier);
    EXPECT_EQ(identifiers.size(), table.size()) << "each identifier once";
}

}  // namespace
}  // namespace ovra
