#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/X11/X11WindowCapturer.hpp"

namespace ovra::x11 {

class X11ScreenCapture;

// One stream of one window on the X11 desktop. Started, it captures until stopped or
// destroyed; its frames reach its screen outputs on their queues.
class X11CaptureStream final : public platform::CaptureStream,
                               public std::enable_shared_from_this<X11CaptureStream> {
public:
    X11CaptureStream(std::weak_ptr<X11ScreenCapture> service, platform::RunLoop& mainRunLoop, std::uint64_t identifier,
                     platform::ContentFilter filter, platform::StreamConfiguration configuration);
    ~X11CaptureStream() override;

    bool addStreamOutput(std::weak_ptr<platform::StreamOutput> output, platform::StreamOutputType type,
                         std::shared_ptr<platform::SerialQueue> sampleHandlerQueue) override;
    void startCapture(platform::CaptureCompletion completion) override;
    void stopCapture(platform::CaptureCompletion completion) override;

private:
    enum class Phase { idle, running, stopped, failed };

    struct Output {
        std::weak_ptr<platform::StreamOutput> output;
        std::shared_ptr<platform::SerialQueue> queue;
    };

    std::optional<std::string> beginCapturing();
    void endCapturing();

    std::weak_ptr<X11ScreenCapture> service_;
    platform::RunLoop& mainRunLoop_;
    const std::uint64_t identifier_;
    const platform::ContentFilter filter_;
    const platform::StreamConfiguration configuration_;
    std::vector<Output> outputs_;
    Phase phase_ = Phase::idle;
    // The capturer this stream runs on, kept while it runs.
    std::shared_ptr<X11WindowCapturer> capturer_;
};

}  // namespace ovra::x11
