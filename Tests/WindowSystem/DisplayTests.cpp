/*
 * Checks how a point or a frame is assigned to a display, and how the connected displays are read
 * from the platform's screen list. The lookups are plain functions over a list of displays, so
 * their tests use hand-made ones. The reading tests compare a simulated desktop with what comes
 * back after the flip into top-left coordinates, then feed in a made-up list with entries that
 * lack something.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include "Ovra/WindowSystem/CoordinateSpace.hpp"
#include "Ovra/WindowSystem/Display.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"

namespace ovra {
namespace {

// Builds a display whose texts derive from its identifier and whose visible frame loses 25 points
// at the top: a frame of (0, 0, 1920, 1080) leaves (0, 25, 1920, 1055). The top is the minimum y
// because these frames are in top-left coordinates.
Display display(std::uint32_t identifier, Rect frame) {
    return {identifier, "UUID-" + std::to_string(identifier), "Display " + std::to_string(identifier), frame,
            Rect(frame.minX(), frame.minY() + 25, frame.width(), frame.height() - 25)};
}

// A 1920 x 1080 main display with a shorter 1280 x 800 display to its right, top edges aligned,
// so there is a gap below the second one.
const std::vector<Display> sideBySide{display(1, Rect(0, 0, 1920, 1080)), display(2, Rect(1920, 0, 1280, 800))};

// Reduces a lookup's result to the identifier, so that finding nothing and finding a given display
// can be compared in one expectation.
std::optional<std::uint32_t> identifierOf(const std::optional<Display>& display) {
    if (!display) return std::nullopt;
    return display->identifier;
}

TEST(DisplayLookupTests, ContainingUsesHalfOpenFrames) {
    struct Case {
        Point point;
        std::optional<std::uint32_t> expected;
    };
    // A frame covers its minimum edges but not its maximum ones. With 0 <= x < 1920 and 1920 <= x
    // < 3200, x = 1920 belongs to one display only, so the result there does not depend on the
    // order of the list.
    const Case cases[] = {
        {{0, 0}, 1u},            // minimum corner inclusive
        {{1919.5, 500}, 1u},
        {{1920, 500}, 2u},       // the shared edge belongs to the display on the right
        {{3199.9, 799.9}, 2u},
        {{3200, 100}, std::nullopt},   // maximum edge exclusive
        {{2000, 800}, std::nullopt},   // the gap below the shorter display
        {{-1, 10}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifierOf(displayContaining(sideBySide, c.point)), c.expected)
            << c.point.x << ", " << c.point.y;
    }
}

TEST(DisplayLookupTests, BestMatchingTakesTheDisplayOfTheCentreElseTheNearest) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Display> displays;
        Rect frame;
        std::optional<std::uint32_t> expected;
    };
    // The centre decides, not the origin: the straddling frame starts at x 1500 on the first
    // display, but its centre at 1500 + 1000 / 2 = 2000 is on the second. For a centre outside
    // both, the distance runs to the nearest edge of each frame, and on a tie the earlier entry
    // wins, as swapping the list shows. A frame that is not finite has no usable centre, so it
    // finds nothing even when a single display would be the nearest by default.
    const Case cases[] = {
        {"centreInside", sideBySide, Rect(1800, 100, 400, 300), 2u},  // centre (2000, 250)
        {"straddlingGoesByTheCentre", sideBySide, Rect(1500, 0, 1000, 100), 2u},  // centre x 2000
        // Centre (2100, 1000): 200 below the second display, 180 right of the first.
        {"centreInTheGapNearerTheFirst", sideBySide, Rect(2000, 900, 200, 200), 1u},
        // Centre (2300, 1000): 380 right of the first, 200 below the second.
        {"centreInTheGapNearerTheSecond", sideBySide, Rect(2200, 900, 200, 200), 2u},
        // Centre (2020, 900): 100 from each.
        {"equalDistancesPickTheFirstListed", sideBySide, Rect(1920, 800, 200, 200), 1u},
        {"equalDistancesInTheOtherOrder", {sideBySide[1], sideBySide[0]}, Rect(1920, 800, 200, 200), 2u},
        {"farAwayWithOneDisplay", {sideBySide[1]}, Rect(-5000, -5000, 10, 10), 2u},
        {"noDisplays", {}, Rect(0, 0, 100, 100), std::nullopt},
        {"notFiniteFrame", sideBySide, Rect(nan, 0, 100, 100), std::nullopt},
        {"notFiniteFrameWithOneDisplay", {sideBySide[0]}, Rect(0, 0, std::numeric_limits<double>::infinity(), 100),
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(identifierOf(displayBestMatching(c.displays, c.frame)), c.expected) << c.name;
    }
}

// Displays as the simulated desktop reports them: the screen list in bottom-left coordinates,
// converted back into the system's top-left space.

TEST(ConnectedDisplaysTests, ComeBackInTheSystemsSpaceInScreenListOrder) {
    platform::ManualRunLoop mainLoop;
    sim::DesktopOptions options;
    // The two thicknesses differ so that the visible frames checked below show which of them was
    // taken off, and at which edge.
    options.menuBarHeight = 24;
    options.dockThickness = 64;
    sim::Desktop desktop(mainLoop, options);
    const auto main = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1920, 1080), std::nullopt});
    const auto right = desktop.addDisplay({"Studio Display", Rect(1920, 0, 1280, 800), "5A1B-RIGHT"});
    const auto above = desktop.addDisplay({"Projector", Rect(0, -800, 1280, 800), std::nullopt});
    // Only the main display gets the Dock, so the right one must lose nothing but its menu bar.
    desktop.setDock(main, sim::DockPosition::bottom);

    const auto displays = Display::connected(*desktop.displayList());
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0].identifier, main);
    EXPECT_EQ(displays[0].name, "Built-in Display");
    EXPECT_EQ(displays[0].frame, Rect(0, 0, 1920, 1080));
    // The visible frame starts below the menu bar, at y 24, and ends above the Dock: 1080 - 24 -
    // 64 = 992 high.
    EXPECT_EQ(displays[0].visibleFrame, Rect(0, 24, 1920, 1080 - 24 - 64));
    EXPECT_EQ(displays[1].identifier, right);
    EXPECT_EQ(displays[1].uuid, "5A1B-RIGHT");
    EXPECT_EQ(displays[1].frame, Rect(1920, 0, 1280, 800));
    EXPECT_EQ(displays[1].visibleFrame, Rect(1920, 24, 1280, 800 - 24));
    EXPECT_EQ(displays[2].identifier, above);
    // A display above the main one has a negative y in the system's space.
    EXPECT_EQ(displays[2].frame, Rect(0, -800, 1280, 800));
    // Reading an unchanged desktop again must give equal displays in the same order.
    EXPECT_EQ(Display::connected(*desktop.displayList()), displays);
    for (const auto& display : displays) {
        // The desktop states its visible frames in the system's space itself, which checks the
        // conversion against a source other than the numbers above.
        EXPECT_EQ(desktop.visibleFrame(display.identifier), display.visibleFrame);
        // Holds also for the two displays that were added without a UUID.
        EXPECT_FALSE(display.uuid.empty());
    }
}

// Screens the simulated desktop cannot produce: a list made up for the test.
struct FixedScreens : platform::DisplayList {
    // Frames are in bottom-left coordinates, as the platform reports them. The first entry is the
    // main screen, whose height is the H that the others are flipped against.
    std::vector<platform::ScreenDescription> list;
    // A screen number without an entry here has no UUID.
    std::map<std::uint32_t, std::string> uuids;
    std::vector<platform::ScreenDescription> screens() const override { return list; }
    std::optional<std::string> displayUUID(std::uint32_t number) const override {
        auto found = uuids.find(number);
        if (found == uuids.end()) return std::nullopt;
        return found->second;
    }
    bool screensHaveSeparateSpaces() const override { return true; }
    // Drops the callback, so no change is ever announced; the tests edit the list and read it
    // again.
    platform::Subscription observeScreenParameters(std::function<void()>) override { return {}; }
};

TEST(ConnectedDisplaysTests, SkipsScreensThatCannotBeRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FixedScreens screens;
    // Number 2 is left out on purpose. Each of the three middle screens below lacks one thing: its
    // number, its UUID or a finite frame. The sound ones around them show that skipping a screen
    // does not end the reading.
    screens.uuids = {{1, "UUID-1"}, {3, "UUID-3"}, {4, "UUID-4"}};
    screens.list = {
        {1, "Main", Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 776)},
        {std::nullopt, "No number", Rect(1000, 0, 500, 500), Rect(1000, 0, 500, 500)},
        {2, "No UUID", Rect(1500, 0, 500, 500), Rect(1500, 0, 500, 500)},
        {3, "Broken frame", Rect(nan, 0, 500, 500), Rect(0, 0, 500, 500)},
        {4, "Fine", Rect(1000, 0, 500, 400), Rect(1000, 0, 500, 400)},
    };
    const auto displays = Display::connected(screens);
    ASSERT_EQ(displays.size(), 2u);
    // The visible frame is flipped against the main screen's height: 800 - 0 - 776 = 24.
    EXPECT_EQ(displays[0], (Display{1, "UUID-1", "Main", Rect(0, 0, 1000, 800), Rect(0, 24, 1000, 776)}));
    // This screen is only 400 high but is flipped against the main one's 800, so y is 800 - 0 -
    // 400 = 400. Using its own height would give 0.
    EXPECT_EQ(displays[1].frame, Rect(1000, 400, 500, 400));

    // A main screen whose frame is unreadable leaves H at 0 rather than spreading NaN.
    screens.list.front().frame = Rect(0, 0, nan, 800);
    EXPECT_EQ(CoordinateSpace::mainScreenHeight(screens), 0);
    screens.list.clear();
    // With no screens there is no first entry to take a height from, and H is 0 again.
    EXPECT_EQ(CoordinateSpace::mainScreenHeight(screens), 0);
    EXPECT_TRUE(Display::connected(screens).empty());
}

}  // namespace
}  // namespace ovra
