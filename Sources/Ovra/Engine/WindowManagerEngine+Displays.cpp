/*
 * Moves strips off displays that have gone and puts them back when such a display returns. On the
 * way out, the strips of a missing display are copied and removed, and their windows join strips
 * on the remaining displays. The copy, each window's destination and the Space last shown are
 * parked in the session under the display's UUID. On the way back that entry is used up, and its
 * strips are merged with what the display holds by then. The list of displays must be up to date
 * before either step, and the active Spaces and Space orders before the return.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/System/EngineLog.hpp"

namespace ovra {

namespace {

// The Space a returning strip goes to: its own when that Space is still known and was not the
// one shown when the display went away; otherwise the display's Space shown now.
std::uint64_t returningSpace(const StripKey& parkedKey, const std::optional<std::uint64_t>& activeWhenParked,
                             const std::vector<std::uint64_t>& known, std::uint64_t current) {
    // Parked on Space 7 while 5 was shown, a strip returns to 7 if 7 is still known. Parked on 5,
    // it goes to whichever Space is shown now, so what was in view is in view again. With no
    // record of the Space shown, the strip counts as not shown.
    const bool wasNotShown = !activeWhenParked || parkedKey.space != *activeWhenParked;
    const bool isKnown = std::find(known.begin(), known.end(), parkedKey.space) != known.end();
    return wasNotShown && isKnown ? parkedKey.space : current;
}

}  // namespace

void WindowManagerEngine::redistributeWindowsFromUnavailableDisplays() {
    std::set<std::string> connected;
    for (const auto& display : displays) connected.insert(display.uuid);
    std::vector<std::string> missing;
    for (const auto& key : session->strips.keys()) {
        if (connected.count(key.displayUUID)) continue;
        if (std::find(missing.begin(), missing.end(), key.displayUUID) == missing.end()) missing.push_back(key.displayUUID);
    }

    for (const auto& uuid : missing) {
        // The strips are copied before any is removed, because the parked record needs their
        // columns as they were and the removal below empties the session of them.
        std::map<StripKey, Strip> strips;
        for (const auto& [key, strip] : session->strips.stripsByKey()) {
            if (key.displayUUID == uuid) strips.emplace(key, strip);
        }
        DisconnectedStrips<StripKey> parked(strips);
        std::vector<WindowIdentifier> windows;
        for (const auto& [key, strip] : strips) {
            // All strips of the display are taken out before any window is placed, so no window is
            // still a member of a strip that is going away when its new one is chosen.
            const auto removed = session->strips.removeStrip(key);
            windows.insert(windows.end(), removed.begin(), removed.end());
        }
        for (const auto identifier : windows) {
            const auto window = managedWindow(identifier);
            // A window that is no longer managed gets no new strip and no recorded destination.
            if (!window) continue;
            // Into the active strip of the display that best matches its frame now.
            stripMembership_.updateMembership(*window, std::nullopt);
            // Has to follow the membership update, since it reads the window's new place from the
            // session's strips. The return compares against that place.
            parked.recordDestination(identifier, session->strips);
        }
        DisconnectedDisplay entry{std::move(parked), std::nullopt};
        if (const auto active = session->activeSpaces.find(uuid); active != session->activeSpaces.end()) {
            entry.activeSpace = active->second;
        }
        // An entry left from an earlier disconnection of the same display is replaced.
        session->disconnectedDisplays.insert_or_assign(uuid, std::move(entry));
    }
}

void WindowManagerEngine::returnWindowsToReconnectedDisplays() {
    for (const auto& display : displays) {
        const auto found = session->disconnectedDisplays.find(display.uuid);
        if (found == session->disconnectedDisplays.end()) continue;
        // The entry is moved out and erased before the strips are rebuilt, so one disconnection is
        // returned only once. The iterator must not be used after the erase.
        const DisconnectedDisplay parked = std::move(found->second);
        session->disconnectedDisplays.erase(found);

        std::uint64_t current = 0;
        if (const auto active = session->activeSpaces.find(display.uuid); active != session->activeSpaces.end()) {
            current = active->second;
        }
        std::vector<std::uint64_t> known;
        if (const auto order = session->spaceOrders.find(display.uuid); order != session->spaceOrders.end()) {
            known = order->second.spaces;
        }

        // Only the windows still where they were sent come back; strips left empty stay away.
        std::map<StripKey, Strip> arriving;
        std::size_t returned = 0;
        for (const auto& [parkedKey, strip] : parked.strips.returningStrips(session->strips)) {
            const StripKey key{display.uuid, returningSpace(parkedKey, parked.activeSpace, known, current),
                               parkedKey.workspace};
            returned += strip.windows().size();
            // Two parked strips can end up under one key. If 5 was shown and 7 is no longer known,
            // workspace 0 of both goes to the Space shown now, and the later one is appended.
            if (auto joined = arriving.find(key); joined != arriving.end()) {
                joined->second.append(strip);
            } else {
                arriving.emplace(key, strip);
            }
        }

        for (auto& [key, strip] : arriving) {
            if (const Strip* existing = session->strips.find(key)) {
                // The returning windows come first, the strip's own columns after them.
                Strip remaining = *existing;
                // Returning windows are taken out of the copy of the existing strip first;
                // otherwise one that is in both would appear twice after the append.
                for (const auto identifier : strip.windows()) remaining.remove(identifier);
                strip.append(remaining);
            }
            // Writing takes each returning window out of the strip it was sent to.
            session->strips.setStrip(key, std::move(strip));
        }

        if (parked.activeSpace) {
            const SpaceKey shownNow{display.uuid, current};
            const auto parkedShown = session->shownWorkspaces.find(SpaceKey{display.uuid, *parked.activeSpace});
            // The workspace shown before the disconnection is carried over only when the Space
            // shown now has no record of its own, so a newer choice is not overwritten.
            if (!session->shownWorkspaces.count(shownNow) && parkedShown != session->shownWorkspaces.end()) {
                session->shownWorkspaces.emplace(shownNow, parkedShown->second);
            }
        }

        EngineLog::record("Returned " + std::to_string(returned) + " windows to " + display.name);
    }
}

}  // namespace ovra
