/*
 * Saves the strips to the layout archive and puts windows back into their archived places.
 * Restoring turns the archive into pending entries, which managed windows on screen claim at once,
 * rebuilding whole strips; the others wait for windows inserted one at a time. A claim removes the
 * entry and records its archived position, which later insertions use to find their place among
 * restored windows. Entries still unclaimed are handed to the next archive along with the live
 * strips.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// The active window is recognized by its archived index: with an active index of 1, only the entry
// at index 1 is marked. If that window does not return, no placement of the column is marked.
ArchivedPlacement placement(const PendingArchivedWindow& entry, WindowIdentifier window) {
    ArchivedPlacement result;
    result.window = window;
    result.columnKey = entry.position.columnKey;
    result.windowIndex = entry.position.windowIndex;
    result.heightShare = entry.window.heightShare;
    result.isActiveInColumn = entry.column.activeWindowIndex == entry.position.windowIndex;
    result.width = entry.column.width;
    result.isFullWidth = entry.column.isFullWidth;
    result.presentation = entry.column.presentation;
    return result;
}

// The line break keeps the two parts apart, so that "ab" with "c" and "a" with "bc" give different
// keys.
std::string titleKey(const std::optional<std::string>& bundleIdentifier, const std::string& title) {
    return bundleIdentifier.value_or("") + "\n" + title;
}

}  // namespace

void WindowManagerEngine::archiveLayout() {
    if (!isRunning) return;
    const LayoutArchive archive(session->strips.stripsByKey(), session->windows, session->pendingArchivedWindows,
                                LayoutArchive::date(services.clock->wallTime()),
                                ColumnWidth::proportion(configuration().defaultColumnProportion));
    archive.save(layoutArchiveFile);
}

// Looks for a match by number first and by title only if that fails and the caller allows it. The
// entry is used up, so call this only when the window will really be placed.
std::optional<PendingArchivedWindow> WindowManagerEngine::takePendingArchivedWindow(const ManagedWindow& window,
                                                                                    bool matchesTitle) {
    auto& pending = session->pendingArchivedWindows;
    // A number alone is not enough: the window server hands numbers out again to other
    // applications' windows.
    auto found = pending.end();
    if (window.windowNumber) {
        found = std::find_if(pending.begin(), pending.end(), [&](const PendingArchivedWindow& entry) {
            return entry.window.windowNumber == window.windowNumber &&
                   entry.window.bundleIdentifier == window.bundleIdentifier;
        });
    }
    if (found == pending.end() && matchesTitle) {
        const auto wanted = titleKey(window.bundleIdentifier, window.title);
        // Among entries of one title the first is taken; as it is then erased, a second window of
        // that title gets the next.
        found = std::find_if(pending.begin(), pending.end(), [&](const PendingArchivedWindow& entry) {
            return titleKey(entry.window.bundleIdentifier, entry.window.title) == wanted;
        });
    }
    if (found == pending.end()) return std::nullopt;
    PendingArchivedWindow entry = std::move(*found);
    pending.erase(found);
    session->archivedPositions.insert_or_assign(window.identifier, entry.position);
    return entry;
}

void WindowManagerEngine::restoreArchivedLayout() {
    const auto archive = LayoutArchive::read(
        layoutArchiveFile, ColumnWidth::proportion(configuration().defaultColumnProportion), *services.log);
    session->pendingArchivedWindows = archive.pendingWindows(LayoutArchive::date(services.clock->wallTime()));
    // Recorded anew at each restoration, because later insertions use it to decide whether a title
    // may match.
    session->processesRunningAtStart.clear();
    for (const auto& application : services.workspace->runningApplications()) {
        session->processesRunningAtStart.insert(application.processIdentifier);
    }
    if (session->pendingArchivedWindows.empty()) return;

    struct Target {
        std::vector<ArchivedPlacement> placements;
        std::optional<WindowIdentifier> focus;
    };
    std::map<StripKey, Target> targets;
    const auto& onScreen = windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    // Walks a copy, so the loop does not depend on the session's own map staying unchanged.
    for (const auto& [identifier, window] : std::map(session->windows)) {
        if (!stripMembership_.belongsInStrip(*window, std::nullopt)) continue;
        // A window off screen claims nothing here, and its entry stays pending.
        if (!window->windowNumber || !onScreen.count(*window->windowNumber)) continue;
        const auto frame = window->element.frame();
        if (!frame) continue;
        const auto display = displayBestMatching(displays(), *frame);
        if (!display || isDisplayDisabled(display->uuid)) continue;
        // Where it is shown now, whatever Space or workspace the archive recorded.
        const StripKey key = activeStripKey(*display);
        // Claimed only after all the checks, since a claim cannot be undone and a skipped window
        // would lose its entry.
        const auto entry = takePendingArchivedWindow(*window, true);
        if (!entry) continue;
        auto& target = targets[key];
        target.placements.push_back(placement(*entry, identifier));
        if (entry->isFocused) target.focus = identifier;
    }
    for (const auto& [key, target] : targets) {
        // Each strip is built in one go from all its placements, once every window has been
        // matched.
        session->strips.setStrip(key, Strip::restoring(target.placements, target.focus));
        revealFocusedColumn(key);
    }
}

// False means that no entry matched and the strip is untouched, so the window still needs a place.
bool WindowManagerEngine::insertRestored(ManagedWindow& window, const StripKey& shownIn, Focusing focusing) {
    // Windows of applications that were running at start had their chance to match by title.
    const bool launchedSinceStart = !session->processesRunningAtStart.count(window.processIdentifier);
    const auto entry = takePendingArchivedWindow(window, launchedSinceStart);
    if (!entry) return false;
    const Strip* existing = session->strips.find(shownIn);
    Strip strip = existing ? *existing : Strip();
    // Claiming the entry has already added this window's position to the archived positions passed
    // here. The strip is changed as a copy and then stored, which also covers a key that had no
    // strip yet.
    strip.insertRestored(placement(*entry, window.identifier), session->archivedPositions, focusing);
    session->strips.setStrip(shownIn, std::move(strip));
    if (focusing == Focusing::takesFocus) revealFocusedColumn(shownIn);
    window.appliedFrame.reset();
    return true;
}

}  // namespace ovra
