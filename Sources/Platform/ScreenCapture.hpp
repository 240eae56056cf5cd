#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/PixelImage.hpp"
#include "Platform/ScreenCaptureAccess.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra::platform {

// The screen-capture service: which windows can be captured, and streams of the frames of
// one window. Capturing needs the user's screen-recording permission.

struct ShareableWindow {
    std::uint32_t windowID = 0;
    std::int32_t owningProcessIdentifier = 0;
    std::optional<std::string> title;
    // Global top-left coordinates.
    Rect frame;
    bool isOnScreen = false;
};

struct ShareableContent {
    std::vector<ShareableWindow> windows;
};

struct ShareableContentOptions {
    bool excludesDesktopWindows = true;
    // Only windows shown now; false also lists those of other Spaces and hidden ones.
    bool onScreenWindowsOnly = true;
};

enum class StreamOutputType { screen, audio, microphone };

struct StreamConfiguration {
    // Pixels of each frame.
    int width = 0;
    int height = 0;
    bool scalesToFit = false;
    bool showsCursor = true;
    int queueDepth = 8;
    // Seconds; 0 lets frames come as fast as the content changes.
    double minimumFrameInterval = 0;
    // A four-character code such as 'BGRA'.
    std::uint32_t pixelFormat = 0;
    bool ignoresShadowsSingleWindow = false;
    bool ignoresGlobalClipSingleWindow = false;
};

inline constexpr std::uint32_t pixelFormatBGRA = 0x42475241;

// What one stream captures: a single window, wherever it is (any Space, hidden or not).
struct ContentFilter {
    std::uint32_t desktopIndependentWindow = 0;
};

// One delivered sample: an image buffer that may be backed by a surface (a frame).
struct SampleBuffer {
    bool hasImageBuffer = false;
    std::shared_ptr<const PixelImage> surface;
};

class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    // Called on the queue the output was added with.
    virtual void didOutputSampleBuffer(const SampleBuffer& buffer, StreamOutputType type) = 0;
};

// Completion handlers receive the error's localized description, none on success.
using CaptureCompletion = std::function<void(const std::optional<std::string>& error)>;

class CaptureStream {
public:
    virtual ~CaptureStream() = default;
    // The stream holds the output weakly. False when the output cannot be added.
    virtual bool addStreamOutput(std::weak_ptr<StreamOutput> output, StreamOutputType type,
                                 std::shared_ptr<SerialQueue> sampleHandlerQueue) = 0;
    virtual void startCapture(CaptureCompletion completion) = 0;
    virtual void stopCapture(CaptureCompletion completion) = 0;
};

// Main thread only; completions arrive on the main run loop. Its permission is the Screen
// Recording permission the setup checks read.
class ScreenCapture : public ScreenCaptureAccess {
public:
    // Asks the user for the permission (the system's prompt); answers the current access.
    virtual bool requestAccess() = 0;
    // The windows that can be captured now; an error instead when the service cannot answer.
    virtual void shareableContent(
        const ShareableContentOptions& options,
        std::function<void(const std::optional<ShareableContent>& content, const std::optional<std::string>& error)>
            completion) = 0;
    virtual std::shared_ptr<CaptureStream> makeStream(const ContentFilter& filter,
                                                      const StreamConfiguration& configuration) = 0;
};

}  // namespace ovra::platform
