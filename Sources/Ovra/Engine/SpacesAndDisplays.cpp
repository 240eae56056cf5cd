/*
 * Tracks the connected displays and the Space each one shows, and keeps the strips in step with
 * both. When displays change, the Spaces are read first, then strips of displays that came back
 * are restored, then strips of missing displays are parked and their windows spread over the
 * others. The parked record notes where each window was sent, which later decides what returns. A
 * change of Space or display ends in an immediate layout with all applied frames cleared.
 */
#include "Ovra/Engine/SpacesAndDisplays.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// The Space a returning strip goes to: its own when that Space is still known and was not the
// one shown when the display went away; otherwise the display's Space shown now.
std::uint64_t returningSpace(const StripKey& parkedKey, const std::optional<std::uint64_t>& activeWhenParked,
                             const std::vector<std::uint64_t>& known, std::uint64_t current) {
    // Say Space 5 was shown at parking, 5 and 7 are known and 9 is shown now: a strip of 7 goes
    // back to 7, and a strip of 5 goes to 9. A strip of an unknown Space goes to 9 too. With no
    // shown Space on record, every known Space is kept.
    const bool wasNotShown = !activeWhenParked || parkedKey.space != *activeWhenParked;
    const bool isKnown = std::find(known.begin(), known.end(), parkedKey.space) != known.end();
    return wasNotShown && isKnown ? parkedKey.space : current;
}

}  // namespace

SpacesAndDisplays::SpacesAndDisplays(WindowManagerEngine& engine) : engine_(engine) {}

// Sets the list that `displaysDidChange` compares with; no strip is moved.
void SpacesAndDisplays::readConnectedDisplays() { displays_ = Display::connected(*engine_.services.displayList); }

std::optional<std::uint64_t> SpacesAndDisplays::activeSpace(const std::string& displayUUID) const {
    const auto found = activeSpaces_.find(displayUUID);
    if (found == activeSpaces_.end()) return std::nullopt;
    return found->second;
}

// The pointer leads into the stored map, so it must not be kept past `end`.
const SpaceOrder* SpacesAndDisplays::spaceOrder(const std::string& displayUUID) const {
    const auto found = spaceOrders_.find(displayUUID);
    return found == spaceOrders_.end() ? nullptr : &found->second;
}

void SpacesAndDisplays::setActiveSpace(const std::string& displayUUID, std::uint64_t space) {
    activeSpaces_.insert_or_assign(displayUUID, space);
}

void SpacesAndDisplays::setSpaceOrder(const std::string& displayUUID, SpaceOrder order) {
    spaceOrders_.insert_or_assign(displayUUID, std::move(order));
}

void SpacesAndDisplays::parkDisconnectedDisplay(const std::string& displayUUID, DisconnectedDisplay parked) {
    disconnectedDisplays_.insert_or_assign(displayUUID, std::move(parked));
}

// A display is either connected or parked: `returnWindowsToReconnectedDisplays` takes the parked
// entry away as soon as the display is back.
std::vector<std::string> SpacesAndDisplays::violatedInvariants() const {
    std::vector<std::string> violations;
    for (const auto& display : displays_) {
        if (disconnectedDisplays_.contains(display.uuid)) {
            violations.push_back("The connected display " + display.uuid + " is kept as disconnected.");
        }
    }
    return violations;
}

// The list of connected displays stays as last read.
void SpacesAndDisplays::end() {
    activeSpaces_.clear();
    spaceOrders_.clear();
    disconnectedDisplays_.clear();
}

void SpacesAndDisplays::refreshActiveSpaces() {
    for (const auto& display : displays_) {
        const auto active = engine_.spaceBeacons.activeSpace(display);
        // Read before it is overwritten, because the order needs both the Space that was left and
        // the one entered.
        std::optional<std::uint64_t> previous;
        if (const auto found = activeSpaces_.find(display.uuid); found != activeSpaces_.end()) {
            previous = found->second;
        }
        activeSpaces_.insert_or_assign(display.uuid, active.space);
        auto& order = spaceOrders_[display.uuid];
        order.remove(active.removed);
        // The callback may be unset; the order is then recorded without a direction.
        const auto& swipe = engine_.recentSpaceSwipeDirection;
        order.record(active.space, previous, swipe ? swipe() : std::nullopt);

        // A removed Space takes its strips in every workspace with it, but only on this display.
        for (const auto gone : active.removed) {
            engine_.workspaces().forgetSpace(SpaceKey{display.uuid, gone});
            for (const auto& key : engine_.session->strips.keys()) {
                if (key.displayUUID != display.uuid || key.space != gone) continue;
                // The windows stay managed and are placed again by their next membership update.
                for (const auto identifier : engine_.session->strips.removeStrip(key)) {
                    if (auto window = engine_.managedWindow(identifier)) window->appliedFrame.reset();
                }
            }
        }
    }
}

void SpacesAndDisplays::adoptActiveSpace() {
    if (!engine_.isRunning) return;
    refreshActiveSpaces();
    // Cleared so that the layout sends every window its frame again, even one that seems to be in
    // place.
    for (const auto& [identifier, window] : engine_.session->windows()) window->appliedFrame.reset();
    engine_.applicationObservation().reconcile();
    engine_.focusDidChange(std::nullopt);
    engine_.layout(LayoutAnimation::immediate);
}

void SpacesAndDisplays::displaysDidChange() {
    auto connected = Display::connected(*engine_.services.displayList);
    // A report that leaves the list equal ends here, without a layout.
    if (connected == displays_) return;
    displays_ = std::move(connected);
    // Has to come before strips move: returning strips are sorted by the Space shown now and the
    // Spaces known.
    refreshActiveSpaces();
    std::string names;
    for (const auto& display : displays_) {
        if (!names.empty()) names += ", ";
        names += display.name;
    }
    engine_.services.log->append("Displays changed: " + names);
    // Comes before the redistribution. If a window was sent from display A to B, and B leaves as A
    // returns, it is still found on B and goes home; redistributed first, it would no longer be
    // where the record says.
    returnWindowsToReconnectedDisplays();
    redistributeWindowsFromUnavailableDisplays();
    forgetAcceptedWidths();
    for (const auto& [identifier, window] : engine_.session->windows()) window->appliedFrame.reset();
    engine_.revealFocusedColumns();
    engine_.layout(LayoutAnimation::immediate);
}

void SpacesAndDisplays::forgetAcceptedWidths() {
    for (const auto& key : engine_.session->strips.keys()) {
        engine_.session->strips.edit(key, [](Strip& strip) {
            strip.forgetAcceptedWidths();
            return true;
        });
    }
}

void SpacesAndDisplays::redistributeWindowsFromUnavailableDisplays() {
    std::set<std::string> connected;
    for (const auto& display : displays_) connected.insert(display.uuid);
    std::vector<std::string> missing;
    // A display can hold strips of several Spaces and workspaces, yet is listed once.
    for (const auto& key : engine_.session->strips.keys()) {
        if (connected.count(key.displayUUID)) continue;
        if (std::find(missing.begin(), missing.end(), key.displayUUID) == missing.end()) missing.push_back(key.displayUUID);
    }

    for (const auto& uuid : missing) {
        // Copies, taken before the strips are removed, so that the parked record keeps the
        // arrangement the loop below takes apart.
        std::map<StripKey, Strip> strips;
        for (const auto& [key, strip] : engine_.session->strips.stripsByKey()) {
            if (key.displayUUID == uuid) strips.emplace(key, strip);
        }
        DisconnectedStrips<StripKey> parked(strips);
        std::vector<WindowIdentifier> windows;
        // All strips of the missing display go before the first window is placed anew.
        for (const auto& [key, strip] : strips) {
            const auto removed = engine_.session->strips.removeStrip(key);
            windows.insert(windows.end(), removed.begin(), removed.end());
        }
        for (const auto identifier : windows) {
            const auto window = engine_.managedWindow(identifier);
            if (!window) continue;
            // Into the active strip of the display that best matches its frame now.
            engine_.stripMembership().updateMembership(*window, std::nullopt);
            // Has to follow the placement, since the destination is looked up in the strips.
            parked.recordDestination(identifier, engine_.session->strips);
        }
        DisconnectedDisplay entry{std::move(parked), std::nullopt};
        // Still the Space shown when the display went away, because `refreshActiveSpaces` updates
        // connected displays only.
        if (const auto active = activeSpaces_.find(uuid); active != activeSpaces_.end()) {
            entry.activeSpace = active->second;
        }
        disconnectedDisplays_.insert_or_assign(uuid, std::move(entry));
    }
}

void SpacesAndDisplays::returnWindowsToReconnectedDisplays() {
    for (const auto& display : displays_) {
        const auto found = disconnectedDisplays_.find(display.uuid);
        if (found == disconnectedDisplays_.end()) continue;
        // Taken out at once, so the display no longer counts as disconnected even if no window
        // returns.
        const DisconnectedDisplay parked = std::move(found->second);
        disconnectedDisplays_.erase(found);

        std::uint64_t current = 0;
        if (const auto active = activeSpaces_.find(display.uuid); active != activeSpaces_.end()) {
            current = active->second;
        }
        std::vector<std::uint64_t> known;
        if (const auto order = spaceOrders_.find(display.uuid); order != spaceOrders_.end()) {
            known = order->second.spaces;
        }

        // Only the windows still where they were sent come back; strips left empty stay away.
        std::map<StripKey, Strip> arriving;
        std::size_t returned = 0;
        for (const auto& [parkedKey, strip] : parked.strips.returningStrips(engine_.session->strips)) {
            // The workspace number is kept; only the Space may change.
            const StripKey key{display.uuid, returningSpace(parkedKey, parked.activeSpace, known, current),
                               parkedKey.workspace};
            returned += strip.windows().size();
            // Two parked strips can end up under one key, such as one from the Space shown at
            // parking and one from a Space no longer known. The later one's columns are appended.
            if (auto joined = arriving.find(key); joined != arriving.end()) {
                joined->second.append(strip);
            } else {
                arriving.emplace(key, strip);
            }
        }

        for (auto& [key, strip] : arriving) {
            if (const Strip* existing = engine_.session->strips.find(key)) {
                // The returning windows come first, the strip's own columns after them.
                Strip remaining = *existing;
                // A returning window may already sit in this very strip; without the removal it
                // would appear twice.
                for (const auto identifier : strip.windows()) remaining.remove(identifier);
                strip.append(remaining);
            }
            // Writing takes each returning window out of the strip it was sent to.
            engine_.session->strips.setStrip(key, std::move(strip));
        }

        // The workspace last shown on the parked Space carries over to the Space shown now, unless
        // that one already has a workspace on record.
        if (parked.activeSpace) {
            const SpaceKey shownNow{display.uuid, current};
            Workspaces& workspaces = engine_.workspaces();
            const auto parkedShown = workspaces.recordedShownWorkspace(SpaceKey{display.uuid, *parked.activeSpace});
            if (!workspaces.recordedShownWorkspace(shownNow) && parkedShown) {
                workspaces.setShownWorkspace(shownNow, *parkedShown);
            }
        }

        engine_.services.log->append("Returned " + std::to_string(returned) + " windows to " + display.name);
    }
}

}  // namespace ovra
