/*
 * Turns what the desktop reports into engine work, and rereads applications on a timer to catch
 * what no notification told. Observers and workspace subscriptions end in the engine's membership,
 * focus, tab and layout parts, mostly followed by a layout. The timer path collects each
 * application's state on its request queue and applies the answer later, so an answer is checked
 * against the session and the observed applications before it counts. Both paths share the
 * observer map and the current interval: news shortens a backed-off interval, and quiet passes
 * lengthen it.
 */
#include "Ovra/Engine/ApplicationObservation.hpp"

#include <algorithm>
#include <utility>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace AXNotification = platform::AXNotification;

ApplicationObservation::ApplicationObservation(WindowManagerEngine& engine) : engine_(engine) {}

// `end` may already have run for the session; running it again finds everything empty and does
// nothing.
ApplicationObservation::~ApplicationObservation() { end(); }

// Can be called again for the same application at any time: launch, activation and the retry all
// come through here, and an application that already has an observer returns early. Only regular
// applications other than this process get one.
void ApplicationObservation::observe(const platform::RunningApplication& application) {
    const auto processIdentifier = application.processIdentifier;
    if (application.activationPolicy != platform::ActivationPolicy::regular) return;
    if (processIdentifier == engine_.services.workspace->currentProcessIdentifier()) return;
    if (observers_.count(processIdentifier)) return;

    // The callback captures the process identifier by value and finds this object again through
    // the engine, so it holds no pointer to it.
    auto observer = ApplicationObserver::make(
        *engine_.services.accessibility, processIdentifier,
        engine_.weakly([processIdentifier](WindowManagerEngine& engine, const std::string& notification,
                                           const AccessibilityElement& element) {
            engine.applicationObservation().handle(notification, element, processIdentifier);
        }));
    // An observer that cannot be made now is not an error. The application is remembered and tried
    // again at each reconciliation, or sooner when it is activated.
    if (!observer) {
        applicationsAwaitingObservation_.insert(processIdentifier);
        return;
    }
    applicationsAwaitingObservation_.erase(processIdentifier);
    // The observer is in place before the existing windows are looked for, so a window opened in
    // between is announced instead of waiting for the next reconciliation.
    observers_.insert_or_assign(processIdentifier, std::move(observer));
    engine_.windowAdmission().discoverWindows(processIdentifier);
}

void ApplicationObservation::observeApplicationsAwaitingObservation() {
    // Iterates over a copy, because `observe` and the branch for applications that have quit both
    // erase from the member set.
    const auto awaiting = applicationsAwaitingObservation_;
    for (const auto processIdentifier : awaiting) {
        if (auto application = engine_.services.workspace->runningApplication(processIdentifier)) {
            observe(*application);
        } else {
            applicationsAwaitingObservation_.erase(processIdentifier);
        }
    }
}

void ApplicationObservation::observeWorkspace() {
    using platform::WorkspaceNotification;
    using Application = std::optional<platform::RunningApplication>;
    // Wraps each workspace reaction so that the timer is brought forward first. Subscriptions are
    // kept in `workspaceObservations_` until `end` cancels them.
    auto observeWorkspace = [this](WorkspaceNotification notification, auto reaction) {
        workspaceObservations_.push_back(engine_.services.workspace->observe(
            notification, engine_.weakly([reaction](WindowManagerEngine& engine, const Application& application) {
                auto& observation = engine.applicationObservation();
                // Only an interval that has backed off is reset. Restarting a timer already at 2 s
                // on each event would let a steady stream of events postpone reconciliation
                // without end.
                if (engine.isRunning && observation.reconciliationInterval() > firstReconciliationInterval) {
                    observation.scheduleReconciliation(firstReconciliationInterval);
                }
                reaction(engine, application);
            })));
    };
    observeWorkspace(WorkspaceNotification::didLaunchApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         if (!application) return;
                         engine.applicationObservation().observe(*application);
                         engine.layout(LayoutAnimation::animated);
                     });
    observeWorkspace(WorkspaceNotification::didTerminateApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         if (application) engine.applicationObservation().forget(application->processIdentifier);
                     });
    // Activation is another chance to observe an application that was not ready, or not yet
    // regular, when it launched.
    observeWorkspace(WorkspaceNotification::didActivateApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         if (application) engine.applicationObservation().observe(*application);
                         engine.minimizeTransitions().watchForRestores();
                         engine.focusDidChange(std::nullopt);
                     });
    observeWorkspace(WorkspaceNotification::activeSpaceDidChange,
                     [](WindowManagerEngine& engine, const Application&) { engine.activeSpaceDidChange(); });
    // A display change does not bring reconciliation forward.
    workspaceObservations_.push_back(engine_.services.displayList->observeScreenParameters(
        engine_.weakly([](WindowManagerEngine& engine) { engine.spacesAndDisplays().displaysDidChange(); })));
}

void ApplicationObservation::observePointer() {
    using platform::MouseEventKind;
    // Monitors are optional at two levels: the service may be absent, and a single monitor may
    // fail to be made. Either way the engine goes on without those button events.
    if (const auto& monitors = engine_.services.eventMonitors) {
        if (auto released = monitors->addGlobalMonitor(
                MouseEventKind::leftMouseUp, engine_.weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) {
                    engine.pointerGestures().pointerButtonReleased();
                }))) {
            eventMonitors_.push_back(std::move(*released));
        }
        if (auto pressed = monitors->addGlobalMonitor(
                MouseEventKind::leftMouseDown, engine_.weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) {
                    engine.minimizeTransitions().pointerButtonPressed();
                }))) {
            eventMonitors_.push_back(std::move(*pressed));
        }
    }
    observePointerMovement();
}

// Brings the monitor in line with the current state and can be called after any change: it cancels
// when not wanted, keeps an existing monitor, and otherwise tries to make one.
void ApplicationObservation::observePointerMovement() {
    const bool wanted = engine_.isRunning && engine_.preferences().focusFollowsMouse;
    if (!wanted) {
        if (pointerMovementMonitor_) pointerMovementMonitor_->cancel();
        pointerMovementMonitor_.reset();
        return;
    }
    if (pointerMovementMonitor_ || !engine_.services.eventMonitors) return;
    // Stays absent when it cannot be made.
    pointerMovementMonitor_ = engine_.services.eventMonitors->addGlobalMonitor(
        platform::MouseEventKind::mouseMoved,
        engine_.weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) { engine.pointerGestures().pointerMoved(); }));
}

// Reacts to one accessibility notification of an observed application. The order matters: the
// focused window is noted and the timer brought forward even while the application is in
// transition, and only then are notifications other than miniaturization dropped.
void ApplicationObservation::handle(const std::string& notification, const AccessibilityElement& element,
                                    std::int32_t processIdentifier) {
    if (!engine_.isRunning) return;
    if (notification == AXNotification::focusedWindowChanged || notification == AXNotification::mainWindowChanged) {
        engine_.tabGroups().noteFocusedWindow(element, processIdentifier);
    }
    if (reconciliationInterval_ > firstReconciliationInterval) scheduleReconciliation(firstReconciliationInterval);
    const bool isMiniaturization = notification == AXNotification::windowMiniaturized ||
                                   notification == AXNotification::windowDeminiaturized;
    // Miniaturization notifications must pass, since they are what reports the end of a minimize
    // transition below. The others are ignored until the transition is over.
    if (!isMiniaturization && engine_.stripMembership().isApplicationInTransition(processIdentifier)) return;

    auto updateMembershipOfApplication = [this, processIdentifier] {
        // Loops over a copy of the window map, so a membership update may change the session's
        // windows without invalidating the iteration.
        for (const auto& [identifier, window] : std::map(engine_.session->windows())) {
            if (window->processIdentifier == processIdentifier) engine_.stripMembership().updateMembership(*window, std::nullopt);
        }
    };

    if (notification == AXNotification::windowCreated) {
        // The element is captured by value because registration runs only after the delay, when
        // the notification's reference is long gone.
        engine_.session->perform(admissionDelay,
                                 engine_.weakly([element, processIdentifier](WindowManagerEngine& engine) {
                                     engine.windowAdmission().registerWindow(element, processIdentifier);
                                     engine.layout(LayoutAnimation::animated);
                                 }));
    } else if (notification == AXNotification::elementDestroyed) {
        // A destroyed element that belongs to no managed window needs no layout.
        if (auto window = engine_.managedWindow(element)) {
            engine_.stripMembership().unregister(*window);
            engine_.layout(LayoutAnimation::animated);
        }
    } else if (notification == AXNotification::focusedWindowChanged ||
               notification == AXNotification::mainWindowChanged) {
        engine_.tabGroups().noticeFocusedTabBehind(element, processIdentifier);
        engine_.focusDidChange(std::nullopt);
    } else if (notification == AXNotification::windowMoved) {
        engine_.tabGroups().noticeNewlyVisibleTab(element, processIdentifier);
        engine_.pointerGestures().windowDidMove(element);
    } else if (notification == AXNotification::windowResized) {
        engine_.pointerGestures().windowDidResize(element);
    } else if (isMiniaturization) {
        // The transition is ended first, so the membership update, focus change and layout after
        // it work with the outcome and not with the state before it.
        engine_.minimizeTransitions().transitionDidEnd(element, notification == AXNotification::windowMiniaturized);
        updateMembershipOfApplication();
        engine_.focusDidChange(std::nullopt);
        engine_.layout(LayoutAnimation::animated);
    } else {
        // Any other notification may affect whether windows belong in the strip, so all of the
        // application's windows are checked again, not just the element named.
        updateMembershipOfApplication();
        engine_.layout(LayoutAnimation::animated);
    }
}

// Replaces any pending timer, so at most one is waiting. Each timer fires once and schedules its
// successor with twice its own interval, capped at the longest: 2 s, 4 s, 8 s, then 8 s again for
// as long as nothing resets it.
void ApplicationObservation::scheduleReconciliation(double interval) {
    if (reconciliationTimer_) reconciliationTimer_->cancel();
    reconciliationInterval_ = interval;
    reconciliationTimer_ = engine_.services.mainRunLoop.scheduleTimer(
        interval, false, platform::TimerModes::common, engine_.weakly([interval](WindowManagerEngine& engine) {
            if (!engine.isRunning) return;
            engine.applicationObservation().reconcile();
            engine.applicationObservation().scheduleReconciliation(
                std::min(interval * 2, longestReconciliationInterval));
        }));
}

// Starts a pass over all observed applications. Displays, Spaces and missing window numbers are
// brought up to date first, then one read per application is queued; the results arrive later in
// the overload that takes a state.
void ApplicationObservation::reconcile() {
    engine_.spacesAndDisplays().displaysDidChange();
    engine_.spacesAndDisplays().refreshActiveSpaces();
    engine_.windowAdmission().resolveMissingWindowNumbers();
    observeApplicationsAwaitingObservation();

    for (const auto& [processIdentifier, observer] : observers_) {
        if (engine_.stripMembership().isApplicationInTransition(processIdentifier)) continue;
        // The insertion fails while an earlier read is unanswered, so a slow application does not
        // pile up reads. If the timer fires after 2 s and again 4 s later, an application needing
        // 5 s to answer is skipped the second time.
        if (!applicationsBeingReconciled_.insert(processIdentifier).second) continue;

        // The elements are copied out here, so the read on the request queue does not touch the
        // session's windows.
        std::vector<std::pair<WindowIdentifier, AccessibilityElement>> known;
        for (const auto& [identifier, window] : engine_.session->windows()) {
            if (window->processIdentifier == processIdentifier) known.emplace_back(identifier, window->element);
        }
        const AccessibilityElement application = observer->application();
        // Held weakly, so a slow read neither keeps an ended session alive nor passes for one of
        // the next session.
        std::weak_ptr<EngineSession> readFor = engine_.session;
        engine_.applicationRequests[processIdentifier].read(
            [application, known = std::move(known)] {
                ApplicationState state;
                state.windows = application.windows();
                for (const auto& [identifier, element] : known) {
                    // A window whose state cannot be read is left out, which leaves it as it is.
                    // Only a state that was read and says the window no longer exists leads to its
                    // removal.
                    if (auto windowState = element.state()) state.windowStates.insert_or_assign(identifier, *windowState);
                }
                return state;
            },
            [readFor, reconcile = engine_.weakly([processIdentifier = processIdentifier](
                                    WindowManagerEngine& self, const std::shared_ptr<EngineSession>& startedFor,
                                    const ApplicationState& state) {
                 // The read belongs to the session it was started for; an ended session's reads
                 // were all forgotten with it.
                 if (self.session != startedFor) return;
                 auto& observation = self.applicationObservation();
                 // Cleared before the remaining checks, so that an answer that is then discarded
                 // does not block the application's later reads.
                 observation.applicationsBeingReconciled_.erase(processIdentifier);
                 // An answer for an ended session, or for an application no longer observed
                 // (it quit meanwhile), would only bring back windows that are gone.
                 if (!self.isRunning) return;
                 if (!observation.observers_.count(processIdentifier)) return;
                 observation.reconcile(processIdentifier, state);
             })](ApplicationState state) {
                if (const auto startedFor = readFor.lock()) reconcile(startedFor, state);
            });
    }
}

// Applies one read: registers listed windows, corrects window numbers, then updates each known
// window. Layout runs once at the end, and only if something changed.
void ApplicationObservation::reconcile(std::int32_t processIdentifier, const ApplicationState& state) {
    // A transition may have begun between the read and its answer, and the state read would then
    // be outdated.
    if (engine_.stripMembership().isApplicationInTransition(processIdentifier)) return;
    bool changed = false;
    for (const auto& element : state.windows) {
        if (engine_.windowAdmission().registerWindow(element, processIdentifier)) changed = true;
    }
    if (engine_.windowAdmission().exchangeCrossedWindowNumbers(processIdentifier, state.windowStates)) changed = true;
    // Taken as a copy after window numbers have been exchanged, so all windows in this pass are
    // judged against the same reading.
    const auto onScreen = engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    engine_.windowAdmission().renewVanishedWindowNumbers(processIdentifier, state.windowStates, onScreen);

    for (const auto& [identifier, windowState] : state.windowStates) {
        auto window = engine_.managedWindow(identifier);
        // The window may have been unregistered since the read began.
        if (!window) continue;
        if (!windowState.exists) {
            engine_.stripMembership().unregister(*window);
            changed = true;
            continue;
        }
        if (windowState.title) window->title = *windowState.title;
        // Being on screen is judged by window number, so a window without one keeps its tab flag
        // and its count.
        if (window->windowNumber) {
            if (onScreen.count(*window->windowNumber)) {
                window->consecutiveOffScreenObservations = 0;
                if (window->isBackgroundTab) {
                    window->isBackgroundTab = false;
                    if (engine_.stripMembership().updateMembership(*window, windowState)) changed = true;
                }
            } else if (const auto key = engine_.session->strips.key(identifier); key && engine_.isOnActiveSpace(*key)) {
                // One absence may be momentary, so a window counts as a background tab only after
                // two in a row: the first makes the count 1 and changes nothing, the second makes
                // it 2 and sets the flag. Being seen resets it to 0. Windows on inactive Spaces
                // are not counted, as they are expected to be off screen.
                window->consecutiveOffScreenObservations += 1;
                if (window->consecutiveOffScreenObservations >= 2) {
                    window->isBackgroundTab = true;
                    if (engine_.stripMembership().updateMembership(*window, windowState)) changed = true;
                }
            }
        }
        // Both results are stored before they are combined. Joining the calls directly with ||
        // would skip following the window whenever its membership had changed.
        const bool membershipChanged = engine_.stripMembership().updateMembership(*window, windowState);
        const bool followed = engine_.stripMembership().followWindowToActiveSpace(*window, onScreen, windowState);
        if (membershipChanged || followed) changed = true;

        // The Space is recorded only while the full-screen window is on screen. When it is off
        // screen the last recorded value stays, since the active strip would then be a different
        // one.
        if (!windowState.isFullScreen) {
            window->fullScreenSpace.reset();
        } else if (window->windowNumber && onScreen.count(*window->windowNumber)) {
            window->fullScreenSpace = engine_.stripMembership().activeStripKey(*window, windowState);
        }
    }

    // A pass without changes leaves the timer alone, which is what lets the interval keep
    // doubling.
    if (!changed) return;
    if (engine_.isRunning && reconciliationInterval_ > firstReconciliationInterval) {
        scheduleReconciliation(firstReconciliationInterval);
    }
    engine_.layout(LayoutAnimation::immediate);
}

// Drops everything held for an application that has quit. Its requests and observer go first, so
// an answer arriving later finds no observer and is discarded.
void ApplicationObservation::forget(std::int32_t processIdentifier) {
    engine_.applicationRequests.remove(processIdentifier);
    engine_.tabGroups().forget(processIdentifier);
    observers_.erase(processIdentifier);
    applicationsAwaitingObservation_.erase(processIdentifier);
    // Collected before unregistering, which changes the map being read; the shared pointers keep
    // each window alive through its own removal.
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (window->processIdentifier == processIdentifier) windows.push_back(window);
    }
    if (windows.empty()) return;
    for (const auto& window : windows) engine_.stripMembership().unregister(*window);
    engine_.layout(LayoutAnimation::animated);
}

// The pointer is borrowed: it is valid until `forget` or `end` destroys the observer.
ApplicationObserver* ApplicationObservation::observer(std::int32_t processIdentifier) const {
    const auto found = observers_.find(processIdentifier);
    return found == observers_.end() ? nullptr : found->second.get();
}

std::set<std::int32_t> ApplicationObservation::observedApplications() const {
    std::set<std::int32_t> result;
    for (const auto& [processIdentifier, observer] : observers_) result.insert(processIdentifier);
    return result;
}

void ApplicationObservation::releasePointerButtonMonitors() {
    for (auto& monitor : eventMonitors_) monitor.cancel();
    eventMonitors_.clear();
}

// Releases in an order that stops new work first: the timer, then the notifications and monitors,
// then the observers and the bookkeeping.
void ApplicationObservation::end() {
    if (reconciliationTimer_) reconciliationTimer_->cancel();
    reconciliationTimer_.reset();
    // At 0 the interval no longer counts as backed off, so the comparisons with the first interval
    // do not start a timer.
    reconciliationInterval_ = 0;
    for (auto& observation : workspaceObservations_) observation.cancel();
    workspaceObservations_.clear();
    releasePointerButtonMonitors();
    if (pointerMovementMonitor_) pointerMovementMonitor_->cancel();
    pointerMovementMonitor_.reset();
    // Observers stop delivering the moment they are destroyed.
    observers_.clear();
    applicationsAwaitingObservation_.clear();
    applicationsBeingReconciled_.clear();
}

}  // namespace ovra
