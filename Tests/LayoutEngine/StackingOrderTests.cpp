#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "LayoutEngine/StackingOrder.hpp"

namespace ovra {
namespace {

WindowIdentifier id(std::uint32_t raw) { return WindowIdentifier(raw); }

TEST(StackingOrderTests, RaiseOrder) {
    // Floating 20 lies over 3, 5 and 9; it covered 3 and 5, the user brought 9 forward.
    // 7 also was covered once but no floating window overlaps it now; 11 lies elsewhere.
    const std::vector<StackingOrder::FloatingWindow> floating = {
        {id(20), Rect(100, 100, 400, 300), {id(5), id(3), id(7)}},
    };
    const std::map<WindowIdentifier, Rect> tiled = {
        {id(9), Rect(400, 0, 300, 300)},  {id(5), Rect(0, 0, 200, 200)},
        {id(3), Rect(450, 350, 100, 100)}, {id(7), Rect(600, 0, 100, 100)},
        {id(11), Rect(1000, 0, 300, 300)},
    };
    EXPECT_EQ(StackingOrder::raiseOrder(floating, tiled),
              (std::vector<WindowIdentifier>{id(3), id(5), id(20), id(9)}));
}

TEST(StackingOrderTests, RaiseOrderOfSeveralFloatingWindows) {
    // Touching frames do not overlap: 4 stays out. Floating windows keep the order given.
    const std::vector<StackingOrder::FloatingWindow> floating = {
        {id(31), Rect(0, 0, 100, 100), {id(2)}},
        {id(30), Rect(300, 0, 100, 100), {}},
    };
    const std::map<WindowIdentifier, Rect> tiled = {
        {id(2), Rect(50, 50, 100, 100)},
        {id(1), Rect(350, 50, 100, 100)},
        {id(4), Rect(100, 0, 100, 100)},
    };
    EXPECT_EQ(StackingOrder::raiseOrder(floating, tiled),
              (std::vector<WindowIdentifier>{id(2), id(31), id(30), id(1)}));
    EXPECT_TRUE(StackingOrder::raiseOrder({}, tiled).empty());
}

TEST(StackingOrderTests, CoveredWindows) {
    const Rect frame(100, 100, 400, 300);
    const std::map<WindowIdentifier, Rect> among = {
        {id(1), Rect(0, 0, 200, 200)},      // behind: covered
        {id(2), Rect(300, 300, 200, 200)},  // in front of the floating window
        {id(3), Rect(0, 0, 200, 200)},      // number unknown
        {id(4), Rect(0, 0, 200, 200)},      // number not on screen
        {id(5), Rect(500, 0, 100, 100)},    // touches only
        {id(6), Rect(200, 200, 50, 50)},    // behind: covered
    };
    const std::map<WindowIdentifier, std::uint32_t> numbers = {
        {id(1), 101}, {id(2), 102}, {id(4), 104}, {id(5), 105}, {id(6), 106}};
    const std::vector<std::uint32_t> frontToBack = {102, 900, 101, 105, 106};
    EXPECT_EQ(StackingOrder::coveredWindows(900, frame, among, numbers, frontToBack),
              (std::set<WindowIdentifier>{id(1), id(6)}));
    EXPECT_TRUE(StackingOrder::coveredWindows(901, frame, among, numbers, frontToBack).empty());
}

}  // namespace
}  // namespace ovra
