// Thumbnails of real windows: streams of the capture service on a real X server deliver each
// window's own pixels, also where the window is covered or mostly off the screen, follow its
// changes, and end when it goes or the stream stops.
#include "Platform/X11/X11ScreenCapture.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Platform/X11/X11WindowCapturer.hpp"
#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

// Plain RGB without alpha, and different enough that a pixel tells which window it came from.
constexpr std::uint32_t red = 0xCC2222, green = 0x22AA44, blue = 0x2244CC;

// The frames a stream delivered, on the sample queue.
class FrameRecorder final : public platform::StreamOutput {
public:
    // Runs on the stream's sample queue while the test thread reads, so each access to the list
    // takes the lock. Buffers without a picture are not counted as frames.
    void didOutputSampleBuffer(const platform::SampleBuffer& buffer, platform::StreamOutputType) override {
        std::lock_guard lock(mutex_);
        if (buffer.surface) frames_.push_back(buffer.surface);
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    // Null until the first frame. The returned pointer shares ownership, so the picture stays
    // valid after the lock is released and newer frames arrive.
    std::shared_ptr<const platform::PixelImage> last() const {
        std::lock_guard lock(mutex_);
        return frames_.empty() ? nullptr : frames_.back();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const platform::PixelImage>> frames_;
};

// Drops the alpha byte, so that captured ARGB pixels can be compared with the colours above.
std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

void writeFrame(const platform::PixelImage& frame, const std::string& name) {
    // The QImage only wraps the frame's memory, with rows of width * 4 bytes, so the frame must
    // live until the save is done.
    QImage image(reinterpret_cast<const uchar*>(frame.pixels.data()), frame.width, frame.height, frame.width * 4,
                 QImage::Format_ARGB32_Premultiplied);
    const auto folder = std::filesystem::path(OVRA_TEST_OUTPUT_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()), "PNG");
}

class X11ScreenCaptureTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
        // The window list is the platform's; the service only borrows it.
        capture = std::make_shared<x11::X11ScreenCapture>(
            x11.desktop.display(), x11.runLoop,
            std::shared_ptr<const platform::WindowList>(std::shared_ptr<void>(), x11.windowList.get()));
    }

    // Each client is a window of 300 by 200 filled with one colour. If it does not start, the test
    // is marked as failed and the "none" window is returned.
    xcb_window_t client(const std::string& title, std::uint32_t colour, int x, int y) {
        auto started = x11.startClient({"--title", title, "--colour", hex(colour), "--size", "300x200", "--position",
                                        std::to_string(x) + "," + std::to_string(y)});
        EXPECT_TRUE(started) << title;
        return started ? started->windows.front() : xcb_window_t{XCB_WINDOW_NONE};
    }

    // What a viewer sees at this point: an image of the root includes the windows on top of it, so
    // a covered window does not show. Gives 0 if the request fails.
    std::uint32_t screenPixel(int x, int y) {
        xcb_connection_t* connection = x11.desktop.connection();
        auto* reply = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11.desktop.root(), x, y, 1, 1, ~0u),
            nullptr);
        std::uint32_t value = 0;
        // The pixel is taken as four bytes, so a shorter reply is left unread; memcpy avoids
        // assuming that the data is aligned.
        if (reply && xcb_get_image_data_length(reply) >= 4) std::memcpy(&value, xcb_get_image_data(reply), 4);
        std::free(reply);
        return rgb(value);
    }

    static std::string hex(std::uint32_t colour) {
        // Room for six digits and the terminator. %06x keeps leading zeros, so a colour such as
        // 0x00AA44 would still have six digits.
        char text[8];
        std::snprintf(text, sizeof text, "%06x", colour);
        return text;
    }

    struct Running {
        std::shared_ptr<platform::CaptureStream> stream;
        std::shared_ptr<FrameRecorder> frames = std::make_shared<FrameRecorder>();
        // The outer optional says whether the start was answered at all, the inner one holds the
        // error. Empty outside means no answer yet; a value that is itself empty means success.
        std::optional<std::optional<std::string>> outcome;
    };

    // Starts a stream and waits up to five seconds for the answer, but does not judge it, so the
    // same helper serves the test in which starting fails. The default of 150 by 100 is half a
    // client's size.
    std::unique_ptr<Running> startStream(xcb_window_t window, int width = 150, int height = 100) {
        auto running = std::make_unique<Running>();
        platform::StreamConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        configuration.scalesToFit = true;
        configuration.minimumFrameInterval = 1.0 / 60;
        running->stream = capture->makeStream({window}, configuration);
        EXPECT_TRUE(running->stream->addStreamOutput(running->frames, platform::StreamOutputType::screen, queue));
        // The callback keeps this plain pointer. Running lives on the heap, so its address stays
        // the same when the unique_ptr is returned to the caller.
        Running* raw = running.get();
        running->stream->startCapture([raw](const std::optional<std::string>& error) { raw->outcome = error; });
        x11.waitUntil(5, [raw] { return raw->outcome.has_value(); });
        return running;
    }

    // The colour at the middle of the stream's latest frame, once it is `expected`.
    std::uint32_t waitForMiddle(const Running& running, std::uint32_t expected) {
        std::uint32_t middle = 0;
        x11.waitUntil(5, [&] {
            auto frame = running.frames->last();
            middle = frame ? rgb(frame->pixel(frame->width / 2, frame->height / 2)) : 0;
            return middle == expected;
        });
        return middle;
    }

    X11Platform x11;
    std::shared_ptr<platform::SerialQueue> queue = std::make_shared<platform::ThreadSerialQueue>("thumbnails");
    // Declared after x11 and so released before it, which matters because the window list it was
    // given is owned by x11 and not kept alive by that pointer.
    std::shared_ptr<x11::X11ScreenCapture> capture;
};

// The cover spans about x 80 to 379 and y 80 to 279, so it hides the covered window's middle at
// (250, 200). The parked window's middle, near x 1420, is off the screen. Neither colour could be
// read from the screen itself.
TEST_F(X11ScreenCaptureTests, CoveredAndParkedWindowsShowTheirOwnPixelsAndAreReleasedWhenStopped) {
    const xcb_window_t covered = client("covered", red, 100, 100);
    client("cover", green, 80, 80);
    // Parked as the strip parks a column: all but a sliver beyond the screen's right edge.
    const xcb_window_t parked = client("parked", blue, 1270, 300);
    x11.turn(0.3);

    auto coveredStream = startStream(covered);
    auto parkedStream = startStream(parked);
    // Checks that an answer came before the lines below look inside it.
    ASSERT_TRUE(coveredStream->outcome && parkedStream->outcome);
    ASSERT_EQ(*coveredStream->outcome, std::nullopt);
    ASSERT_EQ(*parkedStream->outcome, std::nullopt);
    EXPECT_EQ(waitForMiddle(*coveredStream, red), red);
    EXPECT_EQ(waitForMiddle(*parkedStream, blue), blue);
    const auto frame = coveredStream->frames->last();
    ASSERT_TRUE(frame);
    // The 300 by 200 window is delivered at the size asked for, not at its own.
    EXPECT_EQ(frame->width, 150);
    EXPECT_EQ(frame->height, 100);
    writeFrame(*frame, "x11-capture-covered");
    writeFrame(*parkedStream->frames->last(), "x11-capture-parked");

    // Still parked, and the screen still shows the cover above the covered window: the
    // redirection is automatic.
    EXPECT_GE(x11.client(parked)->clientRect.origin.x, 1200);
    // (200, 200) lies in both windows, so green means that the cover is still what the screen
    // shows while red is being captured.
    EXPECT_EQ(screenPixel(200, 200), green);
    // One redirection for each window with a running stream.
    EXPECT_EQ(capture->capturer()->redirectedWindowCount(), 2u);
    coveredStream->stream->stopCapture({});
    EXPECT_EQ(capture->capturer()->redirectedWindowCount(), 1u);
    // This stream is never stopped explicitly: destroying it must release its window just as
    // stopCapture did for the other.
    parkedStream.reset();
    EXPECT_EQ(capture->capturer()->redirectedWindowCount(), 0u);
}

TEST_F(X11ScreenCaptureTests, AChangedWindowBringsANewFrameAndAWindowThatGoesEndsItsFrames) {
    const xcb_window_t window = client("changing", red, 100, 100);
    auto running = startStream(window);
    ASSERT_EQ(waitForMiddle(*running, red), red);

    // Another client paints the window green: Damage reports it, a new frame shows it.
    xcb_connection_t* painter = x11.desktop.connection();
    const xcb_gcontext_t gc = xcb_generate_id(painter);
    const std::uint32_t foreground = green;
    xcb_create_gc(painter, gc, window, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all{0, 0, 300, 200};
    // Fills the whole 300 by 200 window. The client itself draws nothing new, so the fresh frame
    // must come from the server's report of the change.
    xcb_poly_fill_rectangle(painter, window, gc, 1, &all);
    xcb_free_gc(painter, gc);
    // Requests are buffered by xcb; without the flush the paint might not reach the server while
    // the test waits for it.
    xcb_flush(painter);
    EXPECT_EQ(waitForMiddle(*running, green), green);

    xcb_destroy_window(painter, window);
    xcb_flush(painter);
    // Lets the destruction and any frame still on its way arrive first, so that the count taken
    // next is final.
    x11.turn(0.3);
    const std::size_t frames = running->frames->count();
    x11.turn(0.2);
    EXPECT_EQ(running->frames->count(), frames);
    running->stream->stopCapture({});
    // Stopping must also work after the window has gone, and leave no redirection behind.
    EXPECT_EQ(capture->capturer()->redirectedWindowCount(), 0u);
}

// The start must be answered with an error rather than left unanswered: startStream returns either
// way, and the outer optional tells the two apart.
TEST_F(X11ScreenCaptureTests, AStreamOfAWindowThatDoesNotExistFailsToStart) {
    auto running = startStream(0x7FFFFF);
    ASSERT_TRUE(running->outcome);
    EXPECT_EQ(*running->outcome, std::optional<std::string>("The window is not available."));
    EXPECT_EQ(running->frames->count(), 0u);
}

// Both ways of reading a picture give the covered window's own pixels: shared memory, which
// this local server offers, and replies, which a server elsewhere leaves.
TEST_F(X11ScreenCaptureTests, SharedMemoryAndRepliesGiveTheWindowsOwnPixels) {
    const xcb_window_t covered = client("covered", red, 100, 100);
    client("cover", green, 80, 80);
    x11.turn(0.3);
    using Transfer = x11::X11WindowCapturer::Transfer;
    // Each way of transfer is paired with what usesSharedMemory should then say. The first only
    // prefers shared memory, so true also shows that the server offered it.
    for (const auto& [transfer, shared] : {std::pair{Transfer::sharedMemoryWhereOffered, true},
                                           std::pair{Transfer::reply, false}}) {
        std::string error;
        auto capturer = x11::X11WindowCapturer::open(x11.desktop.display(), &error, transfer);
        ASSERT_TRUE(capturer) << error;
        EXPECT_EQ(capturer->usesSharedMemory(), shared);
        std::mutex mutex;
        std::shared_ptr<const platform::PixelImage> last;
        // Talks to the capturer directly, without a stream. The 1 is the id that end takes below,
        // and the lock is there because the frame may arrive while the test is reading.
        ASSERT_EQ(capturer->begin(1, {covered, 150, 100, 0, [&](std::shared_ptr<const platform::PixelImage> frame) {
                                          std::lock_guard lock(mutex);
                                          last = std::move(frame);
                                      }}),
                  std::nullopt);
        std::uint32_t middle = 0, corner = 0;
        x11.waitUntil(5, [&] {
            std::lock_guard lock(mutex);
            // The frame is half the window's size, so (2, 2) is about (4, 4) in the window and
            // (104, 104) on the screen, which is under the cover.
            if (last) middle = rgb(last->pixel(75, 50)), corner = rgb(last->pixel(2, 2));
            return middle == red;
        });
        EXPECT_EQ(middle, red) << shared;
        EXPECT_EQ(corner, red) << "the covered corner is the window's own: " << shared;
        // Comes before the end of the turn because the frame callback refers to the mutex and
        // picture declared inside the loop.
        capturer->end(1);
    }
}

TEST_F(X11ScreenCaptureTests, ListsTheManagedWindowsByTheirClientWindow) {
    const xcb_window_t window = client("listed", red, 100, 100);
    std::optional<platform::ShareableContent> content;
    // The answer comes through a callback, so the optional stays empty until then and the wait
    // below can tell when it has arrived.
    capture->shareableContent({false, false}, [&](const auto& answer, const auto&) { content = answer; });
    x11.waitUntil(5, [&] { return content.has_value(); });
    ASSERT_TRUE(content);
    // One client was started, so one entry is expected; a frame listed beside its client would
    // make two. The count is asserted before the first entry is read.
    ASSERT_EQ(content->windows.size(), 1u);
    // The id is the client's own window, the same kind of id that startStream passes to
    // makeStream.
    EXPECT_EQ(content->windows[0].windowID, window);
    EXPECT_EQ(content->windows[0].title, "listed");
    EXPECT_TRUE(content->windows[0].isOnScreen);
}

}  // namespace
}  // namespace ovra::test
