/*
 * Checks where a window is presented when its wanted frame lies partly or wholly off its display.
 * Most of the work is in one table: a row gives the wanted frame, the display with its visible
 * area, the other displays' frames and the separate Spaces switch, and a single loop passes them
 * to WindowParking::presentedFrame and compares the result. A second test covers the Dock side
 * queries on the same three display constants. The rows share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutEngine/WindowParking.hpp"

namespace ovra {
namespace {

// 1440 × 900 display with a 25-point menu bar and the Dock where each test wants it.
const Rect displayFrame(0, 0, 1440, 900);
// The visible area ends at 25 + 805 = 830, which leaves 70 points below it for the Dock. The side
// Docks take the same 70 points from the width instead.
const DisplayArea dockAtBottom{displayFrame, Rect(0, 25, 1440, 805)};
const DisplayArea dockOnLeft{displayFrame, Rect(70, 25, 1370, 875)};
const DisplayArea dockOnRight{displayFrame, Rect(0, 25, 1370, 875)};

// One row of the table. The fields are filled by position, so a new field or a changed order
// affects each row below.
struct ParkingCase {
    std::string name;
    Rect wanted;
    DisplayArea display;
    // Frames of the other displays; a parked window should not show up on them.
    std::vector<Rect> others;
    bool separateSpaces;
    Rect expected;
};

TEST(WindowParkingTests, PresentedFrames) {
    // Ends at y = 600, so it blocks a window parked at the left edge but not one in the
    // bottom-left corner at y = 899. The two tall frames reach y = 2000 and block the corners too.
    const Rect leftNeighbour(-1920, 0, 1920, 600);
    const Rect tallLeft(-1920, 0, 1920, 2000);
    const Rect tallRight(1440, 0, 1920, 2000);
    const Rect below(0, 900, 1440, 900);
    const Rect rightNeighbour(1440, 0, 1920, 1080);
    // A parked window keeps one point on its display: 0 + 1 - 800 = -799 on the left, 1440 - 1 =
    // 1439 on the right. In the separate Spaces rows, x = 1000 leaves 440 of 800 points on the
    // display, more than half, while x = 1200 leaves only 240.
    const ParkingCase cases[] = {
        {"inside the visible area", {100, 100, 800, 600}, dockAtBottom, {}, false,
         {100, 100, 800, 600}},
        {"far left, Dock at the bottom", {-2000, 100, 800, 600}, dockAtBottom, {}, false,
         {-799, 100, 800, 600}},
        {"far right, Dock at the bottom", {3000, 100, 800, 600}, dockAtBottom, {}, false,
         {1439, 100, 800, 600}},
        {"far left, Dock on the left parks on the right", {-2000, 100, 800, 600}, dockOnLeft, {},
         false, {1439, 100, 800, 600}},
        {"far right, Dock on the right parks on the left", {3000, 100, 800, 600}, dockOnRight, {},
         false, {-799, 100, 800, 600}},
        // The left sliver position with the Dock on the left is 70 + 1 - 800 = -729.
        {"1.5 points past the sliver is pulled in", {-730.5, 100, 800, 600}, dockOnLeft, {},
         false, {-729, 100, 800, 600}},
        {"3 points past the sliver is parked", {-732, 100, 800, 600}, dockOnLeft, {}, false,
         {1439, 100, 800, 600}},
        {"hanging 100 points off its display keeps its place", {-100, 100, 800, 600},
         dockAtBottom, {rightNeighbour}, false, {-100, 100, 800, 600}},
        {"a display on the left pushes the window to the bottom-left corner",
         {-2000, 100, 800, 600}, dockAtBottom, {leftNeighbour}, false, {-799, 899, 800, 600}},
        {"covered everywhere: the first candidate anyway", {-2000, 100, 800, 600}, dockAtBottom,
         {tallLeft, tallRight}, false, {-799, 100, 800, 600}},
        {"a display below: parked beside at its own height", {-2000, 100, 800, 600},
         dockAtBottom, {below}, false, {-799, 100, 800, 600}},
        {"a display below and a tall window: the other side", {-2000, 400, 800, 600},
         DisplayArea{displayFrame, Rect(0, 25, 1440, 875)}, {Rect(-1000, 900, 1500, 900)}, false,
         {1439, 400, 800, 600}},
        {"mostly on its display with separate Spaces keeps its frame", {1000, 100, 800, 600},
         dockAtBottom, {rightNeighbour}, true, {1000, 100, 800, 600}},
        {"the same window without separate Spaces is parked", {1000, 100, 800, 600},
         dockAtBottom, {rightNeighbour}, false, {-799, 100, 800, 600}},
        {"mostly on the neighbour with separate Spaces is parked", {1200, 100, 800, 600},
         dockAtBottom, {rightNeighbour}, true, {-799, 100, 800, 600}},
        // Only more than half of the window on its display counts as on it.
        {"exactly half on its display with separate Spaces is parked", {1080, 100, 720, 600},
         dockAtBottom, {rightNeighbour}, true, {-719, 100, 720, 600}},
    };
    for (const auto& c : cases) {
        // A failed row prints its name and the loop goes on, so one run shows every wrong row.
        EXPECT_EQ(WindowParking::presentedFrame(c.wanted, c.display, c.others, c.separateSpaces),
                  c.expected)
            << c.name;
    }
}

TEST(WindowParkingTests, DockSides) {
    EXPECT_FALSE(dockAtBottom.hasDockOnLeft());
    EXPECT_FALSE(dockAtBottom.hasDockOnRight());
    EXPECT_TRUE(dockOnLeft.hasDockOnLeft());
    EXPECT_FALSE(dockOnLeft.hasDockOnRight());
    EXPECT_TRUE(dockOnRight.hasDockOnRight());
}

}  // namespace
}  // namespace ovra
