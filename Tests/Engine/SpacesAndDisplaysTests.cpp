#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class SpacesAndDisplaysTests : public EngineFixture {
protected:
    SpacesAndDisplaysTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .activate();
    }

    std::int32_t editor = 0;
    std::uint32_t notes = 0;
};

TEST_F(SpacesAndDisplaysTests, EachDisplaysActiveSpaceIsNumberedByItsBeacon) {
    start();
    const auto first = activeStrip();
    EXPECT_EQ(first.space, 1u);
    EXPECT_EQ(first.workspace, 0);
    const auto space = desktop.addSpace(display);
    desktop.switchToSpace(space);
    settle();
    EXPECT_EQ(activeStrip().space, 2u);
    EXPECT_EQ(engine().spacesAndDisplays().spaceOrders().at(first.displayUUID).spaces.size(), 2u);
    // A tiled window left on the other Space stays in its strip there.
    advance(2);
    EXPECT_EQ(session().strips.key(*identifier(notes)), first);
    EXPECT_FALSE(engine().isOnActiveSpace(first));
}

TEST_F(SpacesAndDisplaysTests, AChangeOfTheDisplaysIsLoggedAndAnUnchangedListIsNot) {
    start();
    advance(2);  // a reconciliation with the same displays
    desktop.addDisplay({"Studio Display", Rect(1440, 0, 1920, 1080), std::nullopt});
    settle();
    EXPECT_EQ(engine().displays().size(), 2u);
    EXPECT_EQ(loggedMessages(),
              (std::vector<std::string>{"Engine started", "Displays changed: Built-in Display, Studio Display"}));
    EXPECT_EQ(engine().spacesAndDisplays().activeSpaces().size(), 2u);
}

// A window mostly on its display but hanging into the neighbour stays where it is only when
// each display has Spaces of its own; otherwise it would show on both, so it is parked.
TEST_F(SpacesAndDisplaysTests, ParkingFollowsTheSeparateSpacesSetting) {
    desktop.addDisplay({"Studio Display", Rect(1440, 0, 1920, 1080), std::nullopt});
    start();
    ASSERT_EQ(engine().displays().size(), 2u);
    const Rect hanging(1168, 30, 432, 800);
    EXPECT_EQ(engine().presentedFrame(hanging, engine().displays()[0]), hanging);
    desktop.setDisplaysHaveSeparateSpaces(false);
    const Rect parked = engine().presentedFrame(hanging, engine().displays()[0]);
    EXPECT_NE(parked, hanging);
    EXPECT_FALSE(parked.intersects(engine().displays()[1].frame));
}

TEST_F(SpacesAndDisplaysTests, ActivatingAWindowOnAnotherSpaceAdoptsThatSpace) {
    start();
    const auto first = activeStrip();
    const auto space = desktop.addSpace(display);
    desktop.switchToSpace(space);
    advance(0.5);
    const auto terminal = launch("com.example.Terminal");
    const auto shell = open(terminal, "Shell", Rect(200, 100, 600, 500));
    desktop.activateApplication(terminal);
    advance(0.1);
    EXPECT_EQ(session().strips.key(*identifier(shell)), activeStrip());
    desktop.activateApplication(editor);  // brings the first Space forward
    advance(0.5);
    EXPECT_EQ(activeStrip(), first);
    EXPECT_EQ(session().focus.focusedWindow, identifier(notes));
}

}  // namespace
}  // namespace ovra::test
