#pragma once

#include <functional>
#include <memory>

#include "Foundation/Geometry.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra {

// One capture stream of one window, sized to its tile, delivering every new frame's surface
// on the main run loop. It must stay referenced for frames to keep coming.
class WindowThumbnailStream final : public platform::StreamOutput,
                                    public std::enable_shared_from_this<WindowThumbnailStream> {
public:
    using FrameHandler = std::function<void(std::shared_ptr<const platform::PixelImage> surface)>;

    // Builds and starts the stream of `windowNumber`. `sampleQueue` receives the samples,
    // `mainRunLoop` (which outlives every frame in flight) the frames; a stream that cannot start
    // is logged to `log`.
    static std::shared_ptr<WindowThumbnailStream> make(platform::ScreenCapture& capture, std::uint32_t windowNumber,
                                                       Size pixelSize,
                                                       std::shared_ptr<platform::SerialQueue> sampleQueue,
                                                       platform::RunLoop& mainRunLoop, FrameHandler onFrame,
                                                       std::shared_ptr<platform::LogSink> log);

    // The serial queue every stream delivers its samples on, created on first use.
    static std::shared_ptr<platform::SerialQueue> sharedQueue();

    // Whole pixels (rounded toward zero), at least 2 a side; a size that is not finite gets 2.
    static platform::StreamConfiguration configuration(Size pixelSize);

    WindowThumbnailStream(platform::RunLoop& mainRunLoop, FrameHandler onFrame);

    // Asks the stream to stop; the outcome is not awaited. Frames already handed to the main
    // run loop still arrive.
    void stop();

    void didOutputSampleBuffer(const platform::SampleBuffer& buffer, platform::StreamOutputType type) override;

private:
    platform::RunLoop& mainRunLoop_;
    const FrameHandler onFrame_;
    std::shared_ptr<platform::CaptureStream> stream_;
};

}  // namespace ovra
