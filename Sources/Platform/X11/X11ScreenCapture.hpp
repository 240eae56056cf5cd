#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/WindowList.hpp"
#include "Platform/X11/X11WindowCapturer.hpp"

namespace ovra::x11 {

// The capture service of the X11 desktop: the window list's windows can be captured, and a
// stream of one window hands its frames (read by an X11WindowCapturer on a connection of its
// own) to its outputs' queues. No permission is needed. The capturer is opened with the first
// stream that starts; when it cannot be (no Composite), every start fails with the reason.
// Main thread only; completions arrive on the main run loop.
class X11ScreenCapture final : public platform::ScreenCapture,
                               public std::enable_shared_from_this<X11ScreenCapture> {
public:
    X11ScreenCapture(std::string displayName, platform::RunLoop& mainRunLoop,
                     std::shared_ptr<const platform::WindowList> windowList);
    ~X11ScreenCapture() override;

    bool preflight() const override { return true; }
    bool requestAccess() override { return true; }
    void shareableContent(
        const platform::ShareableContentOptions& options,
        std::function<void(const std::optional<platform::ShareableContent>&, const std::optional<std::string>&)>
            completion) override;
    std::shared_ptr<platform::CaptureStream> makeStream(const platform::ContentFilter& filter,
                                                        const platform::StreamConfiguration& configuration) override;

    // The capturer once a stream started, for tests.
    const X11WindowCapturer* capturer() const { return capturer_.get(); }

private:
    friend class X11CaptureStream;
    // The capturer, opened on first use; none with the reason when it cannot be.
    X11WindowCapturer* openCapturer(std::string* error);

    std::string displayName_;
    platform::RunLoop& mainRunLoop_;
    std::shared_ptr<const platform::WindowList> windowList_;
    std::shared_ptr<X11WindowCapturer> capturer_;
    std::optional<std::string> openFailure_;
    std::uint64_t nextStream_ = 1;
};

}  // namespace ovra::x11
