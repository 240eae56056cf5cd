#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Ovra/System/DisplayArrangementController.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Support/RecordedEngineLog.hpp"

namespace ovra {

inline void PrintTo(const Point& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.minX() << ", " << rect.minY() << ", " << rect.width() << ", " << rect.height() << ")";
}

namespace {

using Messages = std::vector<std::string>;

// Two displays side by side as the user arranged them: A (1920 x 1080) at the origin, B
// (1440 x 900) to its right, top edges aligned. The staircase puts B at (1910, -900).
class DisplayArrangementControllerTests : public ::testing::Test {
protected:
    DisplayArrangementControllerTests() {
        a = desktop.addDisplay({"A", Rect(0, 0, 1920, 1080), std::nullopt});
        settle();
    }

    DisplayArrangementController& controller() {
        if (!controller_) {
            controller_ = std::make_unique<DisplayArrangementController>(DisplayArrangementController::Services{
                loop, desktop.displayConfiguration(), desktop.displayList(), desktop.pointerEventTaps(),
                desktop.pointer(), log});
        }
        return *controller_;
    }

    void addB() {
        b = desktop.addDisplay({"B", Rect(1920, 0, 1440, 900), std::nullopt});
        settle();
    }

    void enable() {
        controller().setEnabled(true);
        settle();
    }

    void settle() { loop.runUntilIdle(); }
    void wait(double seconds) {
        loop.advance(seconds);
        settle();
    }
    void moveBy(Point motion) {
        desktop.movePointerBy(motion);
        settle();
    }
    // Global top-left coordinates (A, the primary display, is 1080 high).
    Point pointer() const {
        const Point screen = desktop.pointer()->location();
        return {screen.x, 1080 - screen.y};
    }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop{clock};
    sim::Desktop desktop{loop};
    test::RecordedEngineLog log;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

private:
    std::unique_ptr<DisplayArrangementController> controller_;
};

TEST_F(DisplayArrangementControllerTests, OneDisplayArrangesNothingUntilASecondArrives) {
    enable();
    EXPECT_TRUE(controller().isEnabled());
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(log.messages(), Messages{});
    EXPECT_EQ(desktop.enabledPointerTapCount(), 0u);

    addB();
    EXPECT_TRUE(controller().isActive());
    EXPECT_EQ(log.messages(), Messages{"Display arrangement activated"});
    EXPECT_EQ(desktop.displayFrame(b), Rect(1910, -900, 1440, 900));
    EXPECT_EQ(desktop.displayFrame(a), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(desktop.completedDisplayConfigurations(),
              (std::vector<sim::CompletedDisplayConfiguration>{
                  {platform::DisplayConfigurationOption::forThisApplicationOnly, {{b, Point{1910, -900}}}}}));
    EXPECT_EQ(desktop.enabledPointerTapCount(), 1u);
    // A warp holds back none of the user's own events.
    EXPECT_EQ(desktop.warpSuppressionInterval(), 0.0);
}

TEST_F(DisplayArrangementControllerTests, EnablingTwiceNeitherArrangesNorLogsAgain) {
    addB();
    enable();
    enable();
    EXPECT_EQ(desktop.completedDisplayConfigurations().size(), 1u);
    EXPECT_EQ(log.messages(), Messages{"Display arrangement activated"});
    EXPECT_EQ(desktop.enabledPointerTapCount(), 1u);
}

TEST_F(DisplayArrangementControllerTests, DisplaysAlreadyInPlaceAreNotConfigured) {
    // B already meets A corner to corner; C, left of A, must go below A's bottom-left corner.
    b = desktop.addDisplay({"B", Rect(1910, -900, 1440, 900), std::nullopt});
    enable();
    EXPECT_EQ(desktop.completedDisplayConfigurations(), std::vector<sim::CompletedDisplayConfiguration>{});
    EXPECT_TRUE(controller().isArrangementInEffect());
    EXPECT_EQ(log.messages(), Messages{"Display arrangement activated"});

    const auto c = desktop.addDisplay({"C", Rect(-1440, 0, 1440, 900), std::nullopt});
    settle();
    ASSERT_EQ(desktop.completedDisplayConfigurations().size(), 1u);
    EXPECT_EQ(desktop.completedDisplayConfigurations().back().origins,
              (std::map<std::uint32_t, Point>{{c, Point{-1430, 1080}}}));
}

TEST_F(DisplayArrangementControllerTests, AResolutionChangeKeepsTheVirtualOriginsAndRecomputesTheStaircase) {
    addB();
    enable();
    desktop.setDisplaySize(b, Size{2560, 1440});
    settle();
    EXPECT_EQ(desktop.displayFrame(b), Rect(1910, -1440, 2560, 1440));
    desktop.setDisplaySize(a, Size{2560, 1600});
    settle();
    EXPECT_EQ(desktop.displayFrame(b), Rect(2550, -1440, 2560, 1440));
    ASSERT_TRUE(controller().arrangement());
    EXPECT_EQ(controller().arrangement()->placements.back().virtualFrame, Rect(1920, 0, 2560, 1440));
    EXPECT_EQ(log.messages(), Messages{"Display arrangement activated"});
}

TEST_F(DisplayArrangementControllerTests, AnotherSetOfDisplaysDeactivatesAndActivatesAgain) {
    addB();
    enable();
    const auto c = desktop.addDisplay({"C", Rect(0, 1080, 1280, 800), std::nullopt});
    settle();
    EXPECT_EQ(log.messages(), (Messages{"Display arrangement activated", "Display arrangement deactivated",
                                        "Display arrangement activated"}));
    EXPECT_EQ(desktop.permanentConfigurationRestorations(), 1u);
    // The restored permanent arrangement is taken as the user's new one. Ordered by x, then y:
    // A, C (below A), B; each goes up and to the right of the one before.
    ASSERT_TRUE(controller().arrangement());
    EXPECT_EQ(controller().arrangement()->placements.size(), 3u);
    EXPECT_EQ(desktop.displayFrame(a), Rect(0, 0, 1920, 1080));
    EXPECT_EQ(desktop.displayFrame(c), Rect(1910, -800, 1280, 800));
    EXPECT_EQ(desktop.displayFrame(b), Rect(3180, -1700, 1440, 900));

    desktop.removeDisplay(c);
    desktop.removeDisplay(b);
    settle();
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(log.messages().back(), "Display arrangement deactivated");
}

TEST_F(DisplayArrangementControllerTests, DisablingRestoresThePermanentArrangementAndStopsTheTap) {
    addB();
    enable();
    controller().setEnabled(false);
    settle();
    EXPECT_EQ(desktop.displayFrame(b), Rect(1920, 0, 1440, 900));
    EXPECT_EQ(desktop.enabledPointerTapCount(), 0u);
    EXPECT_EQ(log.messages(), (Messages{"Display arrangement activated", "Display arrangement deactivated"}));
    // Disabled: display changes arrange nothing, and disabling again logs nothing.
    desktop.setDisplaySize(b, Size{1280, 800});
    controller().setEnabled(false);
    settle();
    EXPECT_EQ(desktop.completedDisplayConfigurations().size(), 1u);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(DisplayArrangementControllerTests, AMirroredDisplayIsIgnored) {
    addB();
    desktop.setMirrored(b, a);
    enable();
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(log.messages(), Messages{});
}

TEST_F(DisplayArrangementControllerTests, ThePointerIsCorrectedAtACrossingButNotJustAfterAWarp) {
    addB();
    enable();
    desktop.movePointer({1915, 500});
    settle();
    // Right by 10 on A: the real arrangement stops the pointer at A's edge; in the user's
    // arrangement it enters B, 5 points in and 500 down.
    moveBy({10, 0});
    EXPECT_EQ(desktop.pointerWarps(), std::vector<Point>{Point(1915, -400)});
    EXPECT_EQ(pointer(), Point(1915, -400));
    EXPECT_EQ(desktop.passedOnPointerEvents().back().location, Point(1915, -400));
    EXPECT_EQ(desktop.mouseCursorAssociationCount(), 1u);

    // 20 ms later, back to the left edge of B: only the location is taken.
    wait(0.020);
    moveBy({-10, 0});
    EXPECT_EQ(desktop.pointerWarps().size(), 1u);
    // More than 30 ms after the warp: the warp time is cleared, still without a correction.
    wait(0.011);
    moveBy({-1, 0});
    EXPECT_EQ(desktop.pointerWarps().size(), 1u);
    // The next crossing is corrected again: left from B's edge into A.
    moveBy({-10, 0});
    EXPECT_EQ(desktop.pointerWarps().size(), 2u);
    EXPECT_EQ(desktop.pointerWarps().back(), Point(1910, 500));
}

TEST_F(DisplayArrangementControllerTests, AMoveWithinADisplayIsLeftAlone) {
    addB();
    enable();
    desktop.movePointer({500, 500});
    settle();
    moveBy({40, -20});
    EXPECT_EQ(desktop.pointerWarps(), std::vector<Point>{});
    EXPECT_EQ(pointer(), Point(540, 480));
}

TEST_F(DisplayArrangementControllerTests, AFailedConfigurationIsLoggedAndNothingIsCorrected) {
    desktop.setCompleteConfigurationError(1004);
    addB();
    enable();
    EXPECT_EQ(log.messages(), Messages{"Could not arrange the displays: error 1004"});
    EXPECT_FALSE(controller().isArrangementInEffect());
    EXPECT_EQ(desktop.displayFrame(b), Rect(1920, 0, 1440, 900));
    // B still lies to the right of A: the pointer crosses by itself and needs no warp.
    desktop.movePointer({1915, 500});
    moveBy({10, 0});
    EXPECT_EQ(desktop.pointerWarps(), std::vector<Point>{});
    EXPECT_EQ(pointer(), Point(1925, 500));

    // The next display change succeeds and puts the staircase into effect.
    desktop.setCompleteConfigurationError(0);
    desktop.setDisplaySize(b, Size{1440, 810});
    settle();
    EXPECT_TRUE(controller().isArrangementInEffect());
    EXPECT_EQ(desktop.displayFrame(b), Rect(1910, -810, 1440, 810));
}

TEST_F(DisplayArrangementControllerTests, AnOriginBeyondTheWindowServersRangeIsLeftWhereItIs) {
    // So tall that its staircase origin (0 - its height) has no 32-bit form.
    b = desktop.addDisplay({"B", Rect(1920, 0, 1440, 3e9), std::nullopt});
    enable();
    EXPECT_TRUE(controller().isActive());
    EXPECT_FALSE(controller().isArrangementInEffect());
    EXPECT_EQ(desktop.displayFrame(b), Rect(1920, 0, 1440, 3e9));
    EXPECT_EQ(log.messages(), Messages{});
}

TEST_F(DisplayArrangementControllerTests, AConfigurationThatCannotBeBegunChangesAndLogsNothing) {
    desktop.setBeginConfigurationFails(true);
    addB();
    enable();
    EXPECT_EQ(log.messages(), Messages{});
    EXPECT_FALSE(controller().isArrangementInEffect());
    EXPECT_EQ(desktop.displayFrame(b), Rect(1920, 0, 1440, 900));
}

TEST_F(DisplayArrangementControllerTests, ATapTheSystemTurnedOffIsTurnedOnAgain) {
    addB();
    enable();
    for (const bool byUserInput : {false, true}) {
        desktop.disablePointerTaps(byUserInput);
        EXPECT_EQ(desktop.enabledPointerTapCount(), 0u);
        settle();
        EXPECT_EQ(desktop.enabledPointerTapCount(), 1u);
    }
    desktop.movePointer({1915, 500});
    moveBy({10, 0});
    EXPECT_EQ(desktop.pointerWarps(), std::vector<Point>{Point(1915, -400)});
}

TEST_F(DisplayArrangementControllerTests, ATapThatCannotBeMadeIsLoggedAndTheArrangementStays) {
    desktop.setRefusesPointerTaps(true);
    addB();
    enable();
    EXPECT_EQ(log.messages(), (Messages{"Display arrangement activated", "Could not create the pointer event tap"}));
    EXPECT_EQ(desktop.displayFrame(b), Rect(1910, -900, 1440, 900));
}

TEST_F(DisplayArrangementControllerTests, ListingTheDisplaysFailingDeactivates) {
    addB();
    enable();
    desktop.setActiveDisplayListFails(true);
    desktop.setDisplaySize(b, Size{1280, 800});
    settle();
    EXPECT_FALSE(controller().isActive());
    EXPECT_EQ(log.messages().back(), "Display arrangement deactivated");
}

}  // namespace
}  // namespace ovra
