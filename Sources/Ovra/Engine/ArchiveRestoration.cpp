/*
 * Saves the strips' layout and puts windows back where an earlier run had them. At start the
 * archive becomes a list of pending entries; windows already on screen claim theirs at once and
 * whole strips are rebuilt, while windows that appear later claim one entry each and are inserted
 * into an existing strip. A claimed entry leaves the list, so it is used once, and its position is
 * kept to place later windows relative to it. Entries still unclaimed are written back with the
 * next archive.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "Ovra/Engine/ArchiveRestoration.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

namespace {

// The archive stores the active window per column, so it is turned into a flag per window: with
// `activeWindowIndex` 1, the window at index 1 is active and the one at index 0 is not.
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

// The line break keeps the two parts apart, so "ab" with "c" differs from "a" with "bc". A missing
// bundle identifier compares equal to an empty one.
std::string titleKey(const std::optional<std::string>& bundleIdentifier, const std::string& title) {
    return bundleIdentifier.value_or("") + "\n" + title;
}

}  // namespace

ArchiveRestoration::ArchiveRestoration(WindowManagerEngine& engine) : engine_(engine) {}

void ArchiveRestoration::end() {
    if (archiveTimer_) archiveTimer_->cancel();
    archiveTimer_.reset();
    pendingArchivedWindows_.clear();
    archivedPositions_.clear();
    processesRunningAtStart_.clear();
}

// Each call restarts the delay, so a burst of changes leads to a single write after the last of
// them.
void ArchiveRestoration::scheduleArchive() {
    if (archiveTimer_) archiveTimer_->cancel();
    archiveTimer_ = engine_.services.mainRunLoop.scheduleTimer(
        archiveDelay, false, platform::TimerModes::defaultOnly,
        lifetime_.guard([](ArchiveRestoration& archive) { archive.archiveLayout(); }));
}

void ArchiveRestoration::archiveLayout() {
    if (!engine_.isRunning) return;
    const auto& session = *engine_.session;
    // Pending entries are passed along with the live strips, so windows that have not reappeared
    // yet keep their archived place.
    const LayoutArchive archive(session.strips.stripsByKey(), session.windows(), pendingArchivedWindows_,
                                LayoutArchive::date(engine_.services.clock->wallTime()),
                                ColumnWidth::proportion(engine_.configuration().defaultColumnProportion));
    archive.save(archiveFile_);
}

// Finds and removes the entry for a window, by window number first and then, if allowed, by title.
// Returns none and changes nothing when neither matches.
std::optional<PendingArchivedWindow> ArchiveRestoration::takePendingArchivedWindow(const ManagedWindow& window,
                                                                                    bool matchesTitle) {
    auto& pending = pendingArchivedWindows_;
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
        found = std::find_if(pending.begin(), pending.end(), [&](const PendingArchivedWindow& entry) {
            return titleKey(entry.window.bundleIdentifier, entry.window.title) == wanted;
        });
    }
    if (found == pending.end()) return std::nullopt;
    // Moved out before the erase, which invalidates the iterator.
    PendingArchivedWindow entry = std::move(*found);
    pending.erase(found);
    // Remembered under the window's new identifier, so `insertRestored` can order later windows
    // against this one.
    archivedPositions_.insert_or_assign(window.identifier, entry.position);
    return entry;
}

// Rebuilds strips for the windows managed at start. It records the running applications first,
// because `insertRestored` uses that set later to decide whether titles may match.
void ArchiveRestoration::restoreArchivedLayout() {
    const auto archive = LayoutArchive::read(archiveFile_,
                                             ColumnWidth::proportion(engine_.configuration().defaultColumnProportion),
                                             *engine_.services.log);
    pendingArchivedWindows_ = archive.pendingWindows(LayoutArchive::date(engine_.services.clock->wallTime()));
    processesRunningAtStart_.clear();
    for (const auto& application : engine_.services.workspace->runningApplications()) {
        processesRunningAtStart_.insert(application.processIdentifier);
    }
    if (pendingArchivedWindows_.empty()) return;

    struct Target {
        std::vector<ArchivedPlacement> placements;
        std::optional<WindowIdentifier> focus;
    };
    std::map<StripKey, Target> targets;
    const auto& onScreen = engine_.windowServer.onScreenWindowNumbers(WindowServer::Reading::cachedIfRecent);
    // The checks come before an entry is taken. A window skipped here leaves its entry pending, to
    // be claimed when the window is inserted later.
    for (const auto& [identifier, window] : std::map(engine_.session->windows())) {
        if (!engine_.stripMembership().belongsInStrip(*window, std::nullopt)) continue;
        if (!window->windowNumber || !onScreen.count(*window->windowNumber)) continue;
        const auto frame = window->element.frame();
        if (!frame) continue;
        const auto display = displayBestMatching(engine_.displays(), *frame);
        if (!display || engine_.isDisplayDisabled(display->uuid)) continue;
        // Where it is shown now, whatever Space or workspace the archive recorded.
        const StripKey key = engine_.activeStripKey(*display);
        const auto entry = takePendingArchivedWindow(*window, true);
        if (!entry) continue;
        auto& target = targets[key];
        target.placements.push_back(placement(*entry, identifier));
        // Keyed by the new identifier, as the archived focus refers to a window of the earlier
        // run.
        if (entry->isFocused) target.focus = identifier;
    }
    for (const auto& [key, target] : targets) {
        // Set only after all placements are gathered, because the strip is built from the complete
        // list for its key.
        engine_.session->strips.setStrip(key, Strip::restoring(target.placements, target.focus));
        engine_.revealFocusedColumn(key);
    }
}

// Inserts one window that appeared after start. False means no entry matched and the strips are
// untouched, so the caller still has to place the window.
bool ArchiveRestoration::insertRestored(ManagedWindow& window, const StripKey& shownIn, Focusing focusing) {
    // Windows of applications that were running at start had their chance to match by title.
    const bool launchedSinceStart = !processesRunningAtStart_.count(window.processIdentifier);
    const auto entry = takePendingArchivedWindow(window, launchedSinceStart);
    if (!entry) return false;
    // Works on a copy, or on an empty strip when there is none yet, and stores the result back as
    // a whole.
    const Strip* existing = engine_.session->strips.find(shownIn);
    Strip strip = existing ? *existing : Strip();
    strip.insertRestored(placement(*entry, window.identifier), archivedPositions_, focusing);
    engine_.session->strips.setStrip(shownIn, std::move(strip));
    if (focusing == Focusing::takesFocus) engine_.revealFocusedColumn(shownIn);
    // The window has a new place, so the frame applied for its former one no longer counts.
    window.appliedFrame.reset();
    return true;
}

}  // namespace ovra
