/*
 * Answers what can be captured from the window list, and makes streams that share one lazily
 * opened capturer. A stream gets a weak reference to this service, the run loop and a number of
 * its own; `openCapturer` gives the shared capturer or the reason there is none.
 */
#include "Platform/X11/X11ScreenCapture.hpp"

#include "Platform/X11/X11CaptureStream.hpp"

namespace ovra::x11 {

X11ScreenCapture::X11ScreenCapture(std::string displayName, platform::RunLoop& mainRunLoop,
                                   std::shared_ptr<const platform::WindowList> windowList)
    : displayName_(std::move(displayName)), mainRunLoop_(mainRunLoop), windowList_(std::move(windowList)) {}

X11ScreenCapture::~X11ScreenCapture() = default;

void X11ScreenCapture::shareableContent(
    const platform::ShareableContentOptions& options,
    std::function<void(const std::optional<platform::ShareableContent>&, const std::optional<std::string>&)>
        completion) {
    if (!completion) return;
    std::uint32_t listOptions = platform::WindowListOption::all;
    if (options.onScreenWindowsOnly) listOptions |= platform::WindowListOption::onScreenOnly;
    if (options.excludesDesktopWindows) listOptions |= platform::WindowListOption::excludeDesktopElements;
    std::optional<platform::ShareableContent> content;
    std::optional<std::string> error;
    // Either `content` or `error` is set, not both. A missing window list counts as one that
    // cannot be read, while an empty list is a success without windows.
    if (auto entries = windowList_ ? windowList_->copyWindowInfo(listOptions) : std::nullopt) {
        content.emplace();
        for (const auto& entry : *entries) {
            // The number is what identifies the window to a capture, so an entry without one is
            // left out.
            if (!entry.number) continue;
            content->windows.push_back({static_cast<std::uint32_t>(*entry.number),
                                        static_cast<std::int32_t>(entry.ownerProcessIdentifier.value_or(0)),
                                        entry.name, entry.bounds.value_or(Rect()), entry.isOnScreen.value_or(false)});
        }
    } else {
        error = "The X server's window list cannot be read.";
    }
    // Posted on failure too, so the completion goes the same way in both cases.
    mainRunLoop_.post([completion = std::move(completion), content = std::move(content), error = std::move(error)] {
        completion(content, error);
    });
}

std::shared_ptr<platform::CaptureStream> X11ScreenCapture::makeStream(
    const platform::ContentFilter& filter, const platform::StreamConfiguration& configuration) {
    return std::make_shared<X11CaptureStream>(weak_from_this(), mainRunLoop_, nextStream_++, filter, configuration);
}

X11WindowCapturer* X11ScreenCapture::openCapturer(std::string* error) {
    // A failure is remembered: later calls give the same reason without connecting again.
    if (!capturer_ && !openFailure_) {
        std::string why;
        capturer_ = X11WindowCapturer::open(displayName_, &why);
        if (!capturer_) openFailure_ = why;
    }
    if (!capturer_ && error) *error = *openFailure_;
    return capturer_.get();
}

}  // namespace ovra::x11
