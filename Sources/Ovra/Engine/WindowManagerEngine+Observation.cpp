/*
 * Turns what the system reports about applications, windows, displays and the pointer into changes
 * of the session, followed by a layout where windows may have to move. Notifications reach handle
 * through one observer per application. Beside them a timer runs reconcile, which reads the
 * windows of each observed application and makes up for what the notifications did not tell. Both
 * share one interval: it doubles while things are quiet and returns to its first value on an event
 * or a change found. An application that cannot be observed yet waits in the session and is tried
 * again at each reconciliation.
 */
#include <algorithm>
#include <utility>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace AXNotification = platform::AXNotification;

// May be called repeatedly for the same application: one that already has an observer is left
// alone. Only regular applications are taken, and not the engine's own process.
void WindowManagerEngine::observe(const platform::RunningApplication& application) {
    const auto processIdentifier = application.processIdentifier;
    if (application.activationPolicy != platform::ActivationPolicy::regular) return;
    if (processIdentifier == services.workspace->currentProcessIdentifier()) return;
    if (session->observers.count(processIdentifier)) return;

    auto observer = ApplicationObserver::make(
        *services.accessibility, processIdentifier,
        weakly([processIdentifier](WindowManagerEngine& engine, const std::string& notification,
                                   const AccessibilityElement& element) {
            engine.handle(notification, element, processIdentifier);
        }));
    // The application stays on the waiting list, which reconcile and a later activation both work
    // through or clear by calling this method again.
    if (!observer) {
        session->applicationsAwaitingObservation.insert(processIdentifier);
        return;
    }
    session->applicationsAwaitingObservation.erase(processIdentifier);
    session->observers.insert_or_assign(processIdentifier, std::move(observer));
    // Windows that were open before the observer existed send no creation notification, so they
    // are looked up here. The observer is stored first, so that anything it reports from now on
    // finds the application already observed.
    discoverWindows(processIdentifier);
}

void WindowManagerEngine::observeApplicationsAwaitingObservation() {
    // A copy, because observe adds to and removes from the original while the loop runs.
    const auto awaiting = session->applicationsAwaitingObservation;
    for (const auto processIdentifier : awaiting) {
        if (auto application = runningApplication(processIdentifier)) {
            observe(*application);
        } else {
            // The application has quit, so there is nothing to wait for.
            session->applicationsAwaitingObservation.erase(processIdentifier);
        }
    }
}

void WindowManagerEngine::observeWorkspace() {
    using platform::WorkspaceNotification;
    using Application = std::optional<platform::RunningApplication>;
    // Wraps every reaction below, so that reconciliation is brought forward before the reaction
    // itself runs.
    auto observeWorkspace = [this](WorkspaceNotification notification, auto reaction) {
        session->workspaceObservations.push_back(services.workspace->observe(
            notification, weakly([reaction](WindowManagerEngine& engine, const Application& application) {
                // Only a slowed timer is restarted. Restarting one that already runs at the first
                // interval would push it back with each event, and a steady stream of events would
                // keep it from ever firing.
                if (engine.isRunning && engine.session->reconciliationInterval > firstReconciliationInterval) {
                    engine.scheduleReconciliation(firstReconciliationInterval);
                }
                reaction(engine, application);
            })));
    };
    observeWorkspace(WorkspaceNotification::didLaunchApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         if (!application) return;
                         engine.observe(*application);
                         engine.layout(LayoutAnimation::animated);
                     });
    observeWorkspace(WorkspaceNotification::didTerminateApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         if (application) engine.forget(application->processIdentifier);
                     });
    observeWorkspace(WorkspaceNotification::didActivateApplication,
                     [](WindowManagerEngine& engine, const Application& application) {
                         // Gives an application that could not be observed at launch another try;
                         // for one already observed this does nothing.
                         if (application) engine.observe(*application);
                         engine.minimizeTransitions().watchForRestores();
                         engine.focusDidChange(std::nullopt);
                     });
    observeWorkspace(WorkspaceNotification::activeSpaceDidChange,
                     [](WindowManagerEngine& engine, const Application&) { engine.activeSpaceDidChange(); });
    // A display change does not bring reconciliation forward.
    session->workspaceObservations.push_back(services.displayList->observeScreenParameters(
        weakly([](WindowManagerEngine& engine) { engine.displaysDidChange(); })));
}

// Looks twice: at once, so that the change shows without delay, and again a little later for
// whatever had not settled at the first look.
void WindowManagerEngine::activeSpaceDidChange() {
    adoptActiveSpace();
    session->perform(spaceChangeRecheckDelay,
                     weakly([](WindowManagerEngine& engine) { engine.adoptActiveSpace(); }));
}

void WindowManagerEngine::observePointer() {
    using platform::MouseEventKind;
    // Each monitor is requested on its own, so if one cannot be made the other still works. Those
    // that are made are kept in the session.
    if (const auto& monitors = services.eventMonitors) {
        if (auto released = monitors->addGlobalMonitor(
                MouseEventKind::leftMouseUp,
                weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) {
                    engine.pointerGestures().pointerButtonReleased();
                }))) {
            session->eventMonitors.push_back(std::move(*released));
        }
        if (auto pressed = monitors->addGlobalMonitor(
                MouseEventKind::leftMouseDown,
                weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) {
                    engine.minimizeTransitions().pointerButtonPressed();
                }))) {
            session->eventMonitors.push_back(std::move(*pressed));
        }
    }
    observePointerMovement();
}

// Brings the movement monitor in line with the preference, so it can be called again after each
// change: it cancels the monitor when it is not wanted, and keeps an existing one instead of
// adding a second.
void WindowManagerEngine::observePointerMovement() {
    const bool wanted = isRunning && preferences().focusFollowsMouse;
    if (!wanted) {
        if (session->pointerMovementMonitor) session->pointerMovementMonitor->cancel();
        session->pointerMovementMonitor.reset();
        return;
    }
    if (session->pointerMovementMonitor || !services.eventMonitors) return;
    // Stays absent when it cannot be made.
    session->pointerMovementMonitor = services.eventMonitors->addGlobalMonitor(
        platform::MouseEventKind::mouseMoved,
        weakly([](WindowManagerEngine& engine, const platform::MouseEvent&) {
            engine.pointerGestures().pointerMoved();
        }));
}

// Sorts one notification to the part that deals with it. An event also brings a slowed
// reconciliation forward, even if the notification is then ignored because of a transition.
void WindowManagerEngine::handle(const std::string& notification, const AccessibilityElement& element,
                                 std::int32_t processIdentifier) {
    if (!isRunning) return;
    if (session->reconciliationInterval > firstReconciliationInterval) {
        scheduleReconciliation(firstReconciliationInterval);
    }
    const bool isMiniaturization = notification == AXNotification::windowMiniaturized ||
                                   notification == AXNotification::windowDeminiaturized;
    // During a minimise or restore the application's other notifications are dropped, since they
    // describe states in between. The two that report the end of a transition must pass, or it
    // would last until its deadline.
    if (!isMiniaturization && isApplicationInTransition(processIdentifier)) return;

    auto updateMembershipOfApplication = [this, processIdentifier] {
        // Walks a copy of the map, so changes to the session's windows cannot upset the loop, and
        // the copied pointers keep each record alive meanwhile.
        for (const auto& [identifier, window] : std::map(session->windows)) {
            if (window->processIdentifier == processIdentifier) updateMembership(*window, std::nullopt);
        }
    };

    if (notification == AXNotification::windowCreated) {
        // A new window is registered only after a delay. The element is captured by value because
        // the notification is long over by then.
        session->perform(admissionDelay, weakly([element, processIdentifier](WindowManagerEngine& engine) {
                             engine.registerWindow(element, processIdentifier);
                             engine.layout(LayoutAnimation::animated);
                         }));
    } else if (notification == AXNotification::elementDestroyed) {
        // An element that belongs to no known window is ignored, without a layout.
        if (auto window = managedWindow(element)) {
            unregister(*window);
            layout(LayoutAnimation::animated);
        }
    } else if (notification == AXNotification::focusedWindowChanged ||
               notification == AXNotification::mainWindowChanged) {
        focusDidChange(std::nullopt);
    } else if (notification == AXNotification::windowMoved) {
        noticeNewlyVisibleTab(element, processIdentifier);
        pointerGestures_.windowDidMove(element);
    } else if (notification == AXNotification::windowResized) {
        pointerGestures_.windowDidResize(element);
    } else if (isMiniaturization) {
        // The end of the transition has to be noted before the membership is updated: while one
        // runs, belongsInStrip goes by its kind and not by the window's real state.
        minimizeTransitions_.transitionDidEnd(element, notification == AXNotification::windowMiniaturized);
        updateMembershipOfApplication();
        focusDidChange(std::nullopt);
        layout(LayoutAnimation::animated);
    } else {
        // Any other notification has all windows of the application examined again, not just the
        // element it came with.
        updateMembershipOfApplication();
        layout(LayoutAnimation::animated);
    }
}

// Keeps a single timer by cancelling the one before. Each firing plans the next at twice the
// interval up to the limit: with a first interval of 2 and a limit of 10 the waits are 2, 4, 8,
// 10, 10.
void WindowManagerEngine::scheduleReconciliation(double interval) {
    if (session->reconciliationTimer) session->reconciliationTimer->cancel();
    session->reconciliationInterval = interval;
    session->reconciliationTimer = services.mainRunLoop.scheduleTimer(
        interval, false, platform::TimerModes::common, weakly([interval](WindowManagerEngine& engine) {
            if (!engine.isRunning) return;
            engine.reconcile();
            engine.scheduleReconciliation(std::min(interval * 2, longestReconciliationInterval));
        }));
}

// Displays, Spaces and window numbers are brought up to date first, because the decisions about
// single windows rest on them. Then one read per observed application is started, and its answer
// goes to the other reconcile.
void WindowManagerEngine::reconcile() {
    displaysDidChange();
    refreshActiveSpaces();
    resolveMissingWindowNumbers();
    observeApplicationsAwaitingObservation();

    for (const auto& [processIdentifier, observer] : session->observers) {
        if (isApplicationInTransition(processIdentifier)) continue;
        // The insertion fails while an earlier read of this application is unanswered, so a slow
        // application has at most one reconciliation read open.
        if (!session->applicationsBeingReconciled.insert(processIdentifier).second) continue;

        // The read works on copied identifiers and elements and needs nothing from the session,
        // which may change before it is done.
        std::vector<std::pair<WindowIdentifier, AccessibilityElement>> known;
        for (const auto& [identifier, window] : session->windows) {
            if (window->processIdentifier == processIdentifier) known.emplace_back(identifier, window->element);
        }
        const AccessibilityElement application = observer->application();
        std::weak_ptr<EngineSession> readFor = session;
        applicationRequests[processIdentifier].read(
            [application, known = std::move(known)] {
                ApplicationState state;
                state.windows = application.windows();
                for (const auto& [identifier, element] : known) {
                    // A window that gives no state is left out of the answer and so is not judged
                    // this time. That differs from a state saying the window no longer exists,
                    // which unregisters it.
                    if (auto windowState = element.state()) state.windowStates.insert_or_assign(identifier, *windowState);
                }
                return state;
            },
            [engine = weakEngine(), readFor, processIdentifier = processIdentifier](ApplicationState state) {
                auto startedFor = readFor.lock();
                // The mark is taken back before any of the checks below can return; otherwise the
                // application would be passed over in all later reconciliations of that session.
                if (startedFor) startedFor->applicationsBeingReconciled.erase(processIdentifier);
                auto locked = engine.lock();
                if (!locked || !startedFor) return;
                WindowManagerEngine& self = **locked;
                // An answer for an ended session, or for an application no longer observed
                // (it quit meanwhile), would only bring back windows that are gone.
                if (!self.isRunning || self.session != startedFor) return;
                if (!self.session->observers.count(processIdentifier)) return;
                self.reconcile(processIdentifier, state);
            });
    }
}

void WindowManagerEngine::reconcile(std::int32_t processIdentifier, const ApplicationState& state) {
    // Asked again, as a transition may have begun between the start of the read and its answer.
    if (isApplicationInTransition(processIdentifier)) return;
    bool changed = false;
    for (const auto& element : state.windows) {
        if (registerWindow(element, processIdentifier)) changed = true;
    }
    const auto onScreen = windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);

    for (const auto& [identifier, windowState] : state.windowStates) {
        auto window = managedWindow(identifier);
        // The window may have been unregistered since the read began.
        if (!window) continue;
        if (!windowState.exists) {
            unregister(*window);
            changed = true;
            continue;
        }
        if (windowState.title) window->title = *windowState.title;
        if (window->windowNumber) {
            if (onScreen.count(*window->windowNumber)) {
                window->consecutiveOffScreenObservations = 0;
                if (window->isBackgroundTab) {
                    window->isBackgroundTab = false;
                    if (updateMembership(*window, windowState)) changed = true;
                }
            } else if (const auto key = session->strips.key(identifier); key && isOnActiveSpace(*key)) {
                window->consecutiveOffScreenObservations += 1;
                // One miss is not enough. The first raises the count to 1 and changes nothing; the
                // second makes it 2, the window is taken for a background tab and gives up its
                // slot. Any sighting in between starts again from 0.
                if (window->consecutiveOffScreenObservations >= 2) {
                    window->isBackgroundTab = true;
                    if (updateMembership(*window, windowState)) changed = true;
                }
            }
        }
        const bool membershipChanged = updateMembership(*window, windowState);
        // Called on its own line, not behind the || below, where a changed membership would skip
        // it and leave its start time out of date.
        const bool followed = followWindowToActiveSpace(*window, onScreen, windowState);
        if (membershipChanged || followed) changed = true;

        if (!windowState.isFullScreen) {
            window->fullScreenSpace.reset();
        } else if (window->windowNumber && onScreen.count(*window->windowNumber)) {
            window->fullScreenSpace = activeStripKey(*window, windowState);
        }
    }

    // Without a change there is no layout, and the timer goes on slowing down.
    if (!changed) return;
    if (isRunning && session->reconciliationInterval > firstReconciliationInterval) {
        scheduleReconciliation(firstReconciliationInterval);
    }
    // Corrections found by reading are applied at once, without motion.
    layout(LayoutAnimation::immediate);
}

// Requests and observer go first: an answer still on its way then finds no observer and is
// dropped, so it cannot bring the windows back.
void WindowManagerEngine::forget(std::int32_t processIdentifier) {
    applicationRequests.remove(processIdentifier);
    session->observers.erase(processIdentifier);
    session->applicationsAwaitingObservation.erase(processIdentifier);
    // Collected beforehand because unregister takes each window out of the map being walked. The
    // shared pointers also keep the records alive until all are done.
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (const auto& [identifier, window] : session->windows) {
        if (window->processIdentifier == processIdentifier) windows.push_back(window);
    }
    if (windows.empty()) return;
    for (const auto& window : windows) unregister(*window);
    layout(LayoutAnimation::animated);
}

}  // namespace ovra
