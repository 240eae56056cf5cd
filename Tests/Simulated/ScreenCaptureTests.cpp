/*
 * Drives the simulated screen capture, whose answers arrive later than the calls that ask for
 * them. Two things have to be turned by hand: the main run loop, which also carries simulated
 * time, and the serial queue given to the stream for its samples. start() turns both once. After
 * that a test changes the window, advances the loop and runs the queue, in that order, before it
 * counts samples.
 */
#include <gtest/gtest.h>

#include "DesktopTestSupport.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"

namespace ovra::sim::testing {
namespace {

using platform::StreamOutputType;

// Keeps what reached it.
struct RecordingOutput final : platform::StreamOutput {
    void didOutputSampleBuffer(const platform::SampleBuffer& buffer, StreamOutputType type) override {
        // The buffer comes by const reference, so the pair stores its own copy, which can be
        // examined after the call.
        samples.emplace_back(buffer, type);
    }
    std::vector<std::pair<platform::SampleBuffer, StreamOutputType>> samples;
};

class ScreenCaptureTests : public DesktopTests {
protected:
    // Starts a stream on one window and returns once the answer to the start is in errors and a
    // first frame, if there is one, is in output. Both lists grow over several calls within a
    // test, which is why later starts are judged by errors.back().
    std::shared_ptr<platform::CaptureStream> start(std::uint32_t window, int width = 40, int height = 30) {
        platform::StreamConfiguration configuration;
        configuration.width = width;
        configuration.height = height;
        configuration.minimumFrameInterval = 1.0 / 60;
        auto stream = capture->makeStream({window}, configuration);
        EXPECT_TRUE(stream->addStreamOutput(output, StreamOutputType::screen, queue));
        stream->startCapture([this](const std::optional<std::string>& error) { errors.push_back(error); });
        loop.runUntilIdle();
        queue->runAll();
        return stream;
    }

    // These initialisers use desktop and addWindow() of the base class, which is fully constructed
    // before they run.
    std::shared_ptr<SimulatedScreenCapture> capture = desktop.screenCapture();
    std::shared_ptr<platform::ManualSerialQueue> queue = std::make_shared<platform::ManualSerialQueue>();
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    // Holds what the start callback was given; nullopt stands for a start without an error.
    std::vector<std::optional<std::string>> errors;
    std::uint32_t notes = addWindow("notes", Rect(0, 30, 400, 300));
};

TEST_F(ScreenCaptureTests, ListsWindowsOfEverySpaceWhenAsked) {
    const SpaceID other = desktop.addSpace(display);
    WindowSpec spec;
    spec.title = "elsewhere";
    spec.frame = Rect(0, 30, 300, 200);
    spec.space = other;
    const std::uint32_t elsewhere = desktop.createWindow(application, spec);
    std::vector<std::uint32_t> all;
    std::vector<std::uint32_t> shown;
    capture->shareableContent({false, false}, [&](const auto& content, const auto&) {
        for (const auto& window : content->windows) all.push_back(window.windowID);
    });
    // The two requests differ only in their second flag. With it set, the window on the Space not
    // shown is left out, while notes stays in.
    capture->shareableContent({false, true}, [&](const auto& content, const auto&) {
        for (const auto& window : content->windows) shown.push_back(window.windowID);
    });
    EXPECT_TRUE(all.empty());  // answered on the main run loop, not within the call
    loop.runUntilIdle();
    EXPECT_NE(std::find(all.begin(), all.end(), elsewhere), all.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), elsewhere), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), notes), shown.end());
}

TEST_F(ScreenCaptureTests, StreamsDeliverAFirstFrameAndThenOnlyChanges) {
    auto stream = start(notes);
    ASSERT_EQ(errors, std::vector<std::optional<std::string>>{std::nullopt});
    ASSERT_EQ(output->samples.size(), 1u);
    EXPECT_EQ(output->samples[0].first.surface->width, 40);
    EXPECT_EQ(output->samples[0].first.surface->height, 30);
    loop.advance(0.5);
    queue->runAll();
    EXPECT_EQ(output->samples.size(), 1u);
    desktop.setWindowTitle(notes, std::string("renamed"));
    // Longer than the minimum frame interval of 1/60 s, about 0.0167 s, so the new title has time
    // to become a frame.
    loop.advance(0.02);
    queue->runAll();
    EXPECT_EQ(output->samples.size(), 2u);

    // A broken stream and a stopped one deliver nothing more.
    capture->failStreams(notes);
    desktop.setWindowTitle(notes, std::string("again"));
    // About six frame intervals, so a count still at 2 cannot come from waiting too briefly.
    loop.advance(0.1);
    queue->runAll();
    EXPECT_EQ(output->samples.size(), 2u);
    EXPECT_TRUE(capture->runningStreams().empty());
}

TEST_F(ScreenCaptureTests, RefusalAndFailuresAnswerWithErrors) {
    capture->setStartFailure(notes, std::string("No such window."));
    start(notes);
    EXPECT_EQ(errors.back(), std::optional<std::string>("No such window."));
    EXPECT_TRUE(output->samples.empty());

    // Clears the first failure, so that the next error can only come from the missing access.
    capture->setStartFailure(notes, std::nullopt);
    capture->setAccessGranted(false);
    EXPECT_FALSE(capture->preflight());
    EXPECT_FALSE(capture->requestAccess());
    EXPECT_EQ(capture->accessRequestCount(), 1u);
    start(notes);
    EXPECT_TRUE(errors.back().has_value());
    std::optional<std::string> contentError;
    capture->shareableContent({}, [&](const auto&, const auto& error) { contentError = error; });
    loop.runUntilIdle();
    EXPECT_TRUE(contentError.has_value());

    // From here a request grants access, and the grant lasts: preflight() reports it afterwards.
    capture->setGrantsOnRequest(true);
    EXPECT_TRUE(capture->requestAccess());
    EXPECT_TRUE(capture->preflight());
    capture->setRefusesOutputs(true);
    // Builds the stream directly, because start() expects addStreamOutput() to succeed.
    EXPECT_FALSE(capture->makeStream({notes}, {})->addStreamOutput(output, StreamOutputType::screen, queue));
}

}  // namespace
}  // namespace ovra::sim::testing
