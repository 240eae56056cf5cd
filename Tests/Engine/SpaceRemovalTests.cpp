#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class SpaceRemovalTests : public EngineFixture {
protected:
    SpaceRemovalTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .activate();
        // As the application answers it: the side of the Space that the last swipe brought.
        engine().recentSpaceSwipeDirection = [this]() -> std::optional<HorizontalDirection> {
            const auto swipe = desktop.lastSpaceSwipe();
            if (!swipe) return std::nullopt;
            return *swipe == sim::SpaceSwipe::left ? HorizontalDirection::left : HorizontalDirection::right;
        };
    }

    std::int32_t editor = 0;
    std::uint32_t notes = 0;
};

TEST_F(SpaceRemovalTests, TheOrderOfSpacesIsLearntFromTheSwipes) {
    start();
    const auto uuid = activeStrip().displayUUID;
    const auto left = desktop.addSpace(display);
    const auto right = desktop.addSpace(display);
    const auto first = *desktop.activeSpace(display);
    desktop.swipeToSpace(left, sim::SpaceSwipe::left);
    advance(0.5);
    desktop.swipeToSpace(first, sim::SpaceSwipe::right);
    advance(0.5);
    desktop.swipeToSpace(right, sim::SpaceSwipe::right);
    advance(0.5);
    // Our Space numbers: 1 for the first Space, 2 for the one on its left, 3 on its right.
    EXPECT_EQ(engine().spacesAndDisplays().spaceOrders().at(uuid).spaces, (std::vector<std::uint64_t>{2, 1, 3}));
    // Removing the Space on the left forgets it once its beacon meets another one.
    desktop.swipeToSpace(left, sim::SpaceSwipe::left);
    advance(0.5);
    desktop.removeSpace(left);
    advance(0.5);
    EXPECT_EQ(engine().spacesAndDisplays().activeSpaces().at(uuid), 1u);
    EXPECT_EQ(engine().spacesAndDisplays().spaceOrders().at(uuid).spaces, (std::vector<std::uint64_t>{1, 3}));
}

TEST_F(SpaceRemovalTests, ASpaceThatDisappearsTakesItsStripsAndItsWindowsArePlacedAgain) {
    start();
    advance(1);
    const StripKey first = activeStrip();
    const auto space = desktop.addSpace(display);
    desktop.switchToSpace(space);
    advance(0.5);
    const auto terminal = launch("com.example.Terminal");
    const auto shell = open(terminal, "Shell", Rect(200, 100, 600, 500));
    desktop.activateApplication(terminal);
    advance(0.5);
    const StripKey second = activeStrip();
    ASSERT_NE(second, first);
    ASSERT_EQ(columns(second), Columns{{shell}});
    engine().workspaces().setShownWorkspace(second.spaceKey(), 0);

    // The user removes the Space shown now: its windows and our beacon go to the first Space,
    // where two beacons then meet; the later one's Space is forgotten.
    desktop.removeSpace(*desktop.activeSpace(display));
    advance(0.5);
    EXPECT_EQ(activeStrip(), first);
    EXPECT_EQ(session().strips.find(second), nullptr);
    EXPECT_FALSE(engine().workspaces().recordedShownWorkspace(second.spaceKey()));
    EXPECT_EQ(session().strips.key(*identifier(shell)), first);
    EXPECT_TRUE(managed(shell));
}

}  // namespace
}  // namespace ovra::test
