/*
 * Checks how Spaces are told apart by beacons, which are tiny windows of our own, one for each
 * Space of a display that has been asked about. Asking for a display's active Space looks for one
 * of its beacons there and returns that number, or places a new beacon with the next number. The
 * result also lists the numbers of surplus beacons that were closed. The tests switch Spaces on a
 * simulated desktop between questions, so the order of the calls decides which number each Space
 * gets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Ovra/WindowSystem/Display.hpp"
#include "Ovra/WindowSystem/SpaceBeacons.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {
namespace {

using Active = SpaceBeacons::ActiveSpace;

// Two displays side by side, each with one Space to begin with.
struct SpaceBeaconsTests : ::testing::Test {
    platform::ManualRunLoop mainLoop;
    sim::Desktop desktop{mainLoop};
    std::uint32_t leftNumber = desktop.addDisplay({"Left", Rect(0, 0, 1920, 1080), std::nullopt});
    std::uint32_t rightNumber = desktop.addDisplay({"Right", Rect(1920, -200, 1280, 800), std::nullopt});
    std::shared_ptr<platform::OwnWindows> ownWindows = desktop.ownWindows();
    std::shared_ptr<platform::DisplayList> displayList = desktop.displayList();
    // Declared last because members are built in declaration order and this one needs the two
    // objects above; it is also destroyed before them.
    SpaceBeacons beacons{*ownWindows, *displayList};

    // Reads the displays anew on each call. A missing number is recorded with ADD_FAILURE and an
    // empty display is returned, since the fatal assertions of GoogleTest work only in functions
    // that return void.
    Display display(std::uint32_t number) const {
        for (const auto& display : Display::connected(*displayList)) {
            if (display.identifier == number) return display;
        }
        ADD_FAILURE() << "no display " << number;
        return {};
    }
    Display left() const { return display(leftNumber); }
    Display right() const { return display(rightNumber); }

    // Our own windows in the window server's list, with their frames.
    std::vector<Rect> beaconFrames() const {
        std::vector<Rect> frames;
        for (auto number : desktop.windowNumbersFrontToBack()) {
            auto window = desktop.window(number);
            // The default options give the right process identifier because the desktop above was
            // built without any of its own.
            if (window && window->processIdentifier == sim::DesktopOptions{}.ownProcessIdentifier) frames.push_back(window->frame);
        }
        return frames;
    }
};

TEST_F(SpaceBeaconsTests, NumbersEachSpaceOnceAcrossSwitches) {
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));
    // Asking again finds the beacon of the first call and uses up no number.
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));

    const auto original = *desktop.activeSpace(leftNumber);
    const auto second = desktop.addSpace(leftNumber);
    desktop.switchToSpace(second);
    EXPECT_EQ(beacons.activeSpace(left()), (Active{2, {}}));
    desktop.switchToSpace(original);
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));
    desktop.switchToSpace(second);
    EXPECT_EQ(beacons.activeSpace(left()), (Active{2, {}}));
    // Five questions about two Spaces have left two beacons.
    EXPECT_EQ(beacons.count(), 2u);
}

TEST_F(SpaceBeaconsTests, BeaconsSitAtTheTopLeftCornerOfTheirDisplay) {
    beacons.activeSpace(left());
    beacons.activeSpace(right());
    const auto frames = beaconFrames();
    EXPECT_EQ(frames.size(), 2u);
    // The list is in stacking order, which is not what matters here, so the frames are searched
    // for rather than compared by position.
    EXPECT_NE(std::find(frames.begin(), frames.end(), Rect(0, 0, 1, 1)), frames.end());
    EXPECT_NE(std::find(frames.begin(), frames.end(), Rect(1920, -200, 1, 1)), frames.end());
}

TEST_F(SpaceBeaconsTests, OtherDisplaysAreNeverTouched) {
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));
    EXPECT_EQ(beacons.activeSpace(right()), (Active{2, {}}));
    const auto second = desktop.addSpace(leftNumber);
    desktop.switchToSpace(second);
    // Numbers are shared by all displays: the right one already holds 2, so the left display's
    // second Space gets 3.
    EXPECT_EQ(beacons.activeSpace(left()), (Active{3, {}}));
    EXPECT_EQ(beacons.activeSpace(right()), (Active{2, {}}));
    EXPECT_EQ(beacons.count(), 3u);
}

TEST_F(SpaceBeaconsTests, DuplicatesOnTheActiveSpaceAreClosedAndReported) {
    const auto original = *desktop.activeSpace(leftNumber);
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));
    const auto second = desktop.addSpace(leftNumber);
    desktop.switchToSpace(second);
    // A stale snapshot of the left display, with the right display's frame, puts a beacon of
    // the left display onto the right display's Space, which stays active.
    Display stale = left();
    stale.frame = right().frame;
    // Beacon 1 is on the Space that was just left, so a new one is made, and the borrowed frame
    // places it on the right display.
    EXPECT_EQ(beacons.activeSpace(stale), (Active{2, {}}));
    // Beacon 2 sits on this very Space but belongs to the left display, so the right one does not
    // take it for its own and gets 3.
    EXPECT_EQ(beacons.activeSpace(right()), (Active{3, {}}));
    desktop.switchToSpace(original);

    // Now beacons 1 and 2 of the left display are both on an active Space: the earlier wins.
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {2}}));
    // Beacons 1 and 3 remain.
    EXPECT_EQ(beacons.count(), 2u);
    EXPECT_EQ(beaconFrames().size(), 2u);  // beacon 2's window is closed
    // A duplicate is reported once, by the call that closes it.
    EXPECT_EQ(beacons.activeSpace(left()), (Active{1, {}}));
    EXPECT_EQ(beacons.activeSpace(right()), (Active{3, {}}));
}

TEST_F(SpaceBeaconsTests, RemoveAllClosesEveryBeaconAndNumberingGoesOn) {
    beacons.activeSpace(left());
    beacons.activeSpace(right());
    beacons.removeAll();
    EXPECT_EQ(beacons.count(), 0u);
    EXPECT_TRUE(beaconFrames().empty());
    // Numbers 1 and 2 are not given out again, so a number kept from before cannot come to mean a
    // different Space.
    EXPECT_EQ(beacons.activeSpace(left()), (Active{3, {}}));
    // The number the next new beacon would get, as 3 has just been used.
    EXPECT_EQ(beacons.nextSpace(), 4u);
}

}  // namespace
}  // namespace ovra
