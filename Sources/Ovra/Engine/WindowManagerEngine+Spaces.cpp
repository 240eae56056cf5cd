/*
 * Keeps the session in step with the displays and the Space active on each. Both change handlers
 * refresh the active Spaces first, since that drops strips of removed Spaces, then clear the
 * applied frames of all windows and finish with an immediate layout. A change of displays also
 * moves windows between displays and discards accepted widths before that layout.
 */
#include <string>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/System/EngineLog.hpp"

namespace ovra {

void WindowManagerEngine::refreshActiveSpaces() {
    for (const auto& display : displays) {
        const auto active = spaceBeacons.activeSpace(display);
        std::optional<std::uint64_t> previous;
        // Read before the entry is overwritten, because the order records the new Space together
        // with the one it replaced. A display seen for the first time has no previous Space.
        if (const auto found = session->activeSpaces.find(display.uuid); found != session->activeSpaces.end()) {
            previous = found->second;
        }
        session->activeSpaces.insert_or_assign(display.uuid, active.space);
        auto& order = session->spaceOrders[display.uuid];
        // Removed Spaces leave the order before the active one is recorded, so it is placed among
        // those that remain.
        order.remove(active.removed);
        order.record(active.space, previous, recentSpaceSwipeDirection ? recentSpaceSwipeDirection() : std::nullopt);

        // A Space can hold several strips, one for each workspace, so all keys are searched for
        // it.
        for (const auto gone : active.removed) {
            session->shownWorkspaces.erase(SpaceKey{display.uuid, gone});
            for (const auto& key : session->strips.keys()) {
                if (key.displayUUID != display.uuid || key.space != gone) continue;
                // The windows stay managed and are placed again by their next membership update.
                for (const auto identifier : session->strips.removeStrip(key)) {
                    if (auto window = managedWindow(identifier)) window->appliedFrame.reset();
                }
            }
        }
    }
}

// Adopts the Space at once and again after a delay. The engine may stop in between, which is why
// adoptActiveSpace checks isRunning itself.
void WindowManagerEngine::activeSpaceDidChange() {
    adoptActiveSpace();
    session->perform(spaceChangeRecheckDelay,
                     weakly([](WindowManagerEngine& engine) { engine.adoptActiveSpace(); }));
}

void WindowManagerEngine::adoptActiveSpace() {
    if (!isRunning) return;
    refreshActiveSpaces();
    for (const auto& [identifier, window] : session->windows) window->appliedFrame.reset();
    applicationObservation_.reconcile();
    focusDidChange(std::nullopt);
    layout(LayoutAnimation::immediate);
}

void WindowManagerEngine::displaysDidChange() {
    auto connected = Display::connected(*services.displayList);
    if (connected == displays) return;
    // Must come before the refresh, which walks this list.
    displays = std::move(connected);
    refreshActiveSpaces();
    std::string names;
    for (const auto& display : displays) {
        if (!names.empty()) names += ", ";
        names += display.name;
    }
    EngineLog::record("Displays changed: " + names);
    returnWindowsToReconnectedDisplays();
    redistributeWindowsFromUnavailableDisplays();
    forgetAcceptedWidths();
    for (const auto& [identifier, window] : session->windows) window->appliedFrame.reset();
    revealFocusedColumns();
    layout(LayoutAnimation::immediate);
}

// Covers the strips of every display and Space, not just those on screen.
void WindowManagerEngine::forgetAcceptedWidths() {
    for (const auto& key : session->strips.keys()) {
        session->strips.edit(key, [](Strip& strip) {
            strip.forgetAcceptedWidths();
            return true;
        });
    }
}

}  // namespace ovra
