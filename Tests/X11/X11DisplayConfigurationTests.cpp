// The displays' real arrangement on Xvfb, whose monitors cannot move: the configuration
// reads them as the display list does and fails, so the arrangement's failure path runs.
#include "Platform/X11/X11DisplayConfiguration.hpp"

#include <gtest/gtest.h>

#include "Platform/PollRunLoop.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "Platform/X11/X11DisplayList.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::x11 {
namespace {

using test::X11Desktop;

// Each test gets its own desktop and connection. Members are destroyed in reverse order, so the
// fixture lets go of its connection before the server behind it goes away.
class X11DisplayConfigurationTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.isReady()) << desktop.failure();
        connection = X11Connection::open(desktop.display());
        ASSERT_TRUE(connection);
    }
    // Waits for the command to exit before returning, since later steps build on the monitors it
    // made. The ASSERT leaves just this helper and not the test that called it.
    void xrandr(std::vector<std::string> arguments) {
        auto* process = desktop.start("xrandr", std::move(arguments));
        ASSERT_TRUE(process);
        EXPECT_EQ(process->finish(10), 0) << process->errors;
    }

    X11Desktop desktop{{.width = 1600, .height = 900, .startsWindowManager = false}};
    std::shared_ptr<X11Connection> connection;
};

TEST_F(X11DisplayConfigurationTests, ReadsTheMonitorsAsTheDisplayListDoesAndCannotMoveVirtualOnes) {
    // Openbox is not needed; this client keeps the server from resetting between the commands.
    xrandr({"--setmonitor", "left", "800/211x900/238+0+0", "screen"});
    xrandr({"--setmonitor", "*right", "800/211x600/158+800+0", "none"});
    X11DisplayConfiguration configuration(connection);
    platform::PollRunLoop runLoop;
    auto list = X11DisplayList::make(connection, runLoop);

    const auto displays = configuration.activeDisplays(16);
    ASSERT_TRUE(displays);
    ASSERT_EQ(displays->size(), 2u);
    // The starred monitor comes first although it was made second, so the order follows the
    // primary and not the order of creation.
    const std::uint32_t right = (*displays)[0], left = (*displays)[1];
    // The argument caps the count: with two monitors there, a limit of 1 gives one.
    EXPECT_EQ(configuration.activeDisplays(1)->size(), 1u);
    // Bounds are relative to the primary's top-left with y down. The right monitor sits at root x
    // 800 and becomes 0, so the left one goes from 0 to -800. Both keep y 0 because their tops
    // align, whatever their heights.
    EXPECT_EQ(configuration.bounds(right), Rect(0, 0, 800, 600));
    EXPECT_EQ(configuration.bounds(left), Rect(-800, 0, 800, 900));
    // An unknown display gives an empty rectangle, and further down no UUID, instead of an error.
    EXPECT_EQ(configuration.bounds(12345), Rect());
    EXPECT_EQ(configuration.displayUUID(left), list->displayUUID(left));
    EXPECT_FALSE(configuration.displayUUID(12345));
    EXPECT_FALSE(configuration.mirrorsAnotherDisplay(left));
    EXPECT_FALSE(configuration.mirrorsAnotherDisplay(right));

    auto change = configuration.beginConfiguration();
    ASSERT_TRUE(change);
    // Lowers the left display from y 0 to 600 while the right one stays, so the two would really
    // move against each other. That is what cannot be done here.
    change->setOrigin(left, -800, 600);
    EXPECT_EQ(change->complete(platform::DisplayConfigurationOption::forThisApplicationOnly),
              X11DisplayConfiguration::cannotComplete);
    // A failed change leaves the bounds as they were.
    EXPECT_EQ(configuration.bounds(left), Rect(-800, 0, 800, 900));
    // Nothing was moved, so there is nothing to give back.
    configuration.restorePermanentConfiguration();
    EXPECT_EQ(configuration.bounds(left), Rect(-800, 0, 800, 900));
}

TEST_F(X11DisplayConfigurationTests, MovingTheOnlyDisplayOnlyShiftsTheArrangementAndChangesNothing) {
    X11DisplayConfiguration configuration(connection);
    const auto displays = configuration.activeDisplays(16);
    ASSERT_TRUE(displays && displays->size() == 1);
    // The root keeps its origin: the arrangement as a whole never moves.
    auto change = configuration.beginConfiguration();
    // With one display there is no other to move against, so asking for x 100 succeeds with 0 and
    // the bounds still start at 0.
    change->setOrigin((*displays)[0], 100, 0);
    EXPECT_EQ(change->complete(platform::DisplayConfigurationOption::forSession), 0);
    EXPECT_EQ(configuration.bounds((*displays)[0]), Rect(0, 0, 1600, 900));
}

TEST_F(X11DisplayConfigurationTests, AMonitorShowingWhatAnEarlierOneShowsIsAMirror) {
    xrandr({"--setmonitor", "first", "800/211x900/238+0+0", "screen"});
    xrandr({"--setmonitor", "copy", "800/211x900/238+0+0", "none"});
    X11DisplayConfiguration configuration(connection);
    const auto displays = configuration.activeDisplays(16);
    ASSERT_TRUE(displays && displays->size() == 2);
    // Mirroring goes one way: of two monitors with the same rectangle the earlier counts as the
    // original and just the later as its mirror.
    EXPECT_FALSE(configuration.mirrorsAnotherDisplay((*displays)[0]));
    EXPECT_TRUE(configuration.mirrorsAnotherDisplay((*displays)[1]));
}

}  // namespace
}  // namespace ovra::x11
