#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/AXError.hpp"
#include "Platform/AXUIElement.hpp"
#include "Platform/AXValue.hpp"
#include "Platform/AccessibilityObserver.hpp"

namespace ovra::platform {

// The answers of the element calls (see AXUIElement, through which they are usually made).
struct AXAttributeReply {
    AXError error = AXError::success;
    // Present exactly when `error` is success.
    std::optional<AXValue> value;
};

struct AXMultipleAttributeReply {
    AXError error = AXError::success;
    // One value per attribute asked for, as the application answered; a misbehaving
    // application may answer more or fewer.
    std::vector<AXValue> values;
};

struct AXSettableReply {
    AXError error = AXError::success;
    bool isSettable = false;
};

struct AXElementReply {
    AXError error = AXError::success;
    std::optional<AXUIElement> element;
};

struct AXObserverCreation {
    AXError error = AXError::success;
    // Present exactly when `error` is success.
    std::unique_ptr<AccessibilityObserver> observer;
};

// Names the calling code uses, spelled as the accessibility interface spells them.
namespace AXAttribute {
inline constexpr const char* position = "AXPosition";
inline constexpr const char* size = "AXSize";
inline constexpr const char* title = "AXTitle";
inline constexpr const char* role = "AXRole";
inline constexpr const char* subrole = "AXSubrole";
inline constexpr const char* minimized = "AXMinimized";
inline constexpr const char* fullScreen = "AXFullScreen";
inline constexpr const char* focusedWindow = "AXFocusedWindow";
inline constexpr const char* windows = "AXWindows";
inline constexpr const char* children = "AXChildren";
inline constexpr const char* zoomButton = "AXZoomButton";
inline constexpr const char* minimizeButton = "AXMinimizeButton";
inline constexpr const char* enabled = "AXEnabled";
inline constexpr const char* main = "AXMain";
inline constexpr const char* frontmost = "AXFrontmost";
}  // namespace AXAttribute

namespace AXAction {
inline constexpr const char* raise = "AXRaise";
}

namespace AXNotification {
inline constexpr const char* windowCreated = "AXWindowCreated";
inline constexpr const char* focusedWindowChanged = "AXFocusedWindowChanged";
inline constexpr const char* mainWindowChanged = "AXMainWindowChanged";
inline constexpr const char* windowMoved = "AXWindowMoved";
inline constexpr const char* windowResized = "AXWindowResized";
inline constexpr const char* windowMiniaturized = "AXWindowMiniaturized";
inline constexpr const char* windowDeminiaturized = "AXWindowDeminiaturized";
inline constexpr const char* applicationHidden = "AXApplicationHidden";
inline constexpr const char* applicationShown = "AXApplicationShown";
inline constexpr const char* elementDestroyed = "AXUIElementDestroyed";
}  // namespace AXNotification

// The accessibility interface of the system: the way into other applications' user
// interfaces. Callable from any thread; the element calls block until the application answers
// or the messaging timeout passes, and then fail with cannotComplete.
class Accessibility : public std::enable_shared_from_this<Accessibility> {
public:
    static constexpr double defaultMessagingTimeout = 0.5;

    virtual ~Accessibility() = default;

    // The element of a running application. Never fails; calls on it fail with
    // invalidElement when no application has that process identifier.
    virtual AXUIElement applicationElement(std::int32_t processIdentifier) = 0;
    // The element that answers for the whole screen (the element at a point).
    virtual AXUIElement systemWideElement() = 0;

    // Whether this process may use the interface. With `prompt`, the system also asks the
    // user to grant it (the answer is still the state of now).
    virtual bool isProcessTrusted(bool prompt) = 0;

    // How long a call waits for an application before it gives up with cannotComplete.
    virtual double messagingTimeout() const = 0;
    virtual void setMessagingTimeout(double seconds) = 0;

    // An observer of one process's notifications, delivering on the main run loop once it is
    // scheduled there. Fails when the platform cannot make one: illegalArgument for a process
    // that is gone, apiDisabled while this process is not trusted, failure for a system fault.
    virtual AXObserverCreation createObserver(std::int32_t processIdentifier, AXObserverCallback callback) = 0;

    // The element calls; AXUIElement forwards to these.
    virtual AXAttributeReply copyAttributeValue(const AXUIElement& element, const std::string& attribute) = 0;
    virtual AXMultipleAttributeReply copyMultipleAttributeValues(const AXUIElement& element,
                                                                 const std::vector<std::string>& attributes,
                                                                 AXCopyOptions options) = 0;
    virtual AXError setAttributeValue(const AXUIElement& element, const std::string& attribute,
                                      const AXValue& value) = 0;
    virtual AXSettableReply isAttributeSettable(const AXUIElement& element, const std::string& attribute) = 0;
    virtual AXError performAction(const AXUIElement& element, const std::string& action) = 0;
    virtual AXElementReply copyElementAtPosition(const AXUIElement& element, Point point) = 0;
};

}  // namespace ovra::platform
