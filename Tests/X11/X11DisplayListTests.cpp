// The displays of a real X server: RandR monitors (made with `xrandr --setmonitor`), a dock's
// struts, and the screen-parameter changes, read back as the engine sees them.
#include "Platform/X11/X11DisplayList.hpp"

#include <gtest/gtest.h>

#include <set>

#include "Foundation/UUID.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::x11 {
namespace {

using test::X11Desktop;

// The list and the connection share one run loop, which turns only inside turnUntil. Members are
// released in reverse order: list, connection, loop, then the desktop with its server.
class X11DisplayListTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.isReady()) << desktop.failure();
        connection = X11Connection::open(desktop.display());
        ASSERT_TRUE(connection);
        // Attached to the loop before the list is made, so that what the server reports can reach
        // the list while turnUntil runs the loop.
        connection->attach(runLoop);
        list = X11DisplayList::make(connection, runLoop);
    }

    void xrandr(std::vector<std::string> arguments) {
        auto* process = desktop.start("xrandr", std::move(arguments));
        ASSERT_TRUE(process);
        EXPECT_EQ(process->finish(10), 0) << process->errors;
    }

    void xprop(std::vector<std::string> arguments) {
        auto* process = desktop.start("xprop", std::move(arguments));
        ASSERT_TRUE(process);
        EXPECT_EQ(process->finish(10), 0) << process->errors;
    }

    // Checks the predicate between passes of the loop, for at most 10 seconds. Nothing else here
    // stops the loop, so the stop is requested before each run to get control back to the
    // predicate.
    bool turnUntil(const std::function<bool()>& predicate) {
        return X11Desktop::waitUntil(X11Desktop::deadlineAfter(10), predicate, [this] {
            runLoop.stop();
            runLoop.run();
        });
    }

    X11Desktop desktop{{.width = 1600, .height = 900}};
    platform::PollRunLoop runLoop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11DisplayList> list;
};

TEST_F(X11DisplayListTests, OneScreenIsOneDisplayWithAStableUUID) {
    const auto screens = list->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1600, 900));
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 0, 1600, 900));
    EXPECT_EQ(screens[0].localizedName, "screen");
    ASSERT_TRUE(screens[0].displayNumber);
    const auto uuid = list->displayUUID(*screens[0].displayNumber);
    ASSERT_TRUE(uuid);
    // The text must parse as a UUID and come out unchanged when printed again, which pins its
    // canonical form as well as its validity.
    ASSERT_TRUE(UUID::fromString(*uuid));
    EXPECT_EQ(UUID::fromString(*uuid)->uuidString(), *uuid) << "upper case";
    // Another reader (the next start of Ovra) finds the same identity.
    EXPECT_EQ(X11DisplayList::make(connection, runLoop)->displayUUID(*screens[0].displayNumber), uuid);
    // A number that belongs to no display has no UUID.
    EXPECT_FALSE(list->displayUUID(*screens[0].displayNumber + 1));
    EXPECT_FALSE(list->screensHaveSeparateSpaces());
    // primaryRootFrame returns a callable, hence the second pair of parentheses. Its result is in
    // root coordinates, where y runs down from the top.
    EXPECT_EQ(list->primaryRootFrame()(), Rect(0, 0, 1600, 900));
}

TEST_F(X11DisplayListTests, MonitorsBecomeDisplaysInScreenCoordinatesWithThePrimaryFirst) {
    int changes = 0;
    auto observation = list->observeScreenParameters([&] { ++changes; });
    // A tall monitor on the left and a shorter primary one on the right, tops aligned.
    xrandr({"--setmonitor", "left", "1000/264x900/238+0+0", "screen"});
    xrandr({"--setmonitor", "*right", "600/158x500/132+1000+0", "none"});
    ASSERT_TRUE(turnUntil([&] { return list->screens().size() == 2; })) << list->screens().size();

    const auto screens = list->screens();
    EXPECT_EQ(screens[0].localizedName, "right");
    // The primary's bottom-left is the origin, so it starts at 0,0 although it sits at root x
    // 1000. For the left monitor x is 0 - 1000 = -1000, and y is the primary's bottom minus its
    // own, 500 - 900 = -400.
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 600, 500));
    EXPECT_EQ(screens[1].localizedName, "left");
    // Origin at the primary's bottom-left, y up: the left monitor reaches 400 below it.
    EXPECT_EQ(screens[1].frame, Rect(-1000, -400, 1000, 900));
    EXPECT_EQ(list->primaryRootFrame()(), Rect(1000, 0, 600, 500));
    EXPECT_NE(list->displayUUID(*screens[0].displayNumber), list->displayUUID(*screens[1].displayNumber));
    // Two commands ran, but how many notices they cause depends on when the loop sees them, so one
    // is enough.
    EXPECT_GE(changes, 1);

    // Nothing changed: nobody is told.
    const int before = changes;
    list->refresh();
    EXPECT_EQ(changes, before);
}

TEST_F(X11DisplayListTests, AStrutNarrowsTheVisibleFrame) {
    int changes = 0;
    auto observation = list->observeScreenParameters([&] { ++changes; });
    // Any client may reserve a strut, as a panel does: 40 pixels along the bottom.
    ASSERT_TRUE(desktop.start("xlogo"));
    std::optional<xcb_window_t> client;
    // The window appears some time after the process starts, so it is looked up until it is there.
    ASSERT_TRUE(X11Desktop::waitUntil(X11Desktop::deadlineAfter(10), [&] {
        client = desktop.clientOfClass("XLogo");
        return client.has_value();
    }));
    // The first four values are the left, right, top and bottom widths, so 40 is at the bottom.
    // The last two are the bottom strut's span, 0 to 1599, the full width of the root.
    xprop({"-id", std::to_string(*client), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL",
           "0,0,0,40,0,0,0,0,0,0,0,1599"});

    ASSERT_TRUE(turnUntil([&] { return list->screens()[0].visibleFrame != list->screens()[0].frame; }));
    // With y up, a bottom strut raises the origin to 40 and leaves 900 - 40 = 860 of height.
    EXPECT_EQ(list->screens()[0].visibleFrame, Rect(0, 40, 1600, 860));
    // Setting the strut is told exactly once, and taking it away below once more.
    EXPECT_EQ(changes, 1);

    xprop({"-id", std::to_string(*client), "-remove", "_NET_WM_STRUT_PARTIAL"});
    EXPECT_TRUE(turnUntil([&] { return list->screens()[0].visibleFrame == list->screens()[0].frame; }));
    EXPECT_EQ(changes, 2);
}

// Without a server: how struts cut monitors.
TEST(DockStrutTests, StrutsCutTheMonitorsTheyOverlapFromTheirEdge) {
    const Size root{1600, 900};
    // Root coordinates, y down. The right monitor starts 100 lower and both end at 900, so a strut
    // can miss one and cut the other.
    const Rect left(0, 0, 800, 900), right(800, 100, 800, 800);
    // The two rectangles are what is left of each monitor. A legacy strut has just the four
    // widths, while a partial one adds a start and end for each edge.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> values;
        bool legacy;
        Rect leftVisible, rightVisible;
    };
    // Widths count from the root's edge, not the monitor's. A top strut of 30 ends above the right
    // monitor's top at 100 and leaves it whole, while 130 cuts 30 off it. A right strut of 60
    // starts at x 1540 and leaves 740. A left strut of 900 leaves the left monitor no width, at x
    // 800, and takes 100 from the right one.
    const std::vector<Case> cases = {
        {"top panel across both", {0, 0, 30, 0, 0, 0, 0, 0, 0, 1599, 0, 0}, false, Rect(0, 30, 800, 870), right},
        {"legacy top strut spans the edge", {0, 0, 130, 0}, true, Rect(0, 130, 800, 770), Rect(800, 130, 800, 770)},
        {"left strut on the left monitor", {50, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}, false, Rect(50, 0, 750, 900), right},
        {"right strut below the right monitor's span", {0, 60, 0, 0, 0, 0, 0, 50, 0, 0, 0, 0}, false, left, right},
        {"right strut on the right monitor", {0, 60, 0, 0, 0, 0, 100, 899, 0, 0, 0, 0}, false, left,
         Rect(800, 100, 740, 800)},
        {"bottom strut on the right half", {0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 800, 1599}, false, left,
         Rect(800, 100, 800, 780)},
        {"a strut wider than the monitor leaves nothing", {900, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0}, false,
         Rect(800, 0, 0, 900), Rect(900, 100, 700, 800)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The legacy form needs the root's size because it has no span of its own and covers the
        // whole edge.
        auto strut = test.legacy ? DockStrut::legacy(test.values, root) : DockStrut::partial(test.values);
        ASSERT_TRUE(strut);
        EXPECT_EQ(visibleRootFrame(left, {*strut}, root), test.leftVisible);
        EXPECT_EQ(visibleRootFrame(right, {*strut}, root), test.rightVisible);
    }
    // Too few values give no strut: four are not enough for the partial form, nor three for the
    // legacy one.
    EXPECT_FALSE(DockStrut::partial({1, 2, 3, 4}));
    EXPECT_FALSE(DockStrut::legacy({1, 2, 3}, root));
}

TEST(RandrMonitorTests, TheIdentityFollowsTheScreenNotItsPlaceWhenThereIsAnEdid) {
    RandrMonitor monitor{1, "HDMI-1", Rect(0, 0, 1920, 1080), true, {0x00, 0xFF, 0x4C, 0x2D}};
    RandrMonitor moved = monitor;
    moved.rootFrame = Rect(1920, 0, 1920, 1080);
    EXPECT_EQ(monitor.uuid(), moved.uuid());
    RandrMonitor otherScreen = monitor;
    // One differing byte in the EDID is enough for another identity, with name and place
    // unchanged.
    otherScreen.edid = {0x00, 0xFF, 0x4C, 0x2E};
    EXPECT_NE(monitor.uuid(), otherScreen.uuid());
    // A virtual monitor has only its name and geometry.
    RandrMonitor virtualMonitor{2, "left", Rect(0, 0, 800, 900), false, {}};
    RandrMonitor resized = virtualMonitor;
    // Same name, but 900 wide instead of 800: without an EDID the size is part of the identity.
    resized.rootFrame = Rect(0, 0, 900, 900);
    EXPECT_NE(virtualMonitor.uuid(), resized.uuid());
    // The high half of byte 6 holds the UUID's version, and 8 is the one for custom schemes.
    EXPECT_EQ(virtualMonitor.uuid().bytes[6] >> 4, 8);
}

}  // namespace
}  // namespace ovra::x11
