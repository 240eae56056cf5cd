/*
 * Runs one window's capture on behalf of a stream. startCapture queues beginCapturing on the main
 * run loop, which registers a frame callback with the service's capturer under the stream's
 * identifier; each frame then goes to every output on that output's own queue. phase_ leaves idle
 * once, for running, failed or stopped, so a stream can't be started twice.
 */
#include "Platform/X11/X11CaptureStream.hpp"

#include <algorithm>

#include "Platform/X11/X11ScreenCapture.hpp"

namespace ovra::x11 {

X11CaptureStream::X11CaptureStream(std::weak_ptr<X11ScreenCapture> service, platform::RunLoop& mainRunLoop,
                                   std::uint64_t identifier, platform::ContentFilter filter,
                                   platform::StreamConfiguration configuration)
    : service_(std::move(service)),
      mainRunLoop_(mainRunLoop),
      identifier_(identifier),
      filter_(filter),
      configuration_(configuration) {}

X11CaptureStream::~X11CaptureStream() { endCapturing(); }

bool X11CaptureStream::addStreamOutput(std::weak_ptr<platform::StreamOutput> output, platform::StreamOutputType type,
                                       std::shared_ptr<platform::SerialQueue> sampleHandlerQueue) {
    // Windows have no sound: only screen outputs can be served.
    if (type != platform::StreamOutputType::screen || !sampleHandlerQueue) return false;
    outputs_.push_back({std::move(output), std::move(sampleHandlerQueue)});
    return true;
}

void X11CaptureStream::startCapture(platform::CaptureCompletion completion) {
    std::weak_ptr<X11CaptureStream> weak = weak_from_this();
    // The task holds the stream weakly, so a queued start doesn't keep it alive.
    mainRunLoop_.post([weak, completion = std::move(completion)] {
        auto stream = weak.lock();
        if (!stream) return;
        const std::optional<std::string> error = stream->beginCapturing();
        if (completion) completion(error);
    });
}

void X11CaptureStream::stopCapture(platform::CaptureCompletion completion) {
    const bool wasRunning = phase_ == Phase::running;
    // Stopping an idle stream also marks it stopped, so a start still waiting in the run loop is
    // refused. wasRunning is read first because this line overwrites the phase.
    if (phase_ == Phase::idle || phase_ == Phase::running) phase_ = Phase::stopped;
    endCapturing();
    if (!completion) return;
    mainRunLoop_.post([completion = std::move(completion), wasRunning] {
        completion(wasRunning ? std::nullopt : std::optional<std::string>("The stream is not running."));
    });
}

std::optional<std::string> X11CaptureStream::beginCapturing() {
    auto service = service_.lock();
    if (!service) return std::string("The capture service is gone.");
    if (phase_ != Phase::idle) return std::string("The stream was already started.");
    std::string failure;
    X11WindowCapturer* capturer = service->openCapturer(&failure);
    if (!capturer) {
        phase_ = Phase::failed;
        return failure;
    }
    X11WindowCapturer::Capture capture;
    capture.window = filter_.desktopIndependentWindow;
    // A size of 0 or less becomes 1 pixel, and an interval of 0.005 s is raised to 1/60 s, which
    // caps the rate at 60 frames a second.
    capture.width = std::max(configuration_.width, 1);
    capture.height = std::max(configuration_.height, 1);
    capture.interval = std::max(configuration_.minimumFrameInterval, 1.0 / 60);
    // Works on a copy of the outputs: one added after this point gets no frames from this capture.
    capture.onFrame = [outputs = outputs_](std::shared_ptr<const platform::PixelImage> frame) {
        const platform::SampleBuffer buffer{true, std::move(frame)};
        for (const auto& output : outputs) {
            // The output is locked only when the task runs, so one released meanwhile is skipped.
            output.queue->async([target = output.output, buffer] {
                if (auto live = target.lock()) live->didOutputSampleBuffer(buffer, platform::StreamOutputType::screen);
            });
        }
    };
    if (auto error = capturer->begin(identifier_, std::move(capture))) {
        phase_ = Phase::failed;
        return error;
    }
    // Set only after begin succeeded, as endCapturing takes a non-null capturer_ to mean there is
    // a capture to end.
    capturer_ = service->capturer_;
    phase_ = Phase::running;
    return std::nullopt;
}

void X11CaptureStream::endCapturing() {
    if (!capturer_) return;
    capturer_->end(identifier_);
    capturer_.reset();
}

}  // namespace ovra::x11
