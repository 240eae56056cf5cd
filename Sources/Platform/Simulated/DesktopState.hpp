#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/EventMonitors.hpp"
#include "Platform/OwnWindows.hpp"
#include "Platform/PointerEventTaps.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopScene.hpp"
#include "Platform/WindowList.hpp"
#include "Platform/Workspace.hpp"

namespace ovra::sim {

// Work to hand to the main run loop once the state's lock is released (notifications).
using Outbox = std::vector<std::function<void()>>;

enum class ElementKind { application, systemWide, window, minimizeButton, zoomButton, tabGroup, dockItem };

struct ElementRecord {
    ElementKind kind = ElementKind::application;
    std::int32_t processIdentifier = 0;
    // The window the element belongs to; 0 for the application and system-wide elements.
    std::uint32_t window = 0;
};

struct DisplayRecord {
    std::uint32_t number = 0;
    std::string uuid;
    std::string name;
    Rect frame;
    std::vector<SpaceID> spaces;
    SpaceID activeSpace = 0;
    std::uint32_t menuBarWindow = 0;
    std::uint32_t desktopWindow = 0;
    // Where the user's own arrangement puts it; a display configuration of an application
    // moves `frame` alone, and restoring the permanent configuration brings this back.
    Point permanentOrigin;
    // The display whose picture it shows (0: none).
    std::uint32_t mirrorOf = 0;
};

struct SpaceRecord {
    std::uint32_t display = 0;
    // A full-screen Space exists for one window and returns to `previous` when it ends.
    std::uint32_t fullScreenWindow = 0;
    SpaceID previous = 0;
};

struct ApplicationRecord {
    platform::RunningApplication info;
    std::vector<std::uint32_t> windows;
    std::uint32_t focusedWindow = 0;
    double responseDelay = 0;
    bool isHung = false;
    std::set<std::string> droppedNotifications;
    std::optional<platform::AXError> observerCreationFailure;
    std::map<std::string, platform::AXError> registrationResults;
    // Time: seconds on the main run loop before its notifications arrive, before a new window
    // of it enters the window server's list, and before a focus request takes effect
    // (infinity: never).
    double notificationDelay = 0;
    double windowListDelay = 0;
    double focusRequestLag = 0;
    bool ignoresActivation = false;
    // Seconds a click-started minimise or restore takes, and an old tab stays on screen.
    double minimizeDuration = 0;
    double tabSwitchLag = 0;
};

struct WindowRecord {
    std::uint32_t number = 0;
    std::int32_t processIdentifier = 0;
    bool isOwn = false;
    std::uint64_t element = 0;
    std::uint64_t minimizeButton = 0;
    std::uint64_t zoomButton = 0;
    std::uint64_t tabGroupElement = 0;
    std::uint64_t dockItem = 0;
    WindowSpec spec;
    Rect frame;
    bool isMinimized = false;
    bool isFullScreen = false;
    Rect frameBeforeFullScreen;
    SpaceID space = 0;
    bool isOrderedIn = true;
    bool ignoresMouseEvents = false;
    // Our own windows: how opaque they are and what they show.
    double alpha = 1;
    std::shared_ptr<const platform::PixelImage> content;
    std::uint64_t tabGroup = 0;
    bool isSelectedTab = false;
    bool refusesResize = false;
    bool movesBack = false;
    std::optional<std::size_t> readsBeforeClosing;
    // Time: absent from the window server's list until then; a size write reached in that many
    // steps, `resizeStepInterval` apart (a newer write abandons the steps of an older one).
    bool isListed = true;
    int resizeSteps = 1;
    double resizeStepInterval = 0;
    std::uint64_t resizeGeneration = 0;
    bool hasSheet = false;
    // An unselected tab still on screen during a lagging tab switch.
    bool isLeavingTab = false;
};

struct ObserverRecord {
    std::int32_t processIdentifier = 0;
    platform::AXObserverCallback callback;
    bool isScheduled = false;
    std::set<std::pair<std::uint64_t, std::string>> registrations;
};

struct EventMonitorRecord {
    platform::MouseEventKind kind = platform::MouseEventKind::mouseMoved;
    platform::EventMonitors::Handler handler;
};

struct PointerTapRecord {
    std::uint64_t mask = 0;
    platform::PointerEventTaps::Callback callback;
    bool isEnabled = false;
    bool isScheduled = false;
    bool isValid = true;
};

struct WorkspaceObserverRecord {
    platform::WorkspaceNotification notification;
    platform::Workspace::Handler handler;
};

// Element identifiers: every process's application element is 1; the system-wide element
// is 2 of process 0; the others are unique across the desktop.
inline constexpr std::uint64_t applicationElementIdentifier = 1;
inline constexpr std::uint64_t systemWideElementIdentifier = 2;

// A waiting time the simulation can use: finite and positive, else none at all.
inline double waitingTime(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

// Everything the simulated desktop knows. Guarded by `mutex`; every member function expects
// the caller to hold it, and none calls out of the simulation (notifications go to an Outbox).
struct DesktopState : std::enable_shared_from_this<DesktopState> {
    static constexpr std::int32_t windowServerProcessIdentifier = 88;
    static constexpr std::int32_t dockProcessIdentifier = 89;

    DesktopState(platform::RunLoop& mainRunLoop, DesktopOptions options);

    mutable std::mutex mutex;
    platform::RunLoop& runLoop;
    DesktopOptions options;
    std::weak_ptr<platform::Accessibility> accessibility;

    bool isTrusted = true;
    std::size_t trustPrompts = 0;
    double messagingTimeout = platform::Accessibility::defaultMessagingTimeout;

    std::vector<DisplayRecord> displays;  // the primary display first
    std::map<SpaceID, SpaceRecord> spaces;
    // Applications and elements are looked up by every accessibility read and never walked in
    // order: hashed, so that a read costs the same on a desktop of a thousand windows as of ten.
    std::unordered_map<std::int32_t, ApplicationRecord> applications;
    std::vector<std::int32_t> launchOrder;
    std::int32_t frontmost = 0;
    std::map<std::uint32_t, WindowRecord> windows;
    std::vector<std::uint32_t> zOrder;  // front to back
    std::unordered_map<std::uint64_t, ElementRecord> elements;
    std::map<std::pair<std::int32_t, std::uint64_t>, std::map<std::string, platform::AXValue>> overrides;
    std::map<std::pair<std::int32_t, std::uint64_t>, std::size_t> valueCounts;

    std::optional<std::uint32_t> dockDisplay;  // none: the primary display
    DockPosition dockPosition = DockPosition::bottom;
    std::uint32_t dockWindow = 0;
    std::vector<std::uint32_t> dockItems;  // minimised windows, in the order they went

    Point pointerLocation;
    std::uint32_t pressedButtons = 0;

    // Mouse routing to our own windows: their handlers, the window that took the last press
    // (it receives the drags and the release) and the one under the pointer.
    std::map<std::uint32_t, std::function<void(const platform::OwnWindowMouseEvent&)>> mouseHandlers;
    std::uint32_t mouseCaptureWindow = 0;
    std::uint32_t hoveredOwnWindow = 0;
    // Our key window and the handlers of the keys it receives.
    std::uint32_t keyOwnWindow = 0;
    std::map<std::uint32_t, std::function<void(const platform::OwnWindowKeyEvent&)>> keyHandlers;

    std::map<std::uint64_t, ObserverRecord> observers;
    std::map<std::uint64_t, WorkspaceObserverRecord> workspaceObservers;
    std::map<std::uint64_t, std::function<void()>> screenObservers;
    std::uint64_t nextObserver = 1;

    std::vector<RecordedRequest> requests;
    std::size_t windowListQueries = 0;

    // Input: global mouse monitors and the pointer warps asked for, in order.
    std::map<std::uint64_t, EventMonitorRecord> eventMonitors;
    bool eventMonitorsAvailable = true;
    std::vector<Point> pointerWarps;

    // Displays, Spaces and the pointer tap as the window server has them (Desktop+Displays.cpp,
    // DesktopState+Displays.cpp, DesktopState+PointerTaps.cpp).
    bool displaysHaveSeparateSpaces = true;
    std::optional<SpaceSwipe> lastSpaceSwipe;
    bool failsActiveDisplayList = false;
    bool failsBeginConfiguration = false;
    std::int32_t completeConfigurationError = 0;
    std::vector<CompletedDisplayConfiguration> completedConfigurations;
    std::size_t permanentRestorations = 0;
    std::map<std::uint64_t, PointerTapRecord> pointerTaps;
    std::uint64_t nextPointerTap = 1;
    bool refusesPointerTaps = false;
    bool makesEventSources = true;
    std::optional<double> warpSuppressionInterval;
    std::size_t mouseCursorAssociations = 0;
    // The latest, at most `keptPointerEventCount`.
    std::vector<platform::PointerEvent> passedOnPointerEvents;
    static constexpr std::size_t keptPointerEventCount = 64;

    std::uint64_t nextElement = 100;
    std::uint64_t nextSpace = 1;
    std::uint64_t nextTabGroup = 1;
    std::uint32_t nextWindowNumber = 1;
    std::uint32_t nextDisplayNumber = 1;
    std::int32_t nextProcessIdentifier = 500;

    // Handles and lookups.
    platform::AXUIElement handle(std::int32_t processIdentifier, std::uint64_t identifier) const;
    platform::AXUIElement windowHandle(const WindowRecord& window) const;
    // The element a handle names, when it is still there.
    std::optional<ElementRecord> resolve(const platform::AXUIElement& element) const;
    WindowRecord* findWindow(std::uint32_t number);
    const WindowRecord* findWindow(std::uint32_t number) const;
    ApplicationRecord* runningApplication(std::int32_t processIdentifier);
    DisplayRecord* findDisplay(std::uint32_t number);
    const DisplayRecord* displayOfSpace(SpaceID space) const;

    // Geometry, global top-left coordinates.
    const DisplayRecord* primaryDisplay() const;
    const DisplayRecord* displayContaining(Point point) const;
    const DisplayRecord* dockDisplayRecord() const;
    Rect menuBarFrame(const DisplayRecord& display) const;
    std::optional<Rect> dockFrame() const;
    Rect visibleFrame(const DisplayRecord& display) const;
    std::optional<Rect> dockItemFrame(std::uint32_t window) const;
    // The Dock items of the regular applications, in launch order, centred along the Dock.
    std::vector<std::pair<std::int32_t, Rect>> applicationDockItems() const;
    std::optional<Rect> minimizeButtonFrame(const WindowRecord& window) const;
    std::optional<Rect> zoomButtonFrame(const WindowRecord& window) const;
    double primaryHeight() const;

    // Window state.
    bool isSpaceActive(SpaceID space) const;
    bool isOnScreen(const WindowRecord& window) const;
    bool isListedInApplication(const WindowRecord& window) const;
    // A dialog or floating window, which its application keeps in front of its other windows.
    bool isFloatingDialog(const WindowRecord& window) const;
    std::size_t tabCount(std::uint64_t tabGroup) const;
    SpaceID defaultSpace(const Rect& frame) const;
    std::vector<platform::WindowListEntry> windowListEntries(std::uint32_t options) const;
    // The window as a person sees it.
    SceneWindow sceneWindow(const WindowRecord& window) const;
    // On-screen windows front to back, higher layers first.
    std::vector<const WindowRecord*> visibleWindowsFrontToBack() const;

    // Changes; each posts what a real application or the system would post.
    std::uint32_t addWindow(std::int32_t processIdentifier, const WindowSpec& spec, bool isOwn, Outbox& outbox);
    void removeWindow(std::uint32_t number, Outbox& outbox);
    // To the front of its level; the application's dialogs come along in front of it, and the
    // active application's stay in front of it.
    void raise(std::uint32_t number);
    // The application's dialogs and floating windows to the front, in their order.
    void bringDialogsForward(std::int32_t processIdentifier);
    void setFocusedWindow(ApplicationRecord& application, std::uint32_t number, Outbox& outbox);
    void focusNextWindow(ApplicationRecord& application, std::uint32_t leaving, Outbox& outbox);
    void moveWindow(WindowRecord& window, Point origin, Outbox& outbox);
    void resizeWindow(WindowRecord& window, Size size, Outbox& outbox);
    void setMinimized(WindowRecord& window, bool minimized, Outbox& outbox);
    void setFullScreen(WindowRecord& window, bool fullScreen, Outbox& outbox);
    void selectTab(WindowRecord& window, Outbox& outbox);
    void activate(std::int32_t processIdentifier, Outbox& outbox);
    void setHidden(ApplicationRecord& application, bool hidden, Outbox& outbox);
    void switchToSpace(SpaceID space, Outbox& outbox);
    // The windows still on it go to the Space it came from when that is left (a full-screen
    // Space's), else to the display's active Space.
    void removeSpace(SpaceID space);

    // Accessibility answers.
    platform::AXAttributeReply readAttribute(const platform::AXUIElement& element, const std::string& attribute,
                                             Outbox& outbox);
    platform::AXAttributeReply naturalAttribute(const ElementRecord& record, const std::string& attribute) const;
    platform::AXError writeAttribute(const ElementRecord& record, const std::string& attribute,
                                     const platform::AXValue& value, Outbox& outbox);
    platform::AXSettableReply settable(const ElementRecord& record, const std::string& attribute) const;
    platform::AXError performAction(const ElementRecord& record, const std::string& action, Outbox& outbox);
    platform::AXElementReply elementAt(const ElementRecord& root, Point point) const;

    // Notifications.
    void postAccessibility(std::int32_t processIdentifier, std::uint64_t element, const std::string& notification,
                           Outbox& outbox);
    void postWorkspace(platform::WorkspaceNotification notification,
                       std::optional<platform::RunningApplication> application, Outbox& outbox);
    void postScreenParametersChanged(Outbox& outbox);
    // Hands the outbox to the main run loop. Call without holding the lock.
    void send(Outbox& outbox);

    void record(RequestKind kind, const platform::AXUIElement& element, std::vector<std::string> names,
                std::optional<platform::AXValue> value);

    // Time and input (DesktopState+Latency.cpp, DesktopState+Input.cpp).
    // Sets one of a running application's waiting times, as `waitingTime` takes it.
    void setWaitingTime(std::int32_t processIdentifier, double ApplicationRecord::*field, double seconds);
    // Runs `work` on the main run loop `delay` seconds (on its clock) after the outbox is sent.
    void later(double delay, std::function<void()> work, Outbox& outbox);
    // The same for a change of the state: made under the lock, what it posts sent afterwards;
    // nothing once the desktop is gone.
    void changeLater(double delay, std::function<void(DesktopState&, Outbox&)> change, Outbox& outbox);
    // A focus write (by request of another process), subject to the application's lag.
    void requestFocusedWindow(ApplicationRecord& application, std::uint32_t number, Outbox& outbox);
    void resizeWindowInSteps(WindowRecord& window, Size target, Outbox& outbox);
    // The Space of the application's focused window comes forward when it is not shown.
    void showSpaceOfFocusedWindow(const ApplicationRecord& application, Outbox& outbox);
    void movePointer(Point location, Outbox& outbox);
    // The user moved the mouse by `motion`; the window server put the pointer at `location`.
    void movePointer(Point location, Point motion, Outbox& outbox);
    void setPressedButtons(std::uint32_t buttons, Outbox& outbox);
    void postMouseEvent(platform::MouseEventKind kind, Outbox& outbox);
    // Whether the frontmost window at the point is one of this process's that takes clicks.
    bool isOverOwnWindow(Point point) const;
    // The window that a click at `location` lands on: menu bars and the Dock stand above normal
    // windows, and our windows that ignore the mouse let it through.
    const WindowRecord* windowTakingMouse(Point location) const;

    // Displays and the pointer tap (DesktopState+Displays.cpp, DesktopState+PointerTaps.cpp).
    // The display moves to `origin`, and the windows on its Spaces move with it.
    void moveDisplay(DisplayRecord& display, Point origin, Outbox& outbox);
    // The Space's windows go to another Space of its display (the active one, else the first
    // left); when it was shown, that one is shown instead.
    void removeSpaceMovingWindows(SpaceID space, Outbox& outbox);
    // The displays a window shows on when it is on screen: with separate Spaces the one that
    // holds most of it, else (and when none does) every one it touches.
    std::vector<const DisplayRecord*> displaysShowing(const WindowRecord& window) const;
    // The highest origin a title bar may have at `frame` (below the menu bar of the display
    // it would be on); none when no display's menu bar is in the way.
    std::optional<double> lowestAllowedTop(const Rect& frame) const;
    // The window server moved the pointer from `before` to `location` for the user's motion.
    void postPointerTapEvent(Point location, Point delta, Outbox& outbox);

    // Clicks on controls (DesktopState+Transitions.cpp). The element pressed, kept until the
    // release: a click acts when both land on the same one.
    std::optional<ElementRecord> pressedControl;
    std::optional<std::int32_t> pressedDockApplication;
    void noticePrimaryButton(bool isDown, Outbox& outbox);
    // The application whose Dock item is at the point, when nothing of ours lies above it.
    std::optional<std::int32_t> dockApplicationAt(Point point) const;
    // A press on another application's window brings that window and its application forward.
    void focusWindowUnderPointer(Outbox& outbox);
    std::optional<ElementRecord> controlAt(Point point) const;
    // The old tab of a switch leaves the screen after the application's lag.
    void leaveScreenAsTab(WindowRecord& window, Outbox& outbox);
};

}  // namespace ovra::sim
