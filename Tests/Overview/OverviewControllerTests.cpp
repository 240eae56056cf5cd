/*
 * Checks how the window overview lays out its cards, fades, handles input and feeds live
 * thumbnails. The layout and stream configuration tests call pure functions, while the fixture
 * runs a controller on a simulated desktop with a virtual clock. There, time passes only through
 * the loop, and thumbnail work waits in a manual queue until pumpFrames runs it, so a test can
 * stop between a request and its answer. The last test uses a real worker thread instead, to check
 * which thread receives the frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <future>
#include <thread>

#include "Ovra/Overview/OverviewController.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/GuiApplication.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

using Kind = platform::OwnWindowMouseEvent::Kind;

// Packing adds up widths and gaps, so a card's place may differ from the computed one in the
// last bits.
void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-9);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// Builds one row per size, with a single tile filling it. The last part of the key is the row's
// index, which keeps the rows distinct.
OverviewPresentation rowsOf(Rect frame, std::vector<Size> rows) {
    OverviewPresentation presentation;
    presentation.frame = frame;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        OverviewRow row;
        row.key = {"display", 1, static_cast<int>(index)};
        row.contentSize = rows[index];
        OverviewTile tile;
        tile.key = row.key;
        tile.stripFrame = Rect(0, 0, rows[index].width, rows[index].height);
        row.tiles.push_back(tile);
        presentation.rows.push_back(row);
    }
    return presentation;
}

TEST(OverviewLayoutTests, RowsAreScaledToFitAndCentred) {
    // One strip 3,000 wide with a 1,000-high working area on 1,920 x 1,080.
    auto wide = OverviewController::layout(rowsOf(Rect(0, 0, 1920, 1080), {{3000, 1000}}));
    // The width decides: (1920 - 2 * 60) / 3000 = 0.6, while the height would allow 960 / 1000 =
    // 0.96. The scaled height of 600 is then centred: (1080 - 600) / 2 = 240.
    EXPECT_DOUBLE_EQ(wide.scale, 0.6);
    ASSERT_EQ(wide.tiles.size(), 1u);
    EXPECT_EQ(wide.tiles[0].end, Rect(60, 240, 1800, 600));

    // Three rows 1,000 high: the height decides, rows 48 apart.
    auto tall = OverviewController::layout(rowsOf(Rect(0, 0, 1920, 1080), {{1000, 1000}, {1000, 1000}, {500, 1000}}));
    // The margins and the two gaps are taken off before scaling, so they keep their size: (1080 -
    // 120 - 96) / 3000 = 0.288.
    EXPECT_DOUBLE_EQ(tall.scale, 0.288);
    EXPECT_NEAR(tall.tiles[0].end.minY(), 60, 1e-9);
    EXPECT_NEAR(tall.tiles[1].end.minY(), 60 + 288 + 48, 1e-9);
    // A row is centred by its own width, not the widest one: 500 scales to 144, which puts it at
    // 888.
    EXPECT_NEAR(tall.tiles[2].end.minX(), (1920 - 0.288 * 500) / 2, 1e-9);

    // Nothing to show and degenerate sizes still give finite answers.
    EXPECT_TRUE(OverviewController::layout(rowsOf(Rect(0, 0, 1920, 1080), {})).tiles.empty());
    // A row without size would make the scale a division by zero, and an infinite or NaN frame
    // would then reach the views.
    auto flat = OverviewController::layout(rowsOf(Rect(0, 0, 1920, 1080), {{0, 0}}));
    EXPECT_TRUE(std::isfinite(flat.scale));
    EXPECT_TRUE(flat.tiles[0].end.isFinite());
}

TEST(WindowThumbnailStreamTests, ConfigurationUsesWholePixelsOfAtLeastTwo) {
    struct Case {
        Size pixels;
        int width;
        int height;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are dropped and the result is raised to at least 2: 301.9 gives 301, and 1.5 gives
    // 2. NaN must be caught before the conversion, because turning it into an int is undefined in
    // C++.
    for (const Case& c : {Case{{1.5, 0.7}, 2, 2}, Case{{301.9, 200.2}, 301, 200}, Case{{nan, -5}, 2, 2}}) {
        const auto configuration = WindowThumbnailStream::configuration(c.pixels);
        EXPECT_EQ(configuration.width, c.width);
        EXPECT_EQ(configuration.height, c.height);
    }
    const auto configuration = WindowThumbnailStream::configuration({100, 100});
    EXPECT_TRUE(configuration.scalesToFit);
    EXPECT_FALSE(configuration.showsCursor);
    EXPECT_EQ(configuration.queueDepth, 3);
    EXPECT_DOUBLE_EQ(configuration.minimumFrameInterval, 1.0 / 60);
    EXPECT_EQ(configuration.pixelFormat, 0x42475241u);
    EXPECT_TRUE(configuration.ignoresShadowsSingleWindow);
    EXPECT_TRUE(configuration.ignoresGlobalClipSingleWindow);
}

// A 1440 x 900 display with three editor windows: a shown strip of three columns and a hidden
// workspace of one window.
class OverviewControllerTests : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureGuiApplication();
        // Installed before a test shows the overview, so that the streams have pictures to
        // deliver.
        capture->setRenderer(sim::view::DesktopPainter::renderWindow);
        overview.onSelection = [this](WindowIdentifier window) {
            selections.push_back(window);
            // Taken inside the callback, because the number shows whether the overview had already
            // begun to hide when the selection was reported.
            numberAtSelection = overview.presentationNumber();
        };
        overview.onColumnMove = [this](WindowIdentifier window, int position) { moves.emplace_back(window, position); };
    }

    std::uint32_t window(const std::string& title, Rect frame) {
        sim::WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        return desktop.createWindow(editor, spec);
    }

    // A tile without a window number has nothing to capture, and one without a display frame has
    // no place on the display to glide from.
    OverviewTile tile(std::uint32_t identifier, StripKey key, int column, std::optional<std::uint32_t> number,
                      Rect stripFrame, std::optional<Rect> displayFrame) {
        OverviewTile tile;
        tile.window = WindowIdentifier(identifier);
        tile.key = key;
        tile.columnIndex = column;
        tile.windowNumber = number;
        tile.processIdentifier = editor;
        tile.title = "window " + std::to_string(identifier);
        tile.stripFrame = stripFrame;
        tile.displayFrame = displayFrame;
        return tile;
    }

    OverviewPresentation presentation() {
        OverviewPresentation presentation;
        presentation.frame = Rect(0, 0, 1440, 900);
        presentation.columnGap = 8;
        OverviewRow shown;
        shown.key = {"display", 1, 0};
        // The content width is the sum of the columns and gaps: 700 + 8 + 600 + 8 + 708 = 2024.
        // Display frames are the strip frames moved by (8, 32), so the third column runs past the
        // display's right edge at 1440.
        shown.contentSize = {2024, 852};
        shown.tiles = {tile(1, shown.key, 0, first, Rect(0, 0, 700, 852), Rect(8, 32, 700, 852)),
                       tile(2, shown.key, 1, second, Rect(708, 0, 600, 852), Rect(716, 32, 600, 852)),
                       tile(3, shown.key, 2, third, Rect(1316, 0, 708, 852), Rect(1324, 32, 708, 852))};
        // The focused tile decides which card is selected when the overview opens.
        shown.tiles[1].isFocused = true;
        OverviewRow hidden;
        hidden.key = {"display", 1, 1};
        hidden.contentSize = {900, 852};
        // This window has neither a number nor a display frame, so its card keeps its icon
        // throughout.
        hidden.tiles = {tile(4, hidden.key, 0, std::nullopt, Rect(0, 0, 900, 852), std::nullopt)};
        presentation.rows = {shown, hidden};
        return presentation;
    }

    // Runs the capture set-up and delivers every frame produced so far.
    void pumpFrames() {
        // The order matters: the first run lets the capture service answer and the streams start,
        // the queue then handles their samples, and the second run carries the finished frames to
        // the cards.
        loop.runUntilIdle();
        thumbnails->runAll();
        loop.runUntilIdle();
    }

    // Gives the card's centre at this moment, so call it once the glide is over. The view's
    // coordinates serve as global ones because the overview starts at (0, 0). The window must have
    // a card, as the pointer is not checked.
    Point onScreen(WindowIdentifier window) {
        const Rect frame = overview.view().tileView(window)->frame();
        return {frame.midX(), frame.midY()};
    }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop{clock};
    sim::Desktop desktop{loop};
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    std::int32_t editor = desktop.launchApplication({"com.example.Editor", "Editor"});
    // Members are initialised in the order they are declared: creating a window needs the desktop
    // and the editor above it.
    std::uint32_t first = window("first", Rect(8, 32, 700, 852));
    std::uint32_t second = window("second", Rect(716, 32, 600, 852));
    std::uint32_t third = window("third", Rect(1324, 32, 708, 852));
    std::shared_ptr<platform::OwnWindows> ownWindows = desktop.ownWindows();
    std::shared_ptr<platform::DisplayList> displays = desktop.displayList();
    std::shared_ptr<platform::Workspace> workspace = desktop.workspace();
    std::shared_ptr<sim::SimulatedScreenCapture> capture = desktop.screenCapture();
    // Runs its jobs only when told to, unlike the threaded queue in the last test.
    std::shared_ptr<platform::ManualSerialQueue> thumbnails = std::make_shared<platform::ManualSerialQueue>();
    test::RecordedEngineLog log{clock};
    // Declared after everything it is given, so it is also destroyed before those services.
    OverviewController overview{{*ownWindows, *displays, *workspace, loop, *capture, thumbnails, log}};
    std::vector<WindowIdentifier> selections;
    // Stays at -1 until a selection is reported, a value the presentation number does not take in
    // these tests.
    int numberAtSelection = -1;
    std::vector<std::pair<WindowIdentifier, int>> moves;
};

TEST_F(OverviewControllerTests, ShowFadesInWhileTheCardsGlideToTheirPlaces) {
    EXPECT_FALSE(overview.isVisible());
    overview.show(presentation());
    EXPECT_TRUE(overview.isVisible());
    EXPECT_EQ(overview.panel().level(), 101);
    EXPECT_EQ(overview.panel().frame(), Rect(0, 0, 1440, 900));
    EXPECT_EQ(overview.panel().alpha(), 0);
    const auto& layouts = overview.view().layouts();
    ASSERT_EQ(layouts.size(), 4u);
    // A card on the display starts exactly over its window, so the windows seem to shrink into the
    // overview.
    EXPECT_EQ(layouts[0].start, Rect(8, 32, 700, 852));
    // The hidden workspace's card starts at its place and only fades in.
    EXPECT_EQ(layouts[3].start, layouts[3].end);
    EXPECT_EQ(overview.view().selectedTile()->tile().window, WindowIdentifier(2));

    // A moment inside the animation: partly faded in, with the first card still on its way. By 0.3
    // seconds in total both movements have ended.
    loop.advance(0.1);
    EXPECT_GT(overview.panel().alpha(), 0);
    EXPECT_NE(overview.view().tileViews()[0]->frame(), layouts[0].end);
    loop.advance(0.2);
    EXPECT_EQ(overview.panel().alpha(), 1);
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        expectNear(overview.view().tileViews()[index]->frame(), layouts[index].end);
    }
}

TEST_F(OverviewControllerTests, HideFadesOutAndAToggleDuringTheFadeDoesNotReopen) {
    // Hiding an overview that was never shown does nothing and does not count as a presentation
    // change.
    overview.hide();
    EXPECT_EQ(overview.presentationNumber(), 0);
    overview.show(presentation());
    loop.advance(0.3);
    overview.hide();
    EXPECT_TRUE(overview.isVisible());
    loop.advance(0.1);
    // Still fading: the panel counts as visible, so the toggle hides again.
    overview.hide();
    // The show and both hides each raised the number: 1, 2, 3.
    EXPECT_EQ(overview.presentationNumber(), 3);
    loop.advance(0.1);
    // This is 0.2 seconds after the first hide but only 0.1 after the second. The end of the first
    // fade must not close the panel once a newer hide has taken over.
    EXPECT_TRUE(overview.isVisible());
    loop.advance(0.1);
    EXPECT_FALSE(overview.isVisible());
}

TEST_F(OverviewControllerTests, ShowDuringTheFadeOutStaysVisible) {
    overview.show(presentation());
    loop.advance(0.3);
    overview.hide();
    loop.advance(0.05);
    overview.show(presentation());
    // Long enough for the abandoned fade-out to have ended as well; its completion must not close
    // the overview that was shown again.
    loop.advance(1);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_EQ(overview.panel().alpha(), 1);
}

TEST_F(OverviewControllerTests, ChoosingACardFadesOutFirstThenFocuses) {
    overview.show(presentation());
    loop.advance(0.3);
    // Read after the glide, because during it the card would have moved on before the click.
    const Point card = onScreen(WindowIdentifier(3));
    desktop.sendMouseEvent(Kind::down, card);
    desktop.sendMouseEvent(Kind::up, card);
    ASSERT_EQ(selections, std::vector<WindowIdentifier>{WindowIdentifier(3)});
    // The show made the number 1 and the hide made it 2, so hiding had begun before the callback
    // ran. Otherwise the chosen window would be focused under an overview that is not yet closing.
    EXPECT_EQ(numberAtSelection, 2);
    loop.advance(0.2);
    EXPECT_FALSE(overview.isVisible());
}

TEST_F(OverviewControllerTests, TheOpenOverviewTakesTheKeys) {
    // While no overview is open the key is reported as not handled.
    EXPECT_FALSE(desktop.sendKeyEvent({platform::OwnWindowKeyEvent::SpecialKey::rightArrow, ""}));
    overview.show(presentation());
    loop.advance(0.3);
    EXPECT_TRUE(desktop.sendKeyEvent({platform::OwnWindowKeyEvent::SpecialKey::rightArrow, ""}));
    // The selection started on the focused second window, so one step right reaches the third.
    EXPECT_EQ(overview.view().selectedTile()->tile().window, WindowIdentifier(3));
    // The escape character closes the overview without choosing a card, which is why no selection
    // is recorded.
    EXPECT_TRUE(desktop.sendKeyEvent({std::nullopt, "\x1B"}));
    loop.advance(0.2);
    EXPECT_FALSE(overview.isVisible());
    EXPECT_TRUE(selections.empty());
    EXPECT_FALSE(desktop.sendKeyEvent({std::nullopt, "l"}));
}

TEST_F(OverviewControllerTests, DroppingAColumnKeepsTheOverviewOpen) {
    overview.show(presentation());
    loop.advance(0.3);
    const Point start = onScreen(WindowIdentifier(1));
    desktop.sendMouseEvent(Kind::down, start);
    // A small first movement starts the drag before the pointer jumps to the other card.
    desktop.sendMouseEvent(Kind::dragged, {start.x + 10, start.y});
    // The target is 20 points right of the second card's centre, so the column is dropped behind
    // it.
    desktop.sendMouseEvent(Kind::dragged, {onScreen(WindowIdentifier(2)).x + 20, start.y});
    desktop.sendMouseEvent(Kind::up, {onScreen(WindowIdentifier(2)).x + 20, start.y});
    // In the resulting order 2, 1, 3 the moved column stands at index 1.
    EXPECT_EQ(moves, (std::vector<std::pair<WindowIdentifier, int>>{{WindowIdentifier(1), 1}}));
    // Far longer than a fade, so a hide begun by the drop would have finished by now.
    loop.advance(1);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_TRUE(selections.empty());
}

TEST_F(OverviewControllerTests, ThumbnailsStartAfterTheOverviewAppearsAndStopWhenItHides) {
    overview.show(presentation());
    // Showing only asks for the list of windows. The answer needs a turn of the run loop, so the
    // overview is on screen before any capture begins.
    EXPECT_TRUE(overview.streams().empty());
    pumpFrames();
    // One stream per card whose window the capture service lists, at twice the card's size.
    const auto running = capture->runningStreams();
    // Three streams for four cards, since the fourth tile has no window number. The assertion must
    // stop the test here, as the entries are indexed below.
    ASSERT_EQ(running.size(), 3u);
    const Rect end = overview.view().layouts()[0].end;
    EXPECT_EQ(running[0].first, first);
    // The cast drops the fraction just as the stream configuration does, so both sides agree when
    // the doubled size is not whole.
    EXPECT_EQ(running[0].second.width, static_cast<int>(2 * end.width()));
    EXPECT_EQ(running[0].second.height, static_cast<int>(2 * end.height()));
    // Window identifiers count from 1 and the streams from 0, in the order of the cards.
    for (std::uint32_t window = 1; window <= 3; ++window) {
        const auto* card = overview.view().tileView(WindowIdentifier(window));
        EXPECT_TRUE(card->isIconHidden());
        ASSERT_TRUE(card->thumbnail());
        // Frames come at the stream's size.
        EXPECT_EQ(card->thumbnail()->width, running[window - 1].second.width);
        EXPECT_EQ(card->thumbnail()->height, running[window - 1].second.height);
    }
    EXPECT_FALSE(overview.view().tileView(WindowIdentifier(4))->isIconHidden());

    // A changed window sends a new frame.
    const auto before = overview.view().tileView(WindowIdentifier(2))->thumbnail();
    desktop.setWindowTitle(second, std::string("renamed"));
    // More than the minimum frame interval of 1/60 second, so the change is not held back.
    loop.advance(0.05);
    pumpFrames();
    // Compares pointers: a new frame is a new image, even if it looks the same.
    EXPECT_NE(overview.view().tileView(WindowIdentifier(2))->thumbnail(), before);

    // No time passes before the checks, so the streams must stop at once and not at the end of the
    // fade.
    overview.hide();
    EXPECT_TRUE(overview.streams().empty());
    EXPECT_TRUE(capture->runningStreams().empty());
}

TEST_F(OverviewControllerTests, CaptureAnswerForAClosedOverviewStartsNothing) {
    overview.show(presentation());
    // The loop has not run since the show, so the capture service's answer is still under way. It
    // arrives in pumpFrames, when it belongs to a presentation that is over, and must then be
    // dropped.
    overview.hide();
    pumpFrames();
    EXPECT_TRUE(capture->runningStreams().empty());
    EXPECT_TRUE(overview.streams().empty());
}

TEST_F(OverviewControllerTests, WithoutPermissionIconsStayAndThePromptShowsOncePerRun) {
    capture->setAccessGranted(false);
    overview.show(presentation());
    pumpFrames();
    EXPECT_EQ(capture->accessRequestCount(), 1u);
    // The controller remembers that it asked, which keeps later shows in the same run from
    // prompting again.
    EXPECT_TRUE(overview.hasRequestedCaptureAccess());
    EXPECT_TRUE(capture->runningStreams().empty());
    EXPECT_FALSE(overview.view().tileView(WindowIdentifier(1))->isIconHidden());
    overview.hide();
    loop.advance(0.2);
    overview.show(presentation());
    pumpFrames();
    EXPECT_EQ(capture->accessRequestCount(), 1u);

    // Granted later in the same run: capture starts at the next show.
    capture->setAccessGranted(true);
    // The overview is still open from the previous show, so showing it again must look at the
    // permission anew.
    overview.show(presentation());
    pumpFrames();
    EXPECT_EQ(capture->runningStreams().size(), 3u);
}

TEST_F(OverviewControllerTests, FailedContentRequestLeavesTheIcons) {
    capture->setShareableContentFailure(std::string("The capture service is unavailable."));
    overview.show(presentation());
    pumpFrames();
    // A failed request ends like a missing permission: no streams, and cards that remain usable
    // with their icons.
    EXPECT_TRUE(overview.streams().empty());
    EXPECT_FALSE(overview.view().tileView(WindowIdentifier(1))->isIconHidden());
}

TEST_F(OverviewControllerTests, StreamThatCannotStartLogsOnceAndKeepsItsIcon) {
    capture->setStartFailure(second, std::string("The window is gone."));
    overview.show(presentation());
    pumpFrames();

    // The whole log is compared, so a second line about the same stream would fail the test. The
    // expected time comes from the same virtual clock as the log's.
    EXPECT_EQ(log.contents(),
              platform::EngineLog::timestamp(clock->wallTime()) + " Could not capture a window: The window is gone.\n");
    EXPECT_FALSE(overview.view().tileView(WindowIdentifier(2))->isIconHidden());
    // One stream's failure must not keep the others from starting.
    EXPECT_TRUE(overview.view().tileView(WindowIdentifier(1))->isIconHidden());
}

TEST_F(OverviewControllerTests, OnlyScreenFramesWithASurfaceReachTheCards) {
    overview.show(presentation());
    pumpFrames();
    const auto before = overview.view().tileView(WindowIdentifier(1))->thumbnail();
    auto red = std::make_shared<platform::PixelImage>(4, 4, 0xFFFF0000);
    // Each of these three samples breaks one condition: the wrong output type, a flag that is
    // false, and no image. The same red image is accepted below once the conditions are all met.
    capture->deliverSample(first, {true, red}, platform::StreamOutputType::audio);
    capture->deliverSample(first, {false, red}, platform::StreamOutputType::screen);
    capture->deliverSample(first, {true, nullptr}, platform::StreamOutputType::screen);
    pumpFrames();
    EXPECT_EQ(overview.view().tileView(WindowIdentifier(1))->thumbnail(), before);
    capture->deliverSample(first, {true, red}, platform::StreamOutputType::screen);
    pumpFrames();
    // Pointer equality again: the card holds the delivered image itself, not a copy.
    EXPECT_EQ(overview.view().tileView(WindowIdentifier(1))->thumbnail(), red);
}

TEST_F(OverviewControllerTests, StreamThatDiesMidWayKeepsItsLastFrame) {
    overview.show(presentation());
    pumpFrames();
    const auto last = overview.view().tileView(WindowIdentifier(3))->thumbnail();
    ASSERT_TRUE(last);
    capture->failStreams(third);
    // A title change makes a live stream send a new frame, so an unchanged thumbnail shows that
    // the failed one sends nothing and that its last picture was not cleared.
    desktop.setWindowTitle(third, std::string("changed"));
    loop.advance(0.1);
    pumpFrames();
    EXPECT_EQ(overview.view().tileView(WindowIdentifier(3))->thumbnail(), last);
    EXPECT_TRUE(overview.isVisible());
}

}  // namespace
}  // namespace ovra

namespace ovra {
namespace {

// Samples arrive on a worker thread; the frame must reach its handler on the main run loop's
// thread only.
TEST(WindowThumbnailStreamThreadTests, FramesArriveOnTheMainRunLoop) {
    test::ensureGuiApplication();
    platform::ManualRunLoop loop;
    sim::Desktop desktop{loop};
    desktop.addDisplay({"Display", Rect(0, 0, 800, 600), std::nullopt});
    const std::int32_t editor = desktop.launchApplication({"com.example.Editor", "Editor"});
    sim::WindowSpec spec;
    spec.title = "notes";
    spec.frame = Rect(0, 30, 400, 300);
    const std::uint32_t window = desktop.createWindow(editor, spec);

    std::vector<std::thread::id> threads;
    // A real thread, so that handling a sample and delivering its frame can happen on different
    // threads.
    auto worker = std::make_shared<platform::ThreadSerialQueue>("thumbnails-test");
    auto stream = WindowThumbnailStream::make(*desktop.screenCapture(), window, {200, 150}, worker, loop,
                                              [&](std::shared_ptr<const platform::PixelImage> surface) {
                                                  EXPECT_EQ(surface->width, 200);
                                                  // The vector has no lock, which is fine only while
                                                  // the handler runs on this thread, the very thing
                                                  // under test.
                                                  threads.push_back(std::this_thread::get_id());
                                              },
                                              test::discardedLog());
    loop.runUntilIdle();  // the stream starts and hands its first frame to the worker
    // Stopping must not lose a frame already handed to the worker: the test expects exactly one,
    // whether it came before the stop or after.
    stream->stop();
    // Jobs run in order: once this one ran, the sample before it was handled on the worker.
    std::promise<void> handled;
    worker->async([&] { handled.set_value(); });
    // Blocks this thread until the worker is done with the sample, so the frame is already queued
    // when the loop runs for the last time.
    handled.get_future().wait();
    // The frame may already have come while the loop was still running; either way it was
    // handled here, once.
    loop.runUntilIdle();
    // Comparing the whole vector checks both things at once: one delivery, and on this thread.
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

}  // namespace
}  // namespace ovra
