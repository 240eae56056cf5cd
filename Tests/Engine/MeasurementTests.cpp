/*
 * Checks what the engine does when windows do not take the frames it sends. A layout pass arms a
 * measurement that reads the real frames after Measurement::delay. A window that is off is sent
 * its frame again at most twice, and then the width it keeps becomes its column's acceptedWidth.
 * Reads go through a queue per application, which the tests hold and release to let other events
 * come in between. Progress is read from completedMeasurements, a count that leaves out dropped
 * results.
 */
#include <gtest/gtest.h>

#include "Engine/EngineOperationsFixture.hpp"

namespace ovra::test {
namespace {

// Tests compare the count of measurements with one taken earlier, not with a fixed number, as
// starting and arranging may already have measured.
class MeasurementTests : public EngineOperationsFixture {
protected:
    std::int32_t musicApplication = 0;

    // A music player whose window keeps at least the given size, beside one editor window.
    std::pair<std::uint32_t, std::uint32_t> startWithPlayer(Size minimumSize) {
        const auto numbers = startWithWindows(1);
        musicApplication = launch("com.example.Music");
        auto spec = window("Music", Rect(300, 300, 700, 500));
        spec.minimumSize = minimumSize;
        const auto player = open(musicApplication, spec);
        advance(1);
        // The player is put in the second column, which is why the tests look at columns[1].
        arrange({{numbers[0]}, {player}}, numbers[0]);
        return {numbers[0], player};
    }

    // Changes the strip without laying it out. A caller that wants frames sent or a measurement
    // armed must call layout afterwards.
    void setStrip(const std::function<void(Strip&)>& change) {
        session().strips.edit(activeStrip(), [&](Strip& strip) {
            change(strip);
            return true;
        });
    }

    // A layout pass that sends nothing new, so only the measurement it arms does anything.
    void measureAgain() {
        engine().layout(LayoutAnimation::immediate);
        // The extra 0.01 s takes the clock past the moment the measurement is due.
        advance(Measurement::delay + 0.01);
    }
};

TEST_F(MeasurementTests, RefusedWidthIsAdoptedOnceAfterTwoRetries) {
    const auto player = startWithPlayer({600, 100}).second;
    setStrip([](Strip& strip) { strip.setWidth(ColumnWidth::fixed(500), 1); });
    engine().layout(LayoutAnimation::immediate);
    advance(5);

    EXPECT_EQ(strip().columns[1].acceptedWidth, 600);
    // Sent, sent again twice as it stayed 100 pt off, then laid out at the width it keeps.
    const ReceivedFrame asked{{724, 32, 500, 796}, true};
    // The editor column fills 8 to 716 and the gap adds 8, so the player starts at 724. Its
    // minimum of 600 did not matter at the half width of 708; only the fixed 500 brings it into
    // play.
    EXPECT_EQ(receivedFrames(player),
              (std::vector<ReceivedFrame>{asked, asked, asked, {{724, 32, 600, 796}, true}}));
    EXPECT_EQ(managed(player)->measuredSize, (Size{600, 796}));

    // Then the measurements fall silent: nothing changes, so nothing is laid out again.
    const int measurements = engine().measurement().completedMeasurements();
    // Adopting a width lays out again and so arms another measurement. If that one found something
    // new each time, the cycle would not end, which the unchanged count rules out.
    advance(10);
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements);
    EXPECT_EQ(receivedFrames(player).size(), 4u);
}

TEST_F(MeasurementTests, WindowWiderThanItsDisplayDoesNotKeepTheMeasurementsGoing) {
    startWithPlayer({2000, 100});
    advance(5);
    // The adopted width is not cut to what the display can show. A smaller value would differ from
    // the real window at each measurement and keep the retries going.
    EXPECT_EQ(strip().columns[1].acceptedWidth, 2000);
    const int measurements = engine().measurement().completedMeasurements();
    advance(10);
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements);
}

TEST_F(MeasurementTests, StackedColumnTakesItsWidestWindowAndWaitsWhileOneIsSentAgain) {
    const auto numbers = startWithWindows(1);
    musicApplication = launch("com.example.Music");
    const auto top = open(musicApplication, "Library", Rect(300, 300, 700, 500));
    auto spec = window("Player", Rect(300, 300, 700, 500));
    spec.minimumSize = Size{520, 100};
    const auto bottom = open(musicApplication, spec);
    advance(1);
    arrange({{numbers[0]}, {top, bottom}}, numbers[0]);
    setStrip([](Strip& strip) { strip.setWidth(ColumnWidth::fixed(500), 1); });
    engine().layout(LayoutAnimation::immediate);

    // After one delay, `top` has its 500 points but `bottom` is 20 too wide and is sent its frame
    // again. Adopting a width now would be too early, as the retry may still succeed. Later the
    // column takes 520, the wider of the two.
    advance(Measurement::delay + 0.01);
    EXPECT_TRUE(engine().measurement().lastMeasurementRequestedFramesAgain());
    EXPECT_EQ(strip().columns[1].acceptedWidth, std::nullopt);  // the re-sent window's column waits
    advance(5);
    EXPECT_EQ(strip().columns[1].acceptedWidth, 520);
}

TEST_F(MeasurementTests, SmallDeviationsAreInPlaceLargeOnesAreSentAgainAtMostTwice) {
    struct Case {
        const char* name;
        double dx;
        double height;
        std::size_t resent;
    };
    // `resent` is the number of frames expected over all rounds. A difference in height alone is
    // tolerated however large, here 400 instead of 796.
    const Case cases[] = {
        {"1.5 pt to the left", -1.5, 796, 0},
        {"only the height differs", 0, 400, 0},
        {"10 pt to the right", 10, 796, 2},
    };
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrange({{a}, {numbers[1]}}, a);
        // The application keeps the window where it is, whatever the engine sends.
        desktop.setMovesBack(a, true);
        desktop.setWindowFrame(a, Rect(8 + c.dx, 32, 708, c.height));
        settle();
        desktop.clearRequests();
        // A window found in place starts counting afresh.
        managed(a)->repositionAttempts = c.resent == 0 ? 1 : 0;

        // Four rounds are two more than the retries allowed, so a missing limit would show as
        // extra frames.
        for (int round = 0; round < 4; ++round) measureAgain();
        EXPECT_EQ(receivedFrames(a).size(), c.resent);
        EXPECT_EQ(managed(a)->repositionAttempts, c.resent == 0 ? 0 : 2);
        EXPECT_FALSE(engine().measurement().lastMeasurementRequestedFramesAgain());
        // Otherwise the window would refuse its place when the next case arranges it.
        desktop.setMovesBack(a, false);
    }
}

TEST_F(MeasurementTests, APressedButtonPostponesEveryMeasurement) {
    startWithWindows(2);
    const int measurements = engine().measurement().completedMeasurements();
    desktop.setPressedButtons(1);
    engine().layout(LayoutAnimation::immediate);
    advance(2);
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements);
    desktop.setPressedButtons(0);
    // One measurement follows the release, not one for each delay that passed while the button was
    // down.
    advance(Measurement::delay);
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements + 1);
}

TEST_F(MeasurementTests, FramesSentWhileReadingMakeTheResultStale) {
    const auto numbers = startWithWindows(2);
    arrange({{numbers[0]}, {numbers[1]}}, numbers[0]);
    const int measurements = engine().measurement().completedMeasurements();
    engine().layout(LayoutAnimation::immediate);
    queue(editor).hold();
    advance(Measurement::delay + 0.01);  // the reads wait in the queue
    // Stops the test here if no read is waiting, as the steps below would then prove nothing.
    ASSERT_GT(queue(editor).heldCount(), 0u);

    // The new offset moves the columns, so the waiting reads describe positions that are no longer
    // wanted. Judging them would take windows for misplaced.
    setStrip([](Strip& strip) { strip.viewOffset = -40; });
    engine().layout(LayoutAnimation::immediate);  // new frames go out while the reads are under way
    queue(editor).release();
    settle();
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements);
    advance(Measurement::delay + 0.01);
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements + 1);  // measured again, in place
}

TEST_F(MeasurementTests, SlowApplicationsAreNotRead) {
    const auto numbers = startWithWindows(2);
    const std::uint32_t a = numbers[0];
    arrange({{a}, {numbers[1]}}, a);
    // 10 points to the right of its place at 8, a deviation that would be sent again if the
    // application answered quickly.
    desktop.setWindowFrame(a, Rect(18, 32, 708, 796));
    desktop.setResponseDelay(editor, 0.3);
    engine().activate(*managed(a));  // one request that takes 0.3 s
    settle();
    ASSERT_TRUE(engine().applicationRequests[editor].isSlow());
    desktop.clearRequests();
    const int measurements = engine().measurement().completedMeasurements();

    measureAgain();
    // The measurement still completes although the application is skipped; its window is neither
    // read nor corrected.
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements + 1);
    EXPECT_FALSE(engine().measurement().lastMeasurementRequestedFramesAgain());
    EXPECT_TRUE(receivedFrames(a).empty());
}

TEST_F(MeasurementTests, AnswersAfterAStopAreDropped) {
    const auto numbers = startWithWindows(1);
    arrange({{numbers[0]}}, numbers[0]);
    const int measurements = engine().measurement().completedMeasurements();
    engine().layout(LayoutAnimation::immediate);
    queue(editor).hold();
    advance(Measurement::delay + 0.01);
    engine().stop();
    // The engine is running again before the old reads are answered, so checking only whether it
    // runs would not be enough to drop them.
    engine().start();
    queue(editor).release();
    settle();
    EXPECT_EQ(engine().measurement().completedMeasurements(), measurements);
}

}  // namespace
}  // namespace ovra::test
