/*
 * Presents X11 windows and their applications as accessibility elements: it reads their attributes
 * from the registry and turns changes into requests to the window manager. An element carries only
 * a process identifier and a number telling window, application or system-wide apart, so each call
 * looks the window or application up again. Public calls that read or change elements pass admit
 * first, and the private helpers rely on that. Coordinates are converted between the caller's
 * global space and the root window on the way in and out. A short memory of activations links
 * setting the focused window with bringing its application to the front.
 */
#include "Platform/X11/X11Accessibility.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/X11/X11AccessibilityObserver.hpp"

namespace ovra::x11 {

using platform::AXError;
using platform::AXValue;
namespace A = platform::AXAttribute;

namespace {

// Successful replies carry a value and failed ones none; copyMultipleAttributeValues relies on
// this when it unwraps the value after checking for success.
platform::AXAttributeReply answer(AXValue value) { return {AXError::success, std::move(value)}; }
platform::AXAttributeReply failure(AXError error) { return {error, std::nullopt}; }

// Root coordinates become global ones by subtracting the origin, and the setters add it again.
// With an origin of (1920, 0), a frame at root x 2000 is reported at x 80.
Point globalOrigin(const X11Client& client, Point origin) {
    const Rect frame = client.frameRect();
    return {frame.origin.x - origin.x, frame.origin.y - origin.y};
}

// Used to refuse NaN and infinite coordinates before they enter any conversion or request.
bool isFinite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

}  // namespace

X11Accessibility::X11Accessibility(std::shared_ptr<X11ClientRegistry> registry) : registry_(std::move(registry)) {}

// Only window elements have the marker bit; their low 32 bits are the X window. A result does not
// mean that the window still exists, which clientOf checks.
std::optional<xcb_window_t> X11Accessibility::windowOf(const platform::AXUIElement& element) {
    if (!(element.identifier() & windowIdentifierBit)) return std::nullopt;
    return static_cast<xcb_window_t>(element.identifier() & 0xFFFFFFFFu);
}

// The type alone does not decide: a normal window that is transient for another one counts as a
// dialog. Types without a case of their own are reported as unknown.
const char* X11Accessibility::subrole(const X11Client& client) {
    switch (client.type) {
        case X11WindowType::normal:
            // A window that stands for another (WM_TRANSIENT_FOR) is a dialog of it.
            return client.transientFor != XCB_WINDOW_NONE ? dialogSubrole : standardSubrole;
        case X11WindowType::dialog:
            return dialogSubrole;
        case X11WindowType::utility:
        case X11WindowType::toolbar:
            return floatingSubrole;
        default:
            return unknownSubrole;
    }
}

// The element refers back weakly, so it does not keep this object alive, and this object must
// itself be held by a shared pointer for the reference to work. The process identifier is stored
// as it is now and compared later by clientOf.
platform::AXUIElement X11Accessibility::windowElement(const X11Client& client) {
    return platform::AXUIElement(weak_from_this(), client.processIdentifier, windowIdentifierBit | client.window);
}

// All applications share one identifier; the process identifier is what tells them apart. Nothing
// checks here that the process has windows.
platform::AXUIElement X11Accessibility::applicationElement(std::int32_t processIdentifier) {
    return platform::AXUIElement(weak_from_this(), processIdentifier, applicationIdentifier);
}

platform::AXUIElement X11Accessibility::systemWideElement() {
    return platform::AXUIElement(weak_from_this(), 0, systemWideIdentifier);
}

// X lets every client of the display arrange the others' windows: nothing to grant.
bool X11Accessibility::isProcessTrusted(bool) { return true; }

double X11Accessibility::messagingTimeout() const { return messagingTimeout_.load(); }

// Zero restores the default. A negative, infinite or NaN value is ignored and the earlier timeout
// stays. The value is atomic, so it can be read while another thread sets it.
void X11Accessibility::setMessagingTimeout(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return;
    messagingTimeout_.store(seconds == 0 ? defaultMessagingTimeout : seconds);
}

// An observer can be made only for a process that the registry currently lists as an application.
// The pointer cast gives the observer shared access to this very object, which needs it to be
// owned by a shared pointer.
platform::AXObserverCreation X11Accessibility::createObserver(std::int32_t processIdentifier,
                                                              platform::AXObserverCallback callback) {
    if (auto refused = admit()) return {*refused, nullptr};
    if (!isApplication(processIdentifier)) return {AXError::illegalArgument, nullptr};
    return {AXError::success, std::make_unique<X11AccessibilityObserver>(
                                  registry_, std::static_pointer_cast<X11Accessibility>(shared_from_this()),
                                  processIdentifier, std::move(callback))};
}

// The common gate of the public calls; none means go ahead. It can block for up to the messaging
// timeout while the registry loads. A broken connection is tested first, so that no time is spent
// waiting on it.
std::optional<AXError> X11Accessibility::admit() const {
    if (registry_->connection().hasError()) return AXError::cannotComplete;
    if (!registry_->waitUntilLoaded(messagingTimeout())) return AXError::cannotComplete;
    return std::nullopt;
}

// None covers three cases: the element is not a window, the window is gone, or it now belongs to
// another process.
std::optional<X11Client> X11Accessibility::clientOf(const platform::AXUIElement& element) const {
    const auto window = windowOf(element);
    if (!window) return std::nullopt;
    auto client = registry_->client(*window);
    // A client that changed its pid is another application's window now.
    if (!client || client->processIdentifier != element.processIdentifier()) return std::nullopt;
    return client;
}

bool X11Accessibility::isApplication(std::int32_t processIdentifier) const {
    const auto applications = registry_->applications();
    return std::any_of(applications.begin(), applications.end(),
                       [&](const auto& application) { return application.processIdentifier == processIdentifier; });
}

// Prefers the active window if it belongs to the process, otherwise searches the stacking order
// from its end, the top. With windows 5, 7 and 9 of one inactive process and 9 minimised, the
// result is 7. None means that all its windows are minimised or it has none.
std::optional<X11Client> X11Accessibility::focusedClient(std::int32_t processIdentifier) const {
    const auto root = registry_->rootState();
    if (auto active = registry_->client(root.activeWindow); active && active->processIdentifier == processIdentifier) {
        return active;
    }
    // Not frontmost: the window it would focus, its topmost one that is not minimised.
    for (auto window = root.stacking.rbegin(); window != root.stacking.rend(); ++window) {
        auto client = registry_->client(*window);
        if (client && client->processIdentifier == processIdentifier && !client->isHidden) return client;
    }
    return std::nullopt;
}

platform::AXAttributeReply X11Accessibility::copyAttributeValue(const platform::AXUIElement& element,
                                                                const std::string& attribute) {
    if (auto refused = admit()) return failure(*refused);
    return readAttribute(element, attribute);
}

// Does not call admit, so callers must have done so. This lets copyMultipleAttributeValues pass
// the gate once for a whole list.
platform::AXAttributeReply X11Accessibility::readAttribute(const platform::AXUIElement& element,
                                                           const std::string& attribute) {
    // The system-wide element has only a role; it must also have process identifier 0, as
    // systemWideElement creates it.
    if (element.identifier() == systemWideIdentifier && element.processIdentifier() == 0) {
        if (attribute == A::role) return answer(AXValue::text("AXSystemWide"));
        return failure(AXError::attributeUnsupported);
    }
    if (element.identifier() == applicationIdentifier) {
        return applicationAttribute(element.processIdentifier(), attribute);
    }
    auto client = clientOf(element);
    if (!client) return failure(AXError::invalidElement);
    return windowAttribute(*client, attribute);
}

platform::AXAttributeReply X11Accessibility::applicationAttribute(std::int32_t processIdentifier,
                                                                  const std::string& attribute) {
    if (!isApplication(processIdentifier)) return failure(AXError::invalidElement);
    if (attribute == A::role) return answer(AXValue::text("AXApplication"));
    if (attribute == A::title) {
        for (const auto& application : registry_->applications()) {
            if (application.processIdentifier == processIdentifier) return answer(AXValue::text(application.className));
        }
        // Reached when the application vanished between the check above and this second reading of
        // the registry.
        return failure(AXError::noValue);
    }
    // Windows and children are the same list here, minimised windows included. An application
    // without windows gets an empty list, not an error.
    if (attribute == A::windows || attribute == A::children) {
        AXValue::List windows;
        for (const auto& client : registry_->clients()) {
            if (client.processIdentifier == processIdentifier) windows.push_back(AXValue::element(windowElement(client)));
        }
        return answer(AXValue::list(std::move(windows)));
    }
    if (attribute == A::focusedWindow) {
        auto client = focusedClient(processIdentifier);
        if (!client) return failure(AXError::noValue);
        return answer(AXValue::element(windowElement(*client)));
    }
    if (attribute == A::frontmost) {
        auto active = registry_->client(registry_->rootState().activeWindow);
        return answer(AXValue::boolean(active && active->processIdentifier == processIdentifier));
    }
    // X has no hiding of whole applications.
    if (attribute == "AXHidden") return answer(AXValue::boolean(false));
    return failure(AXError::attributeUnsupported);
}

// Works on the caller's copy of the client, so the values taken from it fit together. Only the
// origin and the active window are read from the registry at this moment.
platform::AXAttributeReply X11Accessibility::windowAttribute(const X11Client& client, const std::string& attribute) {
    if (attribute == A::role) return answer(AXValue::text("AXWindow"));
    if (attribute == A::subrole) return answer(AXValue::text(subrole(client)));
    if (attribute == A::title) {
        if (!client.title) return failure(AXError::noValue);
        return answer(AXValue::text(*client.title));
    }
    // Position and size describe the outer frame, decorations included. setWindowAttribute takes
    // its values in the same terms, so a value read here can be written back.
    if (attribute == A::position) return answer(AXValue::point(globalOrigin(client, registry_->globalOrigin())));
    if (attribute == A::size) return answer(AXValue::size(client.frameRect().size));
    if (attribute == A::minimized) return answer(AXValue::boolean(client.isHidden));
    if (attribute == A::fullScreen) return answer(AXValue::boolean(client.isFullScreen));
    if (attribute == A::main) return answer(AXValue::boolean(registry_->rootState().activeWindow == client.window));
    // The protocol has no buttons a program could press: the window has none.
    if (attribute == A::minimizeButton || attribute == A::zoomButton) return failure(AXError::noValue);
    if (attribute == A::children) return answer(AXValue::list({}));
    return failure(AXError::attributeUnsupported);
}

// Unless an error stops the call, the values line up with the requested attributes by index. For
// title and size of an untitled window the reply is an error value followed by the size; with
// stopOnError it is noValue and an empty list.
platform::AXMultipleAttributeReply X11Accessibility::copyMultipleAttributeValues(
    const platform::AXUIElement& element, const std::vector<std::string>& attributes,
    platform::AXCopyOptions options) {
    if (auto refused = admit()) return {*refused, {}};
    // Checked once up front so that a vanished element fails the call as a whole instead of giving
    // one error per attribute. The system-wide element cannot be gone.
    const bool isGone = element.identifier() & windowIdentifierBit ? !clientOf(element)
                        : element.identifier() == applicationIdentifier && !isApplication(element.processIdentifier());
    if (isGone) return {AXError::invalidElement, {}};
    platform::AXMultipleAttributeReply reply;
    for (const auto& attribute : attributes) {
        auto single = readAttribute(element, attribute);
        if (single.error == AXError::success) {
            reply.values.push_back(std::move(*single.value));
            continue;
        }
        // Values gathered so far are dropped, so the caller does not receive a partial list.
        if (options == platform::AXCopyOptions::stopOnError) return {single.error, {}};
        reply.values.push_back(AXValue::error(single.error));
    }
    return reply;
}

// Success means the value was acceptable and the request was made. The window manager acts on it
// later, so reading the attribute straight afterwards may still give the old value.
platform::AXError X11Accessibility::setAttributeValue(const platform::AXUIElement& element,
                                                      const std::string& attribute, const AXValue& value) {
    if (auto refused = admit()) return *refused;
    if (element.identifier() == applicationIdentifier) {
        return setApplicationAttribute(element.processIdentifier(), attribute, value);
    }
    auto client = clientOf(element);
    // A window element without a client is a window that has gone; an element that is no window
    // has nothing to set.
    if (!client) return windowOf(element) ? AXError::invalidElement : AXError::attributeUnsupported;
    return setWindowAttribute(*client, attribute, value);
}

platform::AXError X11Accessibility::setApplicationAttribute(std::int32_t processIdentifier,
                                                            const std::string& attribute, const AXValue& value) {
    if (!isApplication(processIdentifier)) return AXError::invalidElement;
    const X11WindowManagerRequests requests(registry_->connection(), registry_->atoms());
    if (attribute == A::focusedWindow) {
        auto element = value.asElement();
        // The value must be a living window of this same application. Another application's window
        // is refused before anything is activated.
        auto client = element ? clientOf(*element) : std::nullopt;
        if (!client || client->processIdentifier != processIdentifier) return AXError::illegalArgument;
        activate(*client);
        return AXError::success;
    }
    if (attribute == A::frontmost) {
        auto frontmost = value.asBoolean();
        if (!frontmost) return AXError::illegalArgument;
        // False is accepted without effect, since there is no particular application to put in
        // front instead.
        if (*frontmost) bringToFront(processIdentifier);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// Each branch checks the kind of value before it sends a request, so a refused value leaves the
// window untouched.
platform::AXError X11Accessibility::setWindowAttribute(const X11Client& client, const std::string& attribute,
                                                       const AXValue& value) {
    const X11WindowManagerRequests requests(registry_->connection(), registry_->atoms());
    const X11FrameExtents& extents = client.extents;
    if (attribute == A::position) {
        auto point = value.asPoint();
        if (!point || !isFinite(*point)) return AXError::illegalArgument;
        const Point origin = registry_->globalOrigin();
        // The reverse of globalOrigin: global x 80 with an origin of 1920 becomes root x 2000.
        // Leaving out the size keeps it as it is.
        requests.moveResize(client.window, Point{point->x + origin.x, point->y + origin.y}, std::nullopt);
        return AXError::success;
    }
    if (attribute == A::size) {
        // With extents of 4 left, 4 right, 24 top and 4 bottom, a requested frame of 800 × 600
        // asks for a client of 792 × 572.
        auto size = value.asSize();
        if (!size || !std::isfinite(size->width) || !std::isfinite(size->height) || size->width < 0 ||
            size->height < 0) {
            return AXError::illegalArgument;
        }
        // The frame's size; the client's is that without what the manager draws around it.
        requests.moveResize(client.window, std::nullopt,
                            Size{size->width - extents.left - extents.right, size->height - extents.top - extents.bottom});
        return AXError::success;
    }
    if (attribute == A::minimized) {
        auto minimized = value.asBoolean();
        if (!minimized) return AXError::illegalArgument;
        // Restoring goes through activation, so a window brought back this way is also asked to
        // become the active one, and bringToFront will remember it.
        if (*minimized) requests.iconify(client.window);
        else activate(client);
        return AXError::success;
    }
    if (attribute == A::main) {
        auto main = value.asBoolean();
        if (!main) return AXError::illegalArgument;
        // As with frontmost, false changes nothing: it does not say which window should be main
        // instead.
        if (*main) activate(client);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// Activation goes through here rather than straight to the requests, because bringToFront depends
// on the record made first. There is one entry per process, and a newer activation replaces it.
void X11Accessibility::activate(const X11Client& client) {
    {
        // The lock covers only the map and is released before the request is sent.
        std::lock_guard lock(activationsMutex_);
        recentActivations_[client.processIdentifier] = {client.window, std::chrono::steady_clock::now()};
    }
    X11WindowManagerRequests(registry_->connection(), registry_->atoms()).activate(client.window);
}

// Tries three things in turn: the window activated a moment ago, then leaving things alone if the
// application is already active, then the window it would focus. Without the first step, an older
// window that still counts as active or topmost could be chosen over the one just requested.
void X11Accessibility::bringToFront(std::int32_t processIdentifier) {
    // A window of it was just asked to come forward (the engine sets the focused window, then
    // the application frontmost): the manager has not said so yet, and that window is meant.
    std::optional<xcb_window_t> requested;
    {
        std::lock_guard lock(activationsMutex_);
        if (auto found = recentActivations_.find(processIdentifier); found != recentActivations_.end()) {
            // The steady clock keeps the age right when the system time is changed.
            const std::chrono::duration<double> age = std::chrono::steady_clock::now() - found->second.at;
            if (age.count() < activationSettlingSeconds) requested = found->second.window;
        }
    }
    // The window may have closed or passed to another process since it was recorded, so it is
    // looked up again; if it no longer fits, the steps below decide. Activating it again also
    // renews its record.
    if (auto client = requested ? registry_->client(*requested) : std::nullopt;
        client && client->processIdentifier == processIdentifier) {
        activate(*client);
        return;
    }
    const auto active = registry_->client(registry_->rootState().activeWindow);
    // Must come after the check for a recent request: the active window may be a different window
    // of the same application.
    if (active && active->processIdentifier == processIdentifier) return;
    if (auto client = focusedClient(processIdentifier)) activate(*client);
}

// Builds on reading the attribute: one that is unsupported, or whose element is gone, is reported
// with that error. An attribute that merely has no value goes on, so focusedWindow is still
// settable for an application whose windows are all minimised.
platform::AXSettableReply X11Accessibility::isAttributeSettable(const platform::AXUIElement& element,
                                                                const std::string& attribute) {
    if (auto refused = admit()) return {*refused, false};
    auto natural = readAttribute(element, attribute);
    if (natural.error == AXError::attributeUnsupported || natural.error == AXError::invalidElement) {
        return {natural.error, false};
    }
    if (element.identifier() == applicationIdentifier) {
        return {AXError::success, attribute == A::focusedWindow || attribute == A::frontmost};
    }
    auto client = clientOf(element);
    // Covers the system-wide element, whose role can be read but not set, and a window that
    // vanished after the reading above.
    if (!client) return {AXError::success, false};
    if (attribute == A::size) {
        // A window whose hints fix its size cannot be resized.
        const auto& hints = client->sizeHints;
        // Both limits must be given and equal: a minimum and maximum of 300 × 200 make the size
        // fixed, while a minimum alone does not.
        const bool fixed = hints.minimum && hints.maximum && *hints.minimum == *hints.maximum;
        return {AXError::success, !fixed};
    }
    return {AXError::success, attribute == A::position || attribute == A::minimized || attribute == A::main};
}

// Raise on a window element is the only action. The kind of element and the action are checked
// before the window is looked up, so an unknown action on a vanished window reports
// actionUnsupported.
platform::AXError X11Accessibility::performAction(const platform::AXUIElement& element, const std::string& action) {
    if (auto refused = admit()) return *refused;
    if (!windowOf(element) || action != platform::AXAction::raise) return AXError::actionUnsupported;
    auto client = clientOf(element);
    if (!client) return AXError::invalidElement;
    // Asks only for raising; no activation is recorded, so a following bringToFront does not take
    // this window as requested.
    X11WindowManagerRequests(registry_->connection(), registry_->atoms()).raise(client->window);
    return AXError::success;
}

// Accepts the system-wide element, which searches all windows, or an application element, which
// searches only its own.
platform::AXElementReply X11Accessibility::copyElementAtPosition(const platform::AXUIElement& element, Point point) {
    if (auto refused = admit()) return {*refused, std::nullopt};
    if (!isFinite(point)) return {AXError::illegalArgument, std::nullopt};
    const bool systemWide = element.identifier() == systemWideIdentifier && element.processIdentifier() == 0;
    if (!systemWide && element.identifier() != applicationIdentifier) return {AXError::illegalArgument, std::nullopt};
    const auto root = registry_->rootState();
    const Point origin = registry_->globalOrigin();
    // Frames are kept in root coordinates, so the point is converted once instead of each frame.
    const Point onRoot{point.x + origin.x, point.y + origin.y};
    // The search runs from the top of the stack down, so the first match is the uppermost window
    // at the point.
    for (auto window = root.stacking.rbegin(); window != root.stacking.rend(); ++window) {
        auto client = registry_->client(*window);
        if (!client || !client->isViewable || !client->frameRect().contains(onRoot)) continue;
        // Windows of other applications are skipped and do not end the search, so an application's
        // window is found even where another one covers it.
        if (!systemWide && client->processIdentifier != element.processIdentifier()) continue;
        return {AXError::success, windowElement(*client)};
    }
    // No matching window at the point is reported as noValue, which sets it apart from a bad
    // argument.
    return {AXError::noValue, std::nullopt};
}

}  // namespace ovra::x11
