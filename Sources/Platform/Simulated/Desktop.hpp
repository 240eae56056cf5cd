#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/DisplayConfiguration.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/EventMonitors.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/Pointer.hpp"
#include "Platform/PointerEventTaps.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/Simulated/DesktopScene.hpp"
#include "Platform/WindowList.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim {

struct DesktopState;
class SimulatedScreenCapture;

using SpaceID = std::uint64_t;

enum class DockPosition { bottom, left, right };

// The side on which the Space a swipe brought forward lies.
enum class SpaceSwipe { left, right };

// One display configuration that took effect: the option and the origins it set.
struct CompletedDisplayConfiguration {
    platform::DisplayConfigurationOption option = platform::DisplayConfigurationOption::forThisApplicationOnly;
    std::map<std::uint32_t, Point> origins;

    friend bool operator==(const CompletedDisplayConfiguration&, const CompletedDisplayConfiguration&) = default;
};

struct DesktopOptions {
    // How a simulated application "takes its time": called outside every lock with the
    // seconds to wait. Real sleeping by default; tests on virtual time advance their clock.
    std::function<void(double seconds)> wait;
    // This process, as the workspace reports it.
    std::int32_t ownProcessIdentifier = 90;
    bool isTrusted = true;
    double menuBarHeight = 24;
    double dockThickness = 64;
    // Whether every accessibility request is kept for `requests()`: tests look at them; the
    // application, which runs for days, must not keep one more record with every request.
    bool recordsRequests = true;
};

struct DisplaySpec {
    std::string name = "Display";
    // Global coordinates, origin at the top-left of the primary display, y downwards.
    Rect frame;
    // Made up from the display number when absent.
    std::optional<std::string> uuid;
};

struct ApplicationSpec {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;
};

struct WindowSpec {
    std::optional<std::string> title;
    // Global top-left coordinates.
    Rect frame;
    std::string role = "AXWindow";
    std::string subrole = "AXStandardWindow";
    bool hasMinimizeButton = true;
    bool hasZoomButton = true;
    bool isZoomButtonEnabled = true;
    // Whether "AXSize" is settable.
    bool isResizable = true;
    // Sizes the application clamps every size write to.
    std::optional<Size> minimumSize;
    std::optional<Size> maximumSize;
    std::int64_t layer = platform::WindowLayer::normal;
    // The Space it is on; by default the active Space of the display holding the frame's
    // centre (else of the primary display).
    std::optional<SpaceID> space;
    bool joinsAllSpaces = false;
};

// What a window is now, as the simulation knows it (not as the application reports it).
struct WindowSnapshot {
    std::uint32_t number = 0;
    std::int32_t processIdentifier = 0;
    std::optional<std::string> title;
    Rect frame;
    bool isMinimized = false;
    bool isFullScreen = false;
    bool isOnScreen = false;
    std::optional<SpaceID> space;
    // The tab group it belongs to (0 when none) and whether it is the group's selected tab.
    std::uint64_t tabGroup = 0;
    bool isSelectedTab = false;

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

enum class RequestKind { read, multipleRead, write, settableQuery, action, elementAtPosition };

// One accessibility call that reached an application, in arrival order.
struct RecordedRequest {
    RequestKind kind = RequestKind::read;
    std::int32_t processIdentifier = 0;
    // The window the element belongs to (the window itself, or one of its controls).
    std::optional<std::uint32_t> windowNumber;
    // The attributes asked for or written, or the action.
    std::vector<std::string> names;
    // The value written.
    std::optional<platform::AXValue> value;
};

// An in-memory model of everything the window manager sees of the desktop: displays with a
// menu bar and a Dock, Spaces per display, applications and their windows, the window-server
// list in z-order, and the pointer. It implements the platform stand-ins, answers like real
// applications do (notifications included, delivered on the main run loop), and can be told
// to misbehave the way real applications do. As real applications do, an application lists
// ("AXWindows") only its windows on the Spaces shown now and its minimised ones. Every call is
// safe from any thread; no lock is held while a simulated application takes its time.
class Desktop {
public:
    // `mainRunLoop` receives every notification; it must outlive the desktop.
    explicit Desktop(platform::RunLoop& mainRunLoop, DesktopOptions options = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The stand-ins, each alive as long as someone holds it.
    std::shared_ptr<platform::Accessibility> accessibility() const;
    std::shared_ptr<platform::WindowList> windowList() const;
    std::shared_ptr<platform::DisplayList> displayList() const;
    std::shared_ptr<platform::Workspace> workspace() const;
    std::shared_ptr<platform::OwnWindows> ownWindows() const;
    std::shared_ptr<platform::Pointer> pointer() const;
    // Also the controls that make capture refuse or fail.
    std::shared_ptr<SimulatedScreenCapture> screenCapture() const;
    std::shared_ptr<platform::EventMonitors> eventMonitors() const;

    // Displays. The first connected display is the primary one. Each gets one Space, a menu
    // bar and, on the Dock's display, the Dock. Every change posts the screen-parameter change.
    std::uint32_t addDisplay(const DisplaySpec& spec);
    // Its windows move to the primary display's active Space, keeping their offset as far as
    // they fit, each move posted.
    void removeDisplay(std::uint32_t displayNumber);
    // The user's own arrangement and resolution: the windows on the display move with its
    // origin (each move posted), which becomes its permanent origin.
    void setDisplayFrame(std::uint32_t displayNumber, const Rect& frame);
    // The Dock's display (the primary one by default) and its edge.
    void setDock(std::optional<std::uint32_t> displayNumber, DockPosition position);
    std::optional<Rect> visibleFrame(std::uint32_t displayNumber) const;

    // Spaces. Switching posts the active-Space change; a plain switch forgets the last swipe.
    SpaceID addSpace(std::uint32_t displayNumber);
    void switchToSpace(SpaceID space);
    std::optional<SpaceID> activeSpace(std::uint32_t displayNumber) const;
    std::vector<SpaceID> spaces(std::uint32_t displayNumber) const;

    // Applications; launching and terminating post the workspace notifications.
    std::int32_t launchApplication(const ApplicationSpec& spec);
    void terminateApplication(std::int32_t processIdentifier);
    // Makes it frontmost (posts the activation); the Space of its focused window comes forward.
    void activateApplication(std::int32_t processIdentifier);
    void setApplicationHidden(std::int32_t processIdentifier, bool hidden);

    // Windows, as the user or the application changes them; each change posts what the
    // application would post. A new window is frontmost and its application's focused window.
    std::uint32_t createWindow(std::int32_t processIdentifier, const WindowSpec& spec);
    void closeWindow(std::uint32_t windowNumber);
    // Exactly this frame, as the user drags it (no clamping; even a frame that is not finite,
    // to see what the calling code makes of it).
    void setWindowFrame(std::uint32_t windowNumber, const Rect& frame);
    void setWindowTitle(std::uint32_t windowNumber, std::optional<std::string> title);
    void setMinimized(std::uint32_t windowNumber, bool minimized);
    // Full screen takes the window to a Space of its own after the current one and back.
    void setFullScreen(std::uint32_t windowNumber, bool fullScreen);
    // Raises the window, makes it its application's focused window and activates the
    // application, as a click does; a hidden tab is shown first.
    void focusWindow(std::uint32_t windowNumber);
    // A new tab in the group of `windowNumber`; it becomes the selected tab.
    std::uint32_t addTab(std::uint32_t windowNumber, const WindowSpec& spec);
    // The selected tab is on screen and is moved onto the frame of the tab shown before;
    // the others are off screen.
    void selectTab(std::uint32_t windowNumber);

    std::optional<WindowSnapshot> window(std::uint32_t windowNumber) const;
    // The application's focused window (0 when none), and the application in front (0 when none).
    std::uint32_t focusedWindow(std::int32_t processIdentifier) const;
    std::int32_t frontmostApplication() const;
    // Front to back, every window of the window server's list (the menu bars, the Dock and the
    // desktop pictures included).
    std::vector<std::uint32_t> windowNumbersFrontToBack() const;
    // A null handle once the window is gone (keep the handle before closing it).
    platform::AXUIElement windowElement(std::uint32_t windowNumber) const;
    platform::AXUIElement applicationElement(std::int32_t processIdentifier) const;
    std::optional<Rect> minimizeButtonFrame(std::uint32_t windowNumber) const;
    // The Dock item of a minimised window.
    std::optional<Rect> dockItemFrame(std::uint32_t windowNumber) const;

    // The pointer, in global top-left coordinates, as the user moves it: a move posts a
    // mouse-moved event (none while the primary button is down: that is a drag), a change of
    // the primary button (bit 0) a left-mouse-down or -up event, each at the pointer's location
    // and only when the pointer is not over a window of this process.
    void movePointer(Point location);
    void setPressedButtons(std::uint32_t buttons);

    // Time, input and Spaces after the fact (Desktop+Latency.cpp, Desktop+Input.cpp,
    // Desktop+Spaces.cpp). Delays are seconds on the main run loop's clock.
    // The application's notifications arrive that much later (0: on the next turn).
    void setNotificationDelay(std::int32_t processIdentifier, double seconds);
    // A window the application creates from now on enters the window server's list that much
    // after its element exists.
    void setWindowListDelay(std::int32_t processIdentifier, double seconds);
    // Writes of "AXFrontmost" answer success but leave the application where it is.
    void setIgnoresActivation(std::int32_t processIdentifier, bool ignores);
    // A focus write ("AXFocusedWindow", "AXMain") answers success, but the application keeps
    // reporting its previous focused window for that long (infinity: for good).
    void setFocusRequestLag(std::int32_t processIdentifier, double seconds);
    // A size write is reached in `steps` equal steps, the first at once and the others
    // `interval` apart, each posting the resize; a newer size write abandons the rest.
    void setResizeSteps(std::uint32_t windowNumber, int steps, double interval);
    // Whether global mouse monitors can be created.
    void setEventMonitorsAvailable(bool available);
    // Every warp of the pointer, in global top-left coordinates, in order.
    std::vector<Point> pointerWarps() const;
    // The window goes to that Space (moved onto its display when it is another one) and stops
    // joining all Spaces; a full-screen window keeps its own Space.
    void moveWindowToSpace(std::uint32_t windowNumber, SpaceID space);
    // A window that stops joining all Spaces stays on the active Space of its display.
    void setJoinsAllSpaces(std::uint32_t windowNumber, bool joins);

    // Displays, Spaces and the pointer as the window server has them (Desktop+Displays.cpp).
    // The window server's display configuration and its pointer taps.
    std::shared_ptr<platform::DisplayConfiguration> displayConfiguration() const;
    std::shared_ptr<platform::PointerEventTaps> pointerEventTaps() const;
    std::optional<Rect> displayFrame(std::uint32_t displayNumber) const;
    // A new resolution: the origin stays, the size changes (the screen-parameter change posted).
    void setDisplaySize(std::uint32_t displayNumber, Size size);
    // The screen list in this order (the first is the primary display); unknown numbers are
    // ignored and displays left out keep their order after the others.
    void reorderDisplays(const std::vector<std::uint32_t>& order);
    // The display shows the picture of `of` (none: its own again).
    void setMirrored(std::uint32_t displayNumber, std::optional<std::uint32_t> of);
    // Failure injection of the display configuration: listing the active displays fails,
    // beginning a configuration fails, completing one answers this error (0: success).
    void setActiveDisplayListFails(bool fails);
    void setBeginConfigurationFails(bool fails);
    void setCompleteConfigurationError(std::int32_t error);
    std::vector<CompletedDisplayConfiguration> completedDisplayConfigurations() const;
    std::size_t permanentConfigurationRestorations() const;
    // The system setting "Displays have separate Spaces" (on by default). With it a window
    // shows only on the display that holds most of it; without it on every display it touches.
    void setDisplaysHaveSeparateSpaces(bool separate);
    bool displaysHaveSeparateSpaces() const;
    std::vector<std::uint32_t> displaysShowing(std::uint32_t windowNumber) const;
    // The Space goes away (as when the user removes it in Mission Control): its windows move
    // to another Space of its display, which is shown instead when it was shown.
    void removeSpace(SpaceID space);
    // A switch by a swipe, remembered as the last switch's swipe; a plain switch forgets it.
    void swipeToSpace(SpaceID space, SpaceSwipe swipe);
    std::optional<SpaceSwipe> lastSpaceSwipe() const;
    // The user moves the mouse by `motion`: the window server moves the pointer there when a
    // display is there, else to the nearest point of the display it was on, and the pointer
    // taps see the event (mouse moved, or a drag of the pressed button) with the motion.
    void movePointerBy(Point motion);
    // The system turns every pointer tap off (for a slow tap, or by user input) and tells each.
    void disablePointerTaps(bool byUserInput);
    // Tap creation fails while set.
    void setRefusesPointerTaps(bool refuses);
    void setMakesEventSources(bool makes);
    std::size_t enabledPointerTapCount() const;
    // The latest pointer events (up to 64) as the taps passed them on, in order.
    std::vector<platform::PointerEvent> passedOnPointerEvents() const;
    std::optional<double> warpSuppressionInterval() const;
    std::size_t mouseCursorAssociationCount() const;

    // Misbehaviour, the way real applications do it.
    void setMinimumSize(std::uint32_t windowNumber, std::optional<Size> size);
    void setMaximumSize(std::uint32_t windowNumber, std::optional<Size> size);
    // Size writes answer success but change nothing.
    void setRefusesResize(std::uint32_t windowNumber, bool refuses);
    // A position write is carried out and then undone by the application (both moves posted).
    void setMovesBack(std::uint32_t windowNumber, bool movesBack);
    // Every call to the application waits that long before it is answered; at or beyond the
    // messaging timeout it fails with cannotComplete after the timeout.
    void setResponseDelay(std::int32_t processIdentifier, double seconds);
    // Every call waits for the messaging timeout and fails with cannotComplete.
    void setHung(std::int32_t processIdentifier, bool hung);
    // The element answers this value for the attribute (an error value makes the attribute
    // fail with that error); none removes the override.
    void overrideAttribute(const platform::AXUIElement& element, const std::string& attribute,
                           std::optional<platform::AXValue> value);
    // The application posts no notification of this name.
    void setDropsNotification(std::int32_t processIdentifier, const std::string& notification, bool drops);
    // The window answers that many more attribute reads, then closes (as if the user closed
    // it) before the next one: a window that goes away between two reads or within one (a
    // combined read counts each attribute; with none left it fails as a whole).
    void closeAfterAttributeReads(std::uint32_t windowNumber, std::size_t reads);
    // A multiple-attribute read of the element answers exactly `count` values (cut, or padded
    // with noValue errors); none restores honest answers.
    void setMultipleAttributeValueCount(const platform::AXUIElement& element, std::optional<std::size_t> count);
    // Observer creation for the process fails with `error`; none lets it succeed again.
    void setObserverCreationFailure(std::int32_t processIdentifier, std::optional<platform::AXError> error);
    // Registering the notification answers `result` instead of the real outcome.
    void setRegistrationResult(std::int32_t processIdentifier, const std::string& notification,
                               std::optional<platform::AXError> result);
    void setTrusted(bool trusted);

    // Minimising and restoring by click, and tabs that take their time
    // (Desktop+Transitions.cpp). A click (press and release on the same element) on a window's
    // enabled minimise button minimises it; one on a minimised window's Dock item restores it
    // and activates its application.
    // While a sheet is open the window's minimise button says "AXEnabled" false and a click on
    // it does nothing.
    void setSheetOpen(std::uint32_t windowNumber, bool open);
    // Minimising and restoring by click finish that long after the click.
    void setMinimizeDuration(std::int32_t processIdentifier, double seconds);
    // At a tab switch the new tab is on screen at once and the old one leaves only that much
    // later.
    void setTabSwitchLag(std::int32_t processIdentifier, double seconds);

    // What a person sees now, for the picture of the desktop.
    DesktopScene scene() const;
    // The pointer moves to `location` and the event goes where the window server sends it: a
    // press to the frontmost window under the pointer that takes the mouse, drags and the
    // release to the window that took the press, moves to the window under the pointer (with
    // entered and exited as that changes). Only our own windows receive events here; true
    // when one did. The pointer and the primary button change as with movePointer and
    // setPressedButtons, so global monitors see the events that go to other applications.
    bool sendMouseEvent(platform::OwnWindowMouseEvent::Kind kind, Point location);
    // A key press for our key window while it is shown; false when there is none (the key
    // then goes elsewhere).
    bool sendKeyEvent(const platform::OwnWindowKeyEvent& event);

    // What the simulation saw, for tests.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    std::size_t windowListQueryCount() const;
    std::size_t trustPromptCount() const;

private:
    std::shared_ptr<DesktopState> state_;
    std::shared_ptr<platform::Accessibility> accessibility_;
    std::shared_ptr<platform::WindowList> windowList_;
    std::shared_ptr<platform::DisplayList> displayList_;
    std::shared_ptr<platform::Workspace> workspace_;
    std::shared_ptr<platform::OwnWindows> ownWindows_;
    std::shared_ptr<platform::Pointer> pointer_;
    std::shared_ptr<SimulatedScreenCapture> screenCapture_;
    std::shared_ptr<platform::EventMonitors> eventMonitors_;
    std::shared_ptr<platform::DisplayConfiguration> displayConfiguration_;
    std::shared_ptr<platform::PointerEventTaps> pointerEventTaps_;
};

}  // namespace ovra::sim
