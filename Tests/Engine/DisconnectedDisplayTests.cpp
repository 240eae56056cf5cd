#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;
using Messages = std::vector<std::string>;

constexpr const char* studioUUID = "5AD1D15C-0000-4000-8000-0000000057D0";

// The built-in display (1440 x 900) with one window, and a studio display to its right with
// two windows in two columns.
class DisconnectedDisplayTests : public EngineFixture {
protected:
    DisconnectedDisplayTests() {
        studio = connectStudio();
        editor = application("com.example.Editor")
                     .window("Plan", Rect(100, 100, 600, 500), plan)
                     .window("One", Rect(1500, 100, 800, 600), one)
                     .window("Two", Rect(2400, 100, 800, 600), two)
                     .activate();
    }

    std::uint32_t connectStudio() {
        return desktop.addDisplay({"Studio Display", Rect(1440, 0, 1920, 1080), std::string(studioUUID)});
    }

    StripKey stripOf(std::uint32_t window) { return *session().strips.key(*identifier(window)); }

    std::vector<std::uint32_t> windowsOf(const StripKey& key) {
        std::vector<std::uint32_t> result;
        for (const auto& column : columns(key)) result.insert(result.end(), column.begin(), column.end());
        std::sort(result.begin(), result.end());
        return result;
    }

    std::uint32_t studio = 0;
    std::int32_t editor = 0;
    std::uint32_t plan = 0;
    std::uint32_t one = 0;
    std::uint32_t two = 0;
};

TEST_F(DisconnectedDisplayTests, AnUnchangedDisplayListDoesNothing) {
    start();
    advance(1);
    const auto logged = loggedMessages();
    desktop.clearRequests();
    engine().spacesAndDisplays().displaysDidChange();
    settle();
    EXPECT_EQ(loggedMessages(), logged);
    EXPECT_EQ(receivedFrames(one), std::vector<ReceivedFrame>{});
    EXPECT_EQ(receivedFrames(plan), std::vector<ReceivedFrame>{});
}

TEST_F(DisconnectedDisplayTests, ADisconnectedDisplaysStripComesBackWithItsColumnsAndFocus) {
    start();
    advance(1);
    const StripKey studioKey = stripOf(one);
    ASSERT_EQ(studioKey.displayUUID, studioUUID);
    const Columns before = columns(studioKey);
    ASSERT_EQ(before.size(), 2u);
    const auto focusedBefore = session().strips.find(studioKey)->focusedWindow();

    desktop.removeDisplay(studio);
    advance(0.5);
    // Parked, and its windows joined the built-in display's active strip.
    EXPECT_EQ(session().strips.find(studioKey), nullptr);
    EXPECT_TRUE(engine().spacesAndDisplays().disconnectedDisplays().count(studioUUID));
    EXPECT_EQ(windowsOf(activeStrip()), (std::vector<std::uint32_t>{plan, one, two}));

    connectStudio();
    advance(0.5);
    EXPECT_FALSE(engine().spacesAndDisplays().disconnectedDisplays().count(studioUUID));
    EXPECT_EQ(columns(studioKey), before);
    EXPECT_EQ(session().strips.find(studioKey)->focusedWindow(), focusedBefore);
    EXPECT_EQ(activeColumns(), Columns{{plan}});
    const auto messages = loggedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Returned 2 windows to Studio Display"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Displays changed: Built-in Display"), 1);
}

TEST_F(DisconnectedDisplayTests, AWindowTheUserMovedMeanwhileStaysWhereItWasMoved) {
    start();
    advance(1);
    const StripKey studioKey = stripOf(one);
    desktop.removeDisplay(studio);
    advance(0.5);

    StripKey elsewhere = activeStrip();
    elsewhere.workspace = 1;
    engine().move(*managed(two), elsewhere, InsertionPosition::end());
    // And one closes while its display is away.
    desktop.closeWindow(plan);
    advance(0.5);

    connectStudio();
    advance(0.5);
    EXPECT_EQ(columns(studioKey), Columns{{one}});
    EXPECT_EQ(columns(elsewhere), Columns{{two}});
    const auto messages = loggedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Returned 1 windows to Studio Display"), 1);
}

TEST_F(DisconnectedDisplayTests, AStripWhoseWindowsAllMovedIsDroppedAndZeroIsReported) {
    start();
    advance(1);
    desktop.removeDisplay(studio);
    advance(0.5);
    StripKey elsewhere = activeStrip();
    elsewhere.workspace = 1;
    engine().move(*managed(one), elsewhere, InsertionPosition::end());
    engine().move(*managed(two), elsewhere, InsertionPosition::end());
    advance(0.5);

    connectStudio();
    advance(0.5);
    EXPECT_EQ(windowsOf(elsewhere), (std::vector<std::uint32_t>{one, two}));
    const auto messages = loggedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Returned 0 windows to Studio Display"), 1);
}

TEST_F(DisconnectedDisplayTests, BothSpacesOfADisconnectedDisplayComeBackToTheirOwnSpaceOrTheOneShownNow) {
    start();
    advance(1);
    const StripKey shownKey = stripOf(one);
    const Columns shownColumns = columns(shownKey);
    // A second Space on the studio display with a window of its own, then back to the first.
    const auto studioFirst = *desktop.activeSpace(studio);
    desktop.switchToSpace(desktop.addSpace(studio));
    advance(0.5);
    const auto three = open(editor, "Three", Rect(1600, 150, 700, 500));
    advance(0.5);
    const StripKey otherKey = stripOf(three);
    ASSERT_NE(otherKey.space, shownKey.space);
    desktop.switchToSpace(studioFirst);
    advance(0.5);

    desktop.removeDisplay(studio);
    advance(0.5);
    EXPECT_EQ(engine().spacesAndDisplays().disconnectedDisplays().at(studioUUID).strips.strips().size(), 2u);
    EXPECT_EQ(windowsOf(activeStrip()), (std::vector<std::uint32_t>{plan, one, two, three}));
    // The built-in display moves on to another Space, so the studio's old beacons are not
    // shown when it returns: it shows a Space not seen before.
    desktop.switchToSpace(desktop.addSpace(display));
    advance(0.5);

    connectStudio();
    advance(0.5);
    const auto current = engine().spacesAndDisplays().activeSpaces().at(studioUUID);
    EXPECT_NE(current, shownKey.space);
    // The strip of the Space shown back then comes back on the Space shown now; the other one
    // to its own Space, which is still known.
    EXPECT_EQ(columns(StripKey{studioUUID, current, 0}), shownColumns);
    EXPECT_EQ(columns(otherKey), Columns{{three}});
    EXPECT_EQ(session().strips.find(shownKey), nullptr);
    const auto messages = loggedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Returned 3 windows to Studio Display"), 1);
}

// The choice of Space and the joining of strips, on a parked entry made by hand: strips of
// Spaces 50 (shown when the display went away), 60 (still known) and 70 (forgotten) return
// while the display shows the known Space 60, where a strip exists already.
TEST_F(DisconnectedDisplayTests, ReturningStripsGoToTheirKnownSpaceOrTheOneShownNowAndComeFirst) {
    const auto three = open(editor, "Three", Rect(1600, 150, 700, 500));
    start();
    advance(1);
    const std::string uuid = studioUUID;
    auto single = [&](std::uint32_t window) {
        Strip strip;
        strip.insert(*identifier(window), InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::takesFocus);
        return strip;
    };
    // The windows are where they were sent (their strips now), so all of them return.
    DisconnectedDisplay parked{DisconnectedStrips<StripKey>({{StripKey{uuid, 50, 0}, single(one)},
                                                             {StripKey{uuid, 60, 0}, single(two)},
                                                             {StripKey{uuid, 70, 0}, single(three)}}),
                               50};
    for (const auto window : {one, two, three}) parked.strips.recordDestination(*identifier(window), session().strips);
    engine().spacesAndDisplays().parkDisconnectedDisplay(uuid, parked);
    engine().spacesAndDisplays().setActiveSpace(uuid, 60);
    engine().spacesAndDisplays().setSpaceOrder(uuid, SpaceOrder({50, 60}));
    engine().workspaces().setShownWorkspace(SpaceKey{uuid, 50}, 1);
    session().strips.setStrip(StripKey{uuid, 60, 0}, single(plan));
    // Connected yet kept as disconnected: unsound until its windows have returned.
    auto isKeptAsDisconnected = [&] {
        const auto violations = engine().violatedInvariants();
        const std::string sentence = "The connected display " + uuid + " is kept as disconnected.";
        return std::find(violations.begin(), violations.end(), sentence) != violations.end();
    };
    EXPECT_TRUE(isKeptAsDisconnected());

    engine().spacesAndDisplays().returnWindowsToReconnectedDisplays();
    EXPECT_FALSE(isKeptAsDisconnected());
    EXPECT_EQ(columns(StripKey{uuid, 60, 0}), (Columns{{one}, {two}, {three}, {plan}}));
    EXPECT_EQ(columns(StripKey{uuid, 50, 0}), Columns{});
    EXPECT_EQ(columns(StripKey{uuid, 70, 0}), Columns{});
    // The Space shown now takes the workspace shown on the Space shown back then.
    EXPECT_EQ(engine().workspaces().recordedShownWorkspace(SpaceKey{uuid, 60}), 1);
    EXPECT_FALSE(engine().spacesAndDisplays().disconnectedDisplays().count(uuid));
    EXPECT_EQ(loggedMessages().back(), "Returned 3 windows to Studio Display");
}

}  // namespace
}  // namespace ovra::test
