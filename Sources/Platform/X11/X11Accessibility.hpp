#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <optional>

#include "Platform/Accessibility.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"
#include "Platform/X11/X11WindowManagerRequests.hpp"

namespace ovra::x11 {

// The accessibility interface on X11: an application is a group of client windows (see
// X11ApplicationIdentity), a window element one client window. Reads answer from the client
// registry, so they never wait for a client; writes are requests to the window manager,
// sent and not awaited. Only until the registry's first read is in does a call wait, at
// most the messaging timeout, and then fail with cannotComplete. Callable from any thread.
class X11Accessibility final : public platform::Accessibility {
public:
    static constexpr std::uint64_t applicationIdentifier = 1;
    static constexpr std::uint64_t systemWideIdentifier = 2;
    // Window elements carry the window id above this bit, clear of the two above.
    static constexpr std::uint64_t windowIdentifierBit = std::uint64_t{1} << 32;
    // What the engine knows as subroles: it tiles standard windows and floats dialogs and
    // floating windows; the rest it leaves alone.
    static constexpr const char* standardSubrole = "AXStandardWindow";
    static constexpr const char* dialogSubrole = "AXDialog";
    static constexpr const char* floatingSubrole = "AXFloatingWindow";
    static constexpr const char* unknownSubrole = "AXUnknown";

    explicit X11Accessibility(std::shared_ptr<X11ClientRegistry> registry);

    static std::optional<xcb_window_t> windowOf(const platform::AXUIElement& element);
    static const char* subrole(const X11Client& client);
    platform::AXUIElement windowElement(const X11Client& client);

    platform::AXUIElement applicationElement(std::int32_t processIdentifier) override;
    platform::AXUIElement systemWideElement() override;
    bool isProcessTrusted(bool prompt) override;
    double messagingTimeout() const override;
    void setMessagingTimeout(double seconds) override;
    platform::AXObserverCreation createObserver(std::int32_t processIdentifier,
                                                platform::AXObserverCallback callback) override;

    platform::AXAttributeReply copyAttributeValue(const platform::AXUIElement& element,
                                                  const std::string& attribute) override;
    platform::AXMultipleAttributeReply copyMultipleAttributeValues(const platform::AXUIElement& element,
                                                                   const std::vector<std::string>& attributes,
                                                                   platform::AXCopyOptions options) override;
    platform::AXError setAttributeValue(const platform::AXUIElement& element, const std::string& attribute,
                                        const platform::AXValue& value) override;
    platform::AXSettableReply isAttributeSettable(const platform::AXUIElement& element,
                                                  const std::string& attribute) override;
    platform::AXError performAction(const platform::AXUIElement& element, const std::string& action) override;
    platform::AXElementReply copyElementAtPosition(const platform::AXUIElement& element, Point point) override;

private:
    // None when the call may go on; else why not (registry not loaded in time, server gone).
    std::optional<platform::AXError> admit() const;
    // The client of a window element, if it still is one of that application's.
    std::optional<X11Client> clientOf(const platform::AXUIElement& element) const;
    bool isApplication(std::int32_t processIdentifier) const;
    std::optional<X11Client> focusedClient(std::int32_t processIdentifier) const;

    platform::AXAttributeReply applicationAttribute(std::int32_t processIdentifier, const std::string& attribute);
    platform::AXAttributeReply windowAttribute(const X11Client& client, const std::string& attribute);
    platform::AXError setApplicationAttribute(std::int32_t processIdentifier, const std::string& attribute,
                                              const platform::AXValue& value);
    platform::AXError setWindowAttribute(const X11Client& client, const std::string& attribute,
                                         const platform::AXValue& value);
    platform::AXAttributeReply readAttribute(const platform::AXUIElement& element, const std::string& attribute);
    void activate(const X11Client& client);
    // Frontmost: the application's window asked for last, when that was just now; else its
    // focused window, unless the application is in front already.
    void bringToFront(std::int32_t processIdentifier);

    std::shared_ptr<X11ClientRegistry> registry_;
    std::atomic<double> messagingTimeout_ = defaultMessagingTimeout;

    // How long an activation we asked for outweighs what the registry last read.
    static constexpr double activationSettlingSeconds = 1.0;
    struct Activation {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex activationsMutex_;
    std::map<std::int32_t, Activation> recentActivations_;
};

}  // namespace ovra::x11
