#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/FocusTracker.hpp"
#include "LayoutEngine/HorizontalDirection.hpp"
#include "LayoutEngine/InsertionPosition.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/ApplicationRequestQueues.hpp"
#include "Ovra/Accessibility/WindowState.hpp"
#include "CommandInterface/Command.hpp"
#include "LayoutEngine/StripGeometry.hpp"
#include "LayoutEngine/VerticalDirection.hpp"
#include "LayoutEngine/WorkspaceStack.hpp"
#include "Ovra/Engine/ApplicationObservation.hpp"
#include "Ovra/Engine/ApplicationState.hpp"
#include "Ovra/Engine/ArchiveRestoration.hpp"
#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/Engine/EngineServices.hpp"
#include "Ovra/Engine/EngineSession.hpp"
#include "Ovra/Engine/FloatingWindows.hpp"
#include "Ovra/Engine/FramePassBuffers.hpp"
#include "Ovra/Engine/LayoutAnimation.hpp"
#include "Ovra/Engine/LayoutArchive.hpp"
#include "Ovra/Engine/LayoutDocument.hpp"
#include "Ovra/Engine/LayoutFingerprint.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Ovra/Engine/OverlayCoordinating.hpp"
#include "Ovra/Engine/OverviewControlling.hpp"
#include "Ovra/Engine/PointerGestures.hpp"
#include "Ovra/Engine/RecordingOverlayCoordinator.hpp"
#include "Ovra/Engine/RecordingOverviewController.hpp"
#include "Ovra/Engine/ViewOffsetAnimator.hpp"
#include "Ovra/Engine/WindowAdmission.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/Measurement.hpp"
#include "Ovra/Engine/MinimizeTransitions.hpp"
#include "Ovra/Engine/SpaceKey.hpp"
#include "Ovra/Engine/SpacesAndDisplays.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/StripMembership.hpp"
#include "Ovra/Engine/TabGroups.hpp"
#include "Ovra/Engine/WindowChanges.hpp"
#include "Ovra/Engine/WindowSummary.hpp"
#include "Ovra/Engine/Workspaces.hpp"
#include "Ovra/Preferences/Preferences.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/WindowSystem/Display.hpp"
#include "Ovra/WindowSystem/SpaceBeacons.hpp"
#include "Ovra/WindowSystem/WindowServer.hpp"
#include "Ovra/WindowSystem/WindowServerWindow.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/Published.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// The tiling engine: one object for the life of the application. What lasts that long (the
// collaborators, the settings subscription, the identifier counter) lives here; everything that
// belongs to one period of management lives in `session`, which every stop ends and replaces.
// Main thread only; the operations are spread over the files named after their concern.
class WindowManagerEngine {
public:
    // Fixed steps of the width and height commands (fractions) and the tab bar's height.
    static constexpr double widthStep = 0.05;
    static constexpr double heightStep = 0.1;
    static constexpr double tabBarHeight = 26;
    // Debounce delay after a layout pass.
    // A Space change is looked at again this much later.
    static constexpr double spaceChangeRecheckDelay = 0.4;
    // Focus.
    static constexpr double focusSettlingPeriod = 0.3;

    WindowManagerEngine(PreferencesStore& store, EngineServices services);
    ~WindowManagerEngine();
    WindowManagerEngine(const WindowManagerEngine&) = delete;
    WindowManagerEngine& operator=(const WindowManagerEngine&) = delete;

    // ---- State ----
    PreferencesStore& store;
    const EngineServices services;
    SpaceBeacons spaceBeacons;
    ApplicationRequestQueues applicationRequests;
    WindowServer windowServer;
    // The direction of the user's latest Space-switching swipe; the application replaces it.
    std::function<std::optional<HorizontalDirection>()> recentSpaceSwipeDirection;
    // Called after every start and stop that changed the running state.
    std::function<void()> onRunningStateChange;
    bool isRunning = false;
    std::shared_ptr<EngineSession> session;
    int layoutRevision = 0;

    const Preferences& preferences() const { return store.preferences(); }
    // The primary button as the pointer reports it now.
    bool isPrimaryButtonDown() const;
    // Whether the user turned management off for the display.
    bool isDisplayDisabled(const std::string& uuid) const;
    // Monotonic seconds: every deadline of the engine is measured on it.
    double now() const { return services.clock->monotonicTime(); }

    // One sentence for every invariant broken: the session's, and no tiled window floating or
    // standing on a display whose management is off. Empty when the engine is sound.
    std::vector<std::string> violatedInvariants() const;

    // ---- Requests to other applications ----
    void activate(const ManagedWindow& window);
    void raise(const ManagedWindow& window);

    // ---- Start, stop and configuration ----
    void start();
    void stop();
    LayoutConfiguration configuration(const Display& display) const;
    // Without a display: scroll alignment `nearest`.
    LayoutConfiguration configuration() const;
    void preferencesDidChange();

    // ---- Spaces and displays ----
    SpacesAndDisplays& spacesAndDisplays() { return spacesAndDisplays_; }
    const SpacesAndDisplays& spacesAndDisplays() const { return spacesAndDisplays_; }
    // The connected displays, as last read.
    const std::vector<Display>& displays() const { return spacesAndDisplays_.displays(); }
    void activeSpaceDidChange();

    // ---- The managed windows ----
    std::shared_ptr<ManagedWindow> managedWindow(const AccessibilityElement& element) const;
    std::shared_ptr<ManagedWindow> managedWindow(WindowIdentifier identifier) const;
    bool isTiled(const ManagedWindow& window) const;
    bool isFloating(const ManagedWindow& window) const;

    // ---- The concerns ----
    ApplicationObservation& applicationObservation() { return applicationObservation_; }
    const ApplicationObservation& applicationObservation() const { return applicationObservation_; }
    WindowAdmission& windowAdmission() { return windowAdmission_; }
    const WindowAdmission& windowAdmission() const { return windowAdmission_; }
    StripMembership& stripMembership() { return stripMembership_; }
    const StripMembership& stripMembership() const { return stripMembership_; }
    TabGroups& tabGroups() { return tabGroups_; }
    const TabGroups& tabGroups() const { return tabGroups_; }
    ArchiveRestoration& archiveRestoration() { return archiveRestoration_; }
    const ArchiveRestoration& archiveRestoration() const { return archiveRestoration_; }
    MinimizeTransitions& minimizeTransitions() { return minimizeTransitions_; }
    const MinimizeTransitions& minimizeTransitions() const { return minimizeTransitions_; }
    FloatingWindows& floatingWindows() { return floatingWindows_; }
    const FloatingWindows& floatingWindows() const { return floatingWindows_; }
    PointerGestures& pointerGestures() { return pointerGestures_; }
    const PointerGestures& pointerGestures() const { return pointerGestures_; }
    Workspaces& workspaces() { return workspaces_; }
    const Workspaces& workspaces() const { return workspaces_; }

    // ---- Focus ----
    std::optional<Display> display(const StripKey& key) const;
    SpaceKey activeSpaceKey(const Display& display) const;
    StripKey activeStripKey(const Display& display) const;
    bool isOnActiveSpace(const StripKey& key) const;
    std::optional<StripKey> focusedStripKey() const;
    std::vector<StripKey> activeStripKeys() const;
    // Whether the key is among `activeStripKeys()`, without building them.
    bool isShownStrip(const StripKey& key) const;
    bool isFrontmostWindow(const ManagedWindow& window) const;
    void revealFocusedColumn(const StripKey& key);
    void revealFocusedColumns();
    void recordWidthOfFocusedColumn(const StripKey& key);
    void focus(WindowIdentifier identifier);
    void requestFocus(WindowIdentifier identifier);
    void adoptFocus(std::optional<WindowIdentifier> identifier);
    void focusDidChange(const std::optional<FocusTracker::Settling>& settling);

    // The focused strip's key when it is active, else the active strip under the pointer.
    std::optional<StripKey> currentStripKey() const;

    // ---- Layout pass, animation, overlays and measurement ----
    void layout(LayoutAnimation animation);
    void applyFrames();
    // Brings the windows of the strips on each display's active Space into its visible frame.
    void returnWindowsToView();
    void refreshReportedFrame(ManagedWindow& window);
    Measurement& measurement() { return measurement_; }
    const Measurement& measurement() const { return measurement_; }
    // The animated offset while a spring has the strip, else its stored one.
    double shownViewOffset(const StripKey& key, const Strip& strip) const;

    // ---- Engine operations: commands, layout pass, overlays, measurement ----
    // What moves between layout passes: the shown view offsets and the windows' glides.
    ViewOffsetAnimator& animator() { return animator_; }
    const ViewOffsetAnimator& animator() const { return animator_; }
    // Remembers what it was given and shows nothing, until the application hands the engine its
    // panels through `useOverlays`.
    std::unique_ptr<OverlayCoordinating> overlays = std::make_unique<RecordingOverlayCoordinator>();
    // Replaces the overlays (the previous ones are hidden) and wires their clicks and drags back
    // into the engine.
    void useOverlays(std::unique_ptr<OverlayCoordinating> coordinator);

    // Every user command, whichever way it came.
    void perform(const Command& command);
    // Gives the strip's focused window the system focus (and the pointer, when it follows).
    void activateFocusedWindow(const StripKey& key);
    // From the minimap and the overview.
    void focusColumn(WindowIdentifier containing);
    void moveColumn(WindowIdentifier containing, int to);
    void move(ManagedWindow& window, const StripKey& target, InsertionPosition position);
    // Sends one frame unless it is the one last sent or the window is held by the user or by a
    // transition of its application.
    void apply(const Rect& frame, ManagedWindow& window, const std::set<std::int32_t>& applicationsInTransition);
    // The frame a window is actually given: parked at its display's edge when out of view.
    Rect presentedFrame(const Rect& frame, const Display& display) const;
    std::set<std::int32_t> applicationsInTransition() const;
    // The active strip of the managed display under the pointer, whether or not it exists yet.
    std::optional<StripKey> stripKeyUnderPointer() const;
    // The overview.
    void toggleOverview();

    // ---- Client surface: layout revision, window search, layout requests, window changes and
    // the layout document (what the MCP server calls) ----
    static constexpr double settlingRecheckInterval = 0.05;
    // The arrangement the revision last counted; kept across stops, like the revision.
    std::optional<LayoutFingerprint> arrangementAtLastRevision;

    // Advances first when the arrangement differs from the one the last read counted.
    int currentLayoutRevision();
    // Every managed window whose search text holds each space-separated term, by identifier.
    std::vector<std::shared_ptr<ManagedWindow>> windows(const std::string& matching) const;
    // Runs `completion` once on the main thread: when a measurement that completed after the
    // call asked for no frame again, when the engine does not run, or at the deadline.
    void whenLayoutSettles(double within, std::function<void()> completion);
    // Checks the whole request, then applies it; the keys of the strips it changed. Throws
    // ArrangementError, having changed nothing.
    std::set<StripKey> applyLayout(const LayoutRequest& request);
    // The key of the window's strip afterwards, else the one before, else none. Throws
    // ArrangementError; only a floating change made before the last check stays.
    std::optional<StripKey> updateWindow(WindowIdentifier identifier, const WindowChanges& changes);
    // With a selection: only those strips and their displays, without the three window lists.
    LayoutDocument layoutDocument(const std::optional<std::set<StripKey>>& strips, bool includesFrames);
    WindowSummary windowSummary(const ManagedWindow& window) const;

    // Shows nothing and remembers what it was given, until the application hands in the overview
    // panel through `useOverview`.
    std::unique_ptr<OverviewControlling> overview = std::make_unique<RecordingOverviewController>();
    // Replaces the overview (the previous one is hidden) and wires its choices back to the engine.
    void useOverview(std::unique_ptr<OverviewControlling> controller);

    // Callbacks handed to timers, queues and observers, the concerns' too, do nothing once the
    // engine is gone.
    template <typename Work>
    auto weakly(Work work) const {
        return lifetime_.guard(std::move(work));
    }

private:
    // ---- Engine operations (private) ----
    void performOnCurrentStrip(const Command& command);
    void movePointerToFocusedWindow(const StripKey& key);
    void moveFocusedWindowToNextDisplay();
    void keepWindowsWhereTheyAreShown(std::optional<double> duration);
    // Borrowed lookups for the frame pass, which runs too often to copy displays or to share
    // the ownership of windows.
    ManagedWindow* windowRecord(WindowIdentifier identifier) const;
    const Display* connectedDisplay(const StripKey& key) const;
    void beginPresentation();
    void presentWindowInView(const ManagedWindow& window, const Rect& presented, const Display& display);
    void presentTabBars(const Strip& strip, const StripGeometry& geometry, double offset, const Display& display);
    void presentMinimap(const StripKey& key, const Strip& strip, const StripGeometry& geometry, double offset,
                        const Display& display);
    void finishPresentation();

    mutable FramePassBuffers frameBuffers_;

    // Ends the session and what each concern keeps of it: nothing of it delivers afterwards.
    void endSession();
    // Builds and wires the collaborators of the layout pass (animator, overlays, overview).
    void connectCollaborators();
    void connectOverlays();
    void resetAnimator();
    void hideOverlaysAndOverview();

    void recheckFocusAfterSettling();
    std::optional<platform::RunningApplication> runningApplication(std::int32_t processIdentifier) const;

    // ---- Client surface (private) ----
    LayoutFingerprint layoutFingerprint() const;
    void checkSettling(double deadline, int baseline, std::function<void()> completion);
    LayoutRequest substitutingVisibleTabs(const LayoutRequest& request) const;
    StripKey resolveStripKey(const LayoutRequest::StripRequest& request) const;
    void checkColumns(const StripKey& key, const std::vector<ColumnArrangement>& columns);
    void checkCanJoin(const ManagedWindow& window, const StripKey& key);
    void validate(const ColumnWidth& width, const Display& display) const;
    void validateTileable(const ManagedWindow& window) const;
    static std::string list(const std::vector<WindowIdentifier>& identifiers);
    std::optional<std::string> applicationName(const ManagedWindow& window) const;
    LayoutDocument::Window windowReport(const ManagedWindow& window) const;
    std::optional<LayoutDocument::Display> displayReport(const Display& display,
                                                         const std::optional<std::set<StripKey>>& selection,
                                                         bool includesFrames) const;
    std::optional<LayoutDocument::Strip> stripReport(const StripKey& key, const Display& display,
                                                     bool includesFrames) const;

    // ---- The overview (private) ----
    void connectOverview();
    std::optional<OverviewRow> overviewRow(const StripKey& key, const Display& on, bool isCurrent) const;
    std::optional<OverviewRow> fullScreenRow(const StripKey& key, const std::vector<std::shared_ptr<ManagedWindow>>& of,
                                             const Display& on) const;

    platform::LifetimeToken<WindowManagerEngine> lifetime_{*this};
    ViewOffsetAnimator animator_{services.mainRunLoop};
    Measurement measurement_;
    Workspaces workspaces_;
    SpacesAndDisplays spacesAndDisplays_;
    TabGroups tabGroups_{*this};
    ApplicationObservation applicationObservation_{*this};
    WindowAdmission windowAdmission_{*this};
    StripMembership stripMembership_{*this};
    MinimizeTransitions minimizeTransitions_;
    FloatingWindows floatingWindows_;
    ArchiveRestoration archiveRestoration_;
    PointerGestures pointerGestures_;
    platform::Subscription preferencesSubscription_;
};

}  // namespace ovra
