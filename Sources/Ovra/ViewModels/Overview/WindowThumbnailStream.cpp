/*
 * Captures one window at its tile's size and hands each frame's surface to a handler on the main
 * run loop. `make` creates the object, attaches it as the stream's output and then starts the
 * capture. Samples reach `didOutputSampleBuffer`, which drops those without a picture and posts
 * the others to the main run loop. If no stream can be made, the caller still gets an object, one
 * that delivers no frames.
 */
#include "Ovra/ViewModels/Overview/WindowThumbnailStream.hpp"

#include <cmath>
#include <mutex>
#include <string>

namespace ovra {

namespace {

// The finite test comes first because converting NaN or infinity to int is undefined. Infinity
// therefore gives 2, not the upper limit; 1.9 also gives 2, 300.7 gives 300 and 20000 gives 16384.
int pixels(double length) {
    if (!std::isfinite(length) || length < 2) return 2;
    if (length > 16384) return 16384;
    return static_cast<int>(length);
}

}  // namespace

std::shared_ptr<platform::SerialQueue> WindowThumbnailStream::sharedQueue() {
    static std::once_flag once;
    static std::shared_ptr<platform::SerialQueue> queue;
    std::call_once(once, [] { queue = std::make_shared<platform::ThreadSerialQueue>("com.tolvanix.Ovra.thumbnails"); });
    return queue;
}

platform::StreamConfiguration WindowThumbnailStream::configuration(Size pixelSize) {
    platform::StreamConfiguration configuration;
    configuration.width = pixels(pixelSize.width);
    configuration.height = pixels(pixelSize.height);
    configuration.scalesToFit = true;
    configuration.showsCursor = false;
    configuration.queueDepth = 3;
    configuration.minimumFrameInterval = 1.0 / 60;
    configuration.pixelFormat = platform::pixelFormatBGRA;
    configuration.ignoresShadowsSingleWindow = true;
    configuration.ignoresGlobalClipSingleWindow = true;
    return configuration;
}

WindowThumbnailStream::WindowThumbnailStream(platform::RunLoop& mainRunLoop, FrameHandler onFrame)
    : mainRunLoop_(mainRunLoop), onFrame_(std::move(onFrame)) {}

std::shared_ptr<WindowThumbnailStream> WindowThumbnailStream::make(
    platform::ScreenCapture& capture, std::uint32_t windowNumber, Size pixelSize,
    std::shared_ptr<platform::SerialQueue> sampleQueue, platform::RunLoop& mainRunLoop, FrameHandler onFrame,
    std::shared_ptr<platform::LogSink> log) {
    auto thumbnail = std::make_shared<WindowThumbnailStream>(mainRunLoop, std::move(onFrame));
    thumbnail->stream_ = capture.makeStream({windowNumber}, configuration(pixelSize));
    if (!thumbnail->stream_) return thumbnail;
    // Without the output the stream produces nothing and its tile keeps the icon.
    thumbnail->stream_->addStreamOutput(thumbnail, platform::StreamOutputType::screen, std::move(sampleQueue));
    // The callback owns a share of the log, so the log stays valid however late the callback runs.
    thumbnail->stream_->startCapture([log = std::move(log)](const std::optional<std::string>& error) {
        if (error) log->append("Could not capture a window: " + *error);
    });
    return thumbnail;
}

void WindowThumbnailStream::stop() {
    // The stream is null when `make` could not create one, and stopping then does nothing.
    if (stream_) stream_->stopCapture({});
}

void WindowThumbnailStream::didOutputSampleBuffer(const platform::SampleBuffer& buffer,
                                                  platform::StreamOutputType type) {
    if (type != platform::StreamOutputType::screen) return;
    if (!buffer.hasImageBuffer || !buffer.surface) return;
    // The task holds its own copy of the handler and a share of the surface, not `this`, so it can
    // still run after this object is gone.
    mainRunLoop_.post([onFrame = onFrame_, surface = buffer.surface] {
        if (onFrame) onFrame(surface);
    });
}

}  // namespace ovra
