/*
 * Simulates window capture on top of the shared desktop state: access permission, a list of
 * shareable windows, and streams that deliver rendered frames. A stream gets its outputs first;
 * starting it is posted to the run loop, where permission, configured failures and the window are
 * checked before a timer begins to look for changes. Frames travel from snapshot() through
 * render() to the outputs' own queues. Service and streams refer to each other weakly, so the
 * client's reference keeps a stream alive. The mutex covers desktop state only; the fields of
 * service and streams have no lock, so calls on them must not overlap.
 */
#include "Platform/Simulated/SimulatedScreenCapture.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

using platform::SampleBuffer;
using platform::StreamOutputType;

// One stream of one window. Lives as long as its owner holds it; a stopped or failed stream
// delivers nothing more.
class SimulatedCaptureStream final : public platform::CaptureStream,
                                     public std::enable_shared_from_this<SimulatedCaptureStream> {
public:
    // Both links are weak: a stream held by a client keeps neither service nor desktop alive, and
    // each use has to check that they still exist.
    SimulatedCaptureStream(std::weak_ptr<SimulatedScreenCapture> service, std::weak_ptr<DesktopState> state,
                           platform::ContentFilter filter, platform::StreamConfiguration configuration)
        : service_(std::move(service)),
          state_(std::move(state)),
          filter_(filter),
          configuration_(configuration) {}

    ~SimulatedCaptureStream() override {
        // The run loop may hold the repeating timer too, so it is cancelled and not just dropped.
        if (timer_) timer_->cancel();
    }

    bool addStreamOutput(std::weak_ptr<platform::StreamOutput> output, StreamOutputType type,
                         std::shared_ptr<platform::SerialQueue> queue) override {
        auto service = service_.lock();
        // The queue must not be null because deliver() uses it unchecked. Without the service
        // nothing can produce frames, so the output is refused as well.
        if (!service || service->refusesOutputs_ || !queue) return false;
        outputs_.push_back({std::move(output), type, std::move(queue)});
        return true;
    }

    void startCapture(platform::CaptureCompletion completion) override {
        auto state = state_.lock();
        if (!state) return;
        // A stream released before the posted work runs is not started, and its completion is not
        // called.
        std::weak_ptr<SimulatedCaptureStream> weak = weak_from_this();
        state->runLoop.post([weak, completion = std::move(completion)] {
            auto stream = weak.lock();
            if (!stream) return;
            // Empty on success. The completion runs in the same run loop turn as the start, after
            // the first frame was handed to the queues.
            const std::optional<std::string> error = stream->beginCapturing();
            if (completion) completion(error);
        });
    }

    void stopCapture(platform::CaptureCompletion completion) override {
        // Read before halt() changes the phase, because the answer depends on whether there was
        // anything to stop.
        const bool wasRunning = phase_ == Phase::running;
        halt(Phase::stopped);
        auto state = state_.lock();
        // The stream is already halted here; only the report is skipped.
        if (!state || !completion) return;
        state->runLoop.post([completion = std::move(completion), wasRunning] {
            completion(wasRunning ? std::nullopt : std::optional<std::string>("The stream is not running."));
        });
    }

    std::uint32_t window() const { return filter_.desktopIndependentWindow; }
    bool isRunning() const { return phase_ == Phase::running; }
    const platform::StreamConfiguration& configuration() const { return configuration_; }
    void fail() { halt(Phase::failed); }

    // Hands the buffer to the outputs registered for this type, each on its own queue. Outputs are
    // locked only when the queued work runs, so one that has gone by then is skipped and is not
    // kept alive by waiting frames.
    void deliver(const SampleBuffer& buffer, StreamOutputType type) {
        if (phase_ != Phase::running) return;
        for (const auto& output : outputs_) {
            if (output.type != type) continue;
            output.queue->async([target = output.output, buffer, type] {
                if (auto live = target.lock()) live->didOutputSampleBuffer(buffer, type);
            });
        }
    }

private:
    // Idle leads to running, stopped or failed, and running to stopped or failed. The last two are
    // final, so a stream cannot be restarted.
    enum class Phase { idle, running, stopped, failed };

    struct Output {
        std::weak_ptr<platform::StreamOutput> output;
        StreamOutputType type;
        std::shared_ptr<platform::SerialQueue> queue;
    };

    // Returns the error text, or nothing once the stream runs. Permission is checked first, then a
    // configured failure, then the window, so the earliest problem is the one reported.
    std::optional<std::string> beginCapturing() {
        auto service = service_.lock();
        auto state = state_.lock();
        if (!service || !state) return std::string("The capture service is gone.");
        // Also met when stopCapture() was called before the posted start had its turn: the phase
        // is then stopped, and the start must not revive the stream.
        if (phase_ != Phase::idle) return std::string("The stream was already started.");
        if (!service->preflight()) {
            phase_ = Phase::failed;
            return std::string("The user declined screen recording.");
        }
        if (auto failure = service->startFailure(window())) {
            phase_ = Phase::failed;
            return failure;
        }
        // Needed as a separate check because produceFrameIfChanged() passes over a missing window
        // without an error.
        if (!service->snapshot(window())) {
            phase_ = Phase::failed;
            return std::string("The window is not available.");
        }
        // Set before the first frame, since both producing and delivering do nothing in any other
        // phase.
        phase_ = Phase::running;
        produceFrameIfChanged();
        // Caps the rate at 60 checks a second: an interval of 0 becomes about 0.0167 seconds,
        // while 0.5 stays 0.5.
        const double interval = std::max(configuration_.minimumFrameInterval, 1.0 / 60);
        // The stream owns the timer, so a strong reference in the callback could form a cycle that
        // keeps both alive.
        std::weak_ptr<SimulatedCaptureStream> weak = weak_from_this();
        timer_ = state->runLoop.scheduleTimer(interval, true, platform::TimerModes::common, [weak] {
            if (auto stream = weak.lock()) stream->produceFrameIfChanged();
        });
        return std::nullopt;
    }

    // Called once at the start and then on each timer tick; it renders only when the window
    // differs from the last frame sent.
    void produceFrameIfChanged() {
        auto service = service_.lock();
        if (!service || phase_ != Phase::running) return;
        auto window = service->snapshot(filter_.desktopIndependentWindow);
        // A window that went away ends the frames without an error, as the real service does.
        if (!window) return;
        // Only size, title and focus count as a change. A window that is moved without being
        // resized gives no new frame.
        const FrameKey key{window->frame.size, window->title, window->isFocused};
        if (lastFrame_ && *lastFrame_ == key) return;
        lastFrame_ = key;
        // At least one pixel each way, so a configuration of 0 by 0 still gives a 1 by 1 image.
        const int width = std::max(configuration_.width, 1);
        const int height = std::max(configuration_.height, 1);
        auto surface = std::make_shared<const platform::PixelImage>(service->render(*window, width, height));
        deliver(SampleBuffer{true, std::move(surface)}, StreamOutputType::screen);
    }

    void halt(Phase phase) {
        // A final phase is kept: fail() on a stopped stream leaves it stopped. An idle stream does
        // change, which blocks a start still waiting on the run loop.
        if (phase_ == Phase::running || phase_ == Phase::idle) phase_ = phase;
        if (timer_) timer_->cancel();
        timer_.reset();
    }

    struct FrameKey {
        Size size;
        std::optional<std::string> title;
        bool isFocused = false;
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };

    std::weak_ptr<SimulatedScreenCapture> service_;
    std::weak_ptr<DesktopState> state_;
    platform::ContentFilter filter_;
    platform::StreamConfiguration configuration_;
    std::vector<Output> outputs_;
    Phase phase_ = Phase::idle;
    std::shared_ptr<platform::Cancellable> timer_;
    // Empty until the first frame, so that one is sent without a comparison.
    std::optional<FrameKey> lastFrame_;
};

SimulatedScreenCapture::SimulatedScreenCapture(std::weak_ptr<DesktopState> state) : state_(std::move(state)) {}

SimulatedScreenCapture::~SimulatedScreenCapture() = default;

bool SimulatedScreenCapture::preflight() const { return accessGranted_; }

bool SimulatedScreenCapture::requestAccess() {
    if (accessGranted_) return true;
    // Counts only requests made while access is missing; with access granted the call returns
    // before this.
    ++accessRequests_;
    if (grantsOnRequest_) accessGranted_ = true;
    return accessGranted_;
}

// The answer is worked out during the call but delivered by a posted task, so the completion does
// not run inside this call, and it reports the windows as they were when asked.
void SimulatedScreenCapture::shareableContent(
    const platform::ShareableContentOptions& options,
    std::function<void(const std::optional<platform::ShareableContent>&, const std::optional<std::string>&)>
        completion) {
    auto state = state_.lock();
    if (!state || !completion) return;
    std::optional<platform::ShareableContent> content;
    std::optional<std::string> error = contentFailure_;
    // Missing permission replaces a configured failure, so this message wins when both apply.
    if (!accessGranted_) error = "The user declined screen recording.";
    if (!error) {
        content.emplace();
        // Held only while the list is built; the block ends before the completion is posted.
        std::lock_guard lock(state->mutex);
        // Windows are listed in the desktop's stacking order.
        for (std::uint32_t number : state->zOrder) {
            const WindowRecord* window = state->findWindow(number);
            if (!window) continue;
            const bool onScreen = state->isOnScreen(*window);
            if (options.onScreenWindowsOnly && !onScreen) continue;
            content->windows.push_back(
                {window->number, window->processIdentifier, window->spec.title, window->frame, onScreen});
        }
    }
    // Exactly one of the two is set: the content without an error, or the error without content.
    // An empty window list still counts as content.
    state->runLoop.post([completion = std::move(completion), content = std::move(content), error = std::move(error)] {
        completion(content, error);
    });
}

std::shared_ptr<platform::CaptureStream> SimulatedScreenCapture::makeStream(
    const platform::ContentFilter& filter, const platform::StreamConfiguration& configuration) {
    // The service must itself be owned by a shared_ptr. Otherwise the weak link is empty, and the
    // stream refuses outputs and cannot start.
    auto stream = std::make_shared<SimulatedCaptureStream>(weak_from_this(), state_, filter, configuration);
    // Entries of released streams are cleared whenever a new one is made, which keeps the list
    // from growing without end.
    std::erase_if(streams_, [](const auto& weak) { return weak.expired(); });
    streams_.push_back(stream);
    return stream;
}

void SimulatedScreenCapture::setAccessGranted(bool granted) { accessGranted_ = granted; }
void SimulatedScreenCapture::setGrantsOnRequest(bool grants) { grantsOnRequest_ = grants; }
std::size_t SimulatedScreenCapture::accessRequestCount() const { return accessRequests_; }

void SimulatedScreenCapture::setShareableContentFailure(std::optional<std::string> message) {
    contentFailure_ = std::move(message);
}

void SimulatedScreenCapture::setStartFailure(std::uint32_t windowNumber, std::optional<std::string> message) {
    if (message) {
        startFailures_[windowNumber] = std::move(*message);
    } else {
        startFailures_.erase(windowNumber);
    }
}

void SimulatedScreenCapture::setRefusesOutputs(bool refuses) { refusesOutputs_ = refuses; }

void SimulatedScreenCapture::failStreams(std::uint32_t windowNumber) {
    // streamsOf() returns owning pointers in a separate list, so the streams stay alive through
    // the loop.
    for (const auto& stream : streamsOf(windowNumber)) stream->fail();
}

void SimulatedScreenCapture::deliverSample(std::uint32_t windowNumber, const SampleBuffer& buffer, StreamOutputType type) {
    // Bypasses rendering and the change check, but streams that are not running still ignore it.
    for (const auto& stream : streamsOf(windowNumber)) stream->deliver(buffer, type);
}

void SimulatedScreenCapture::setRenderer(WindowRenderer renderer) { renderer_ = std::move(renderer); }

std::vector<std::pair<std::uint32_t, platform::StreamConfiguration>> SimulatedScreenCapture::runningStreams() const {
    std::vector<std::pair<std::uint32_t, platform::StreamConfiguration>> result;
    for (const auto& weak : streams_) {
        if (auto stream = weak.lock(); stream && stream->isRunning()) {
            result.emplace_back(stream->window(), stream->configuration());
        }
    }
    return result;
}

// Takes a copy under the lock, so rendering can work on it without holding up the desktop. Nothing
// is returned once the window or the desktop is gone.
std::optional<SceneWindow> SimulatedScreenCapture::snapshot(std::uint32_t windowNumber) const {
    auto state = state_.lock();
    if (!state) return std::nullopt;
    std::lock_guard lock(state->mutex);
    const WindowRecord* window = state->findWindow(windowNumber);
    if (!window) return std::nullopt;
    return state->sceneWindow(*window);
}

platform::PixelImage SimulatedScreenCapture::render(const SceneWindow& window, int width, int height) const {
    // A custom renderer replaces the default picture entirely.
    if (renderer_) return renderer_(window, width, height);
    platform::PixelImage image(width, height, window.color);
    // Halves red, green and blue in one shift; the mask drops the bit that each channel would pass
    // to its neighbour, and alpha is set to opaque. 0xFF4080C0 becomes 0xFF204060.
    const std::uint32_t titleBar = 0xFF000000u | ((window.color >> 1) & 0x007F7F7Fu);
    // Eight percent of the height, at least one row and no more than the image has: 100 rows give
    // 8, and 5 rows give 0.4, rounded to 0 and raised to 1.
    const int barHeight = std::min(height, std::max(1, static_cast<int>(std::lround(height * 0.08))));
    for (int y = 0; y < barHeight; ++y) {
        // Pixels are stored row by row, so row y begins at y times the width.
        std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, titleBar);
    }
    return image;
}

// No entry means that the start is not made to fail.
std::optional<std::string> SimulatedScreenCapture::startFailure(std::uint32_t windowNumber) const {
    auto found = startFailures_.find(windowNumber);
    if (found == startFailures_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::shared_ptr<SimulatedCaptureStream>> SimulatedScreenCapture::streamsOf(
    std::uint32_t windowNumber) const {
    std::vector<std::shared_ptr<SimulatedCaptureStream>> result;
    for (const auto& weak : streams_) {
        // Includes streams in any phase; callers rely on the stream to ignore what does not apply
        // to it.
        if (auto stream = weak.lock(); stream && stream->window() == windowNumber) result.push_back(stream);
    }
    return result;
}

}  // namespace ovra::sim
