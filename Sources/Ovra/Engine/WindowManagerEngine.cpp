/*
 * Builds the engine, tears it down, and answers short questions about the windows it manages. The
 * constructor hands the engine itself to its concerns, which reach each other and the current
 * session through it. Window lookups go through the session, so their answers change with it,
 * while requests to other applications leave through a queue picked by process identifier.
 * Deferred callbacks are wrapped by `weakly`, which makes teardown order matter.
 */
#include "Ovra/Engine/WindowManagerEngine.hpp"

#include <algorithm>

namespace ovra {

// The parameter `services` is moved from in the second initializer and hides the member of that
// name, so everything after it must read `this->services`. Members are built in the order the
// header declares them, so `services` has to stay declared ahead of the collaborators that use it.
WindowManagerEngine::WindowManagerEngine(PreferencesStore& store, EngineServices services)
    : store(store),
      services(std::move(services)),
      spaceBeacons(*this->services.ownWindows, *this->services.displayList),
      applicationRequests(this->services.mainRunLoop, this->services.clock, this->services.requestQueues),
      windowServer(*this->services.windowList, *this->services.clock),
      recentSpaceSwipeDirection([] { return std::optional<HorizontalDirection>(); }),
      session(std::make_shared<EngineSession>(this->services.mainRunLoop)),
      measurement_(*this),
      workspaces_(*this),
      spacesAndDisplays_(*this),
      minimizeTransitions_(*this),
      floatingWindows_(*this),
      archiveRestoration_(*this),
      pointerGestures_(*this) {
    connectCollaborators();
    // Duplicates are removed before the current value is dropped, so that assigning a value
    // equal to the current one is never taken for a change.
    preferencesSubscription_ = store.preferencesPublisher()
                                   .removeDuplicates()
                                   .dropFirst()
                                   .receiveOn(this->services.mainRunLoop)
                                   .sink(weakly([](WindowManagerEngine& engine, const Preferences&) {
                                       engine.preferencesDidChange();
                                   }));
}

// The lifetime ends first, so that a guarded callback arriving during the rest of the teardown
// does nothing.
WindowManagerEngine::~WindowManagerEngine() {
    lifetime_.end();
    preferencesSubscription_.cancel();
    endSession();
}

// Leaves the ended session object in place; `session` is not reset here.
void WindowManagerEngine::endSession() {
    session->end();
    measurement_.end();
    workspaces_.end();
    spacesAndDisplays_.end();
    applicationObservation_.end();
    stripMembership_.end();
    minimizeTransitions_.end();
    floatingWindows_.end();
    archiveRestoration_.end();
    pointerGestures_.end();
    tabGroups_.end();
}

// A Space switch is adopted at once and looked at again a little later, when the system has
// finished moving windows for it.
void WindowManagerEngine::activeSpaceDidChange() {
    spacesAndDisplays_.adoptActiveSpace();
    session->perform(spaceChangeRecheckDelay,
                     weakly([](WindowManagerEngine& engine) { engine.spacesAndDisplays().adoptActiveSpace(); }));
}

void WindowManagerEngine::activate(const ManagedWindow& window) {
    auto accessibility = services.accessibility;
    // The request captures copies of the element and process identifier, not the window, so it
    // doesn't depend on the record still existing when the queue runs it.
    applicationRequests[window.processIdentifier].send(
        [element = window.element, processIdentifier = window.processIdentifier, accessibility] {
            element.activateWindow(processIdentifier, *accessibility);
        });
}

void WindowManagerEngine::raise(const ManagedWindow& window) {
    applicationRequests[window.processIdentifier].send(
        [element = window.element] { element.element.performAction(platform::AXAction::raise); });
}

std::optional<platform::RunningApplication> WindowManagerEngine::runningApplication(
    std::int32_t processIdentifier) const {
    return services.workspace->runningApplication(processIdentifier);
}

bool WindowManagerEngine::isDisplayDisabled(const std::string& uuid) const {
    const auto& disabled = preferences().disabledDisplays;
    return std::find(disabled.begin(), disabled.end(), uuid) != disabled.end();
}

// Bit 0 is the primary button: a mask of 3 (two buttons held) gives true, a mask of 2 gives false.
bool WindowManagerEngine::isPrimaryButtonDown() const { return (services.pointer->pressedButtons() & 1U) != 0; }

bool WindowManagerEngine::isTiled(const ManagedWindow& window) const {
    return session->strips.key(window.identifier).has_value();
}

// The first answer wins: the override in either direction, then a floating rule, then the window's
// nature. An override of false therefore keeps a window from floating even under a floating rule.
// A rule with another behavior does not force tiling; it falls through to `floatsByNature`.
bool WindowManagerEngine::isFloating(const ManagedWindow& window) const {
    if (window.floatingOverride) return *window.floatingOverride;
    if (const auto rule = preferences().rule(window.bundleIdentifier);
        rule && rule->behavior == ApplicationRule::Behavior::floating) {
        return true;
    }
    return window.floatsByNature;
}

// Goes from element to identifier to window, and gives null when either step finds nothing.
std::shared_ptr<ManagedWindow> WindowManagerEngine::managedWindow(const AccessibilityElement& element) const {
    const auto found = session->identifiersByElement().find(element);
    if (found == session->identifiersByElement().end()) return nullptr;
    return managedWindow(found->second);
}

std::shared_ptr<ManagedWindow> WindowManagerEngine::managedWindow(WindowIdentifier identifier) const {
    const auto found = session->windows().find(identifier);
    return found == session->windows().end() ? nullptr : found->second;
}

}  // namespace ovra
