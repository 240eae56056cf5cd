#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ScreenCapture.hpp"
#include "Platform/Simulated/DesktopScene.hpp"

namespace ovra::sim {

struct DesktopState;
class SimulatedCaptureStream;

// The screen-capture service of the simulated desktop. A started stream delivers a first frame
// of its window and a new one whenever the window changes (checked at the stream's frame
// interval, at most 60 times a second), each rendered at the configured pixel size and handed
// to its outputs on their queues. Everything else happens on the main run loop. It can be told
// to refuse the permission, to fail the content request, to fail a stream's start and to let
// a stream die mid-way.
class SimulatedScreenCapture final : public platform::ScreenCapture,
                                     public std::enable_shared_from_this<SimulatedScreenCapture> {
public:
    // Draws a window into a picture of the given pixel size.
    using WindowRenderer = std::function<platform::PixelImage(const SceneWindow& window, int width, int height)>;

    explicit SimulatedScreenCapture(std::weak_ptr<DesktopState> state);
    ~SimulatedScreenCapture() override;

    bool preflight() const override;
    bool requestAccess() override;
    void shareableContent(
        const platform::ShareableContentOptions& options,
        std::function<void(const std::optional<platform::ShareableContent>&, const std::optional<std::string>&)>
            completion) override;
    std::shared_ptr<platform::CaptureStream> makeStream(const platform::ContentFilter& filter,
                                                        const platform::StreamConfiguration& configuration) override;

    // Granted by default. A request while refused shows the prompt (counted) and changes
    // nothing, unless `grantsOnRequest` says the user allows it.
    void setAccessGranted(bool granted);
    void setGrantsOnRequest(bool grants);
    std::size_t accessRequestCount() const;
    // The next content requests fail with this message; none lets them succeed.
    void setShareableContentFailure(std::optional<std::string> message);
    // Streams of this window fail to start with this message.
    void setStartFailure(std::uint32_t windowNumber, std::optional<std::string> message);
    void setRefusesOutputs(bool refuses);
    // The running streams of this window stop delivering frames, as when capture breaks.
    void failStreams(std::uint32_t windowNumber);
    // Hands this sample to the outputs of this type of every running stream of the window.
    void deliverSample(std::uint32_t windowNumber, const platform::SampleBuffer& buffer, platform::StreamOutputType type);
    // Without a renderer, frames are the window's colour with a darker title bar.
    void setRenderer(WindowRenderer renderer);

    // The configurations of the streams running now, for tests.
    std::vector<std::pair<std::uint32_t, platform::StreamConfiguration>> runningStreams() const;

private:
    friend class SimulatedCaptureStream;
    std::optional<SceneWindow> snapshot(std::uint32_t windowNumber) const;
    platform::PixelImage render(const SceneWindow& window, int width, int height) const;
    std::optional<std::string> startFailure(std::uint32_t windowNumber) const;
    std::vector<std::shared_ptr<SimulatedCaptureStream>> streamsOf(std::uint32_t windowNumber) const;

    std::weak_ptr<DesktopState> state_;
    bool accessGranted_ = true;
    bool grantsOnRequest_ = false;
    std::size_t accessRequests_ = 0;
    std::optional<std::string> contentFailure_;
    std::map<std::uint32_t, std::string> startFailures_;
    bool refusesOutputs_ = false;
    WindowRenderer renderer_;
    std::vector<std::weak_ptr<SimulatedCaptureStream>> streams_;
};

}  // namespace ovra::sim
