/*
 * Keeps the number of the workspace each Space shows, and switches between workspaces or carries a
 * column along. A command compacts the Space's numbers, picks a target, shows it, records which
 * windows leave and arrive, and then asks for a layout. `startSlide` turns those records into
 * glides, and `parkWhileSliding` keeps placing the hidden windows until the animator stops
 * ticking. Compaction can renumber any workspace of the Space, so a key read before it must be
 * read again or translated before use.
 */
#include "Ovra/Engine/Workspaces.hpp"

#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {
namespace {

// Where a key's workspace goes when a compaction renumbers its Space: its new number, or, for
// a workspace that compaction removed, the number of the place it had in the stack.
int renumbered(int workspace, const std::map<int, int>& map) {
    // With the map {0→0, 2→1}, workspace 2 becomes 1. Workspace 1 is missing, and the last smaller
    // entry is 0→0, so it becomes 1, the place right after. The loop relies on the map's ascending
    // order; with no smaller entry the result is 0.
    if (const auto found = map.find(workspace); found != map.end()) return found->second;
    int below = 0;
    for (const auto& [old, fresh] : map) {
        if (old < workspace) below = fresh + 1;
    }
    return below;
}

}  // namespace

Workspaces::Workspaces(WindowManagerEngine& engine) : engine_(engine) {}

// A Space without a record counts as showing workspace 0. Callers that must tell the two apart use
// `recordedShownWorkspace`.
int Workspaces::shownWorkspace(const SpaceKey& space) const { return recordedShownWorkspace(space).value_or(0); }

std::optional<int> Workspaces::recordedShownWorkspace(const SpaceKey& space) const {
    const auto found = shownWorkspaces_.find(space);
    if (found == shownWorkspaces_.end()) return std::nullopt;
    return found->second;
}

void Workspaces::setShownWorkspace(const SpaceKey& space, int workspace) { shownWorkspaces_[space] = workspace; }

void Workspaces::forgetSpace(const SpaceKey& space) { shownWorkspaces_.erase(space); }

// Built afresh from the session's strips on each call, so it is a snapshot. A strip without
// windows does not make its workspace occupied.
WorkspaceStack Workspaces::stack(const SpaceKey& space) const {
    const auto shown = shownWorkspaces_.find(space);
    std::set<int> occupied;
    for (const auto& [key, strip] : engine_.session->strips.stripsByKey()) {
        if (key.spaceKey() == space && !strip.isEmpty()) occupied.insert(key.workspace);
    }
    return WorkspaceStack(shown == shownWorkspaces_.end() ? 0 : shown->second, std::move(occupied));
}


// Parks before asking whether the animator still ticks, so the pass that finds it stopped still
// puts the hidden windows at their resting frames. Only then does the flag drop.
void Workspaces::parkWhileSliding(const std::set<std::int32_t>& inTransition) {
    if (!isSliding_) return;
    parkHidden(inTransition);
    isSliding_ = engine_.animator().isTicking();
}

void Workspaces::end() {
    shownWorkspaces_.clear();
    slide_.clear();
    isSliding_ = false;
}

// Without a target in that direction, nothing happens beyond the compaction.
void Workspaces::focus(VerticalDirection direction) {
    const auto current = engine_.currentStripKey();
    if (!current) return;
    const SpaceKey space = current->spaceKey();
    compact(space);
    const WorkspaceStack stack = this->stack(space);
    const auto target = stack.workspace(direction, stack.shownWorkspace);
    if (!target) return;

    // Collected before `show`, whose compaction may renumber or remove the strip being left.
    std::vector<WindowIdentifier> departing;
    if (const Strip* shown = engine_.session->strips.find({space.displayUUID, space.space, stack.shownWorkspace})) {
        departing = shown->windows();
    }
    // The returned key replaces the requested one from here on, since showing the target may have
    // changed its number. An empty workspace is shown too, but activates no window.
    const StripKey key = show({space.displayUUID, space.space, *target});
    if (const Strip* strip = engine_.session->strips.find(key); strip && !strip->isEmpty()) {
        engine_.activateFocusedWindow(key);
    }
    std::vector<WindowIdentifier> arriving;
    if (const Strip* strip = engine_.session->strips.find(key)) arriving = strip->windows();
    // The records must exist before the layout is requested, because `startSlide` does nothing
    // when there are none.
    slide(departing, arriving);
    engine_.session->revealsMinimapOnNextLayout = true;
    engine_.layout(LayoutAnimation::animated);
}

void Workspaces::moveColumn(VerticalDirection direction) {
    const auto first = engine_.currentStripKey();
    if (!first) return;
    const SpaceKey space = first->spaceKey();
    compact(space);
    // Read a second time because the compaction may have renumbered the workspace that `first`
    // names.
    const auto source = engine_.currentStripKey();
    if (!source) return;
    const Strip* sourceStrip = engine_.session->strips.find(*source);
    if (!sourceStrip) return;
    const auto moved = sourceStrip->focusedColumn();
    if (!moved) return;
    const auto activeWindow = moved->activeWindow();
    if (!activeWindow) return;
    const WorkspaceStack stack = this->stack(space);
    const auto target = stack.workspace(direction, source->workspace);
    if (!target) return;

    // The moved column's windows are left out of both lists: they go along to the new workspace,
    // so they neither depart nor arrive.
    auto isMoved = [&](WindowIdentifier window) {
        return std::find(moved->windows.begin(), moved->windows.end(), window) != moved->windows.end();
    };
    // Must be gathered before the column is moved, while the source strip is still unchanged.
    std::vector<WindowIdentifier> departing;
    for (const auto window : sourceStrip->windows()) {
        if (!isMoved(window)) departing.push_back(window);
    }
    const StripKey targetKey{space.displayUUID, space.space, *target};
    engine_.session->strips.moveColumn(*activeWindow, targetKey, InsertionPosition::afterFocusedColumn(),
                                       Focusing::takesFocus);
    // Shown only after the move, so that the target already holds the column and counts as
    // occupied when `show` compacts.
    const StripKey key = show(targetKey);
    engine_.revealFocusedColumn(key);
    engine_.activateFocusedWindow(key);
    std::vector<WindowIdentifier> arriving;
    if (const Strip* strip = engine_.session->strips.find(key)) {
        for (const auto window : strip->windows()) {
            if (!isMoved(window)) arriving.push_back(window);
        }
    }
    slide(departing, arriving);
    engine_.session->revealsMinimapOnNextLayout = true;
    engine_.layout(LayoutAnimation::animated);
}

// For a Space that is not active, the key comes back unchanged and nothing is recorded. Otherwise
// the shown number is stored before compacting, because `compact` builds its stack from it, and
// the result carries the number the workspace has afterwards.
StripKey Workspaces::show(const StripKey& key) {
    if (!engine_.isOnActiveSpace(key)) return key;
    const SpaceKey space = key.spaceKey();
    shownWorkspaces_[space] = key.workspace;
    const auto map = compact(space);
    return {key.displayUUID, key.space, renumbered(key.workspace, map)};
}

// Returns the map from old to new numbers. A workspace missing from it was removed, and callers
// translate their own keys with `renumbered`.
std::map<int, int> Workspaces::compact(const SpaceKey& space) {
    WorkspaceStack stack = this->stack(space);
    const std::map<int, int> map = stack.compact();

    // The keys are gathered first because the loop below removes and inserts strips as it goes.
    std::vector<StripKey> keys;
    for (const auto& key : engine_.session->strips.keys()) {
        if (key.spaceKey() == space) keys.push_back(key);
    }
    // With {0→0, 2→1, 3→2}, strip 2 moves to 1 and frees its number before strip 3 takes it. In
    // descending order, strip 3 would overwrite strip 2.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StripKey& a, const StripKey& b) { return a.workspace < b.workspace; });
    // New numbers never exceed old ones, so in ascending order no strip still to move is overwritten.
    for (const auto& key : keys) {
        const auto fresh = map.find(key.workspace);
        if (fresh != map.end() && fresh->second == key.workspace) continue;
        // Copied out before removal, which would leave the found pointer dangling. A strip whose
        // workspace is not in the map is not put back.
        Strip strip = *engine_.session->strips.find(key);
        engine_.session->strips.removeStrip(key);
        if (fresh != map.end()) {
            engine_.session->strips.setStrip({key.displayUUID, key.space, fresh->second}, std::move(strip));
        }
    }
    // This leaves a record even for a Space that had none before.
    shownWorkspaces_[space] = stack.shownWorkspace;

    // Every other stored key of this Space follows the renumbering, so that a spring, a gesture
    // or a remembered place keeps naming the same workspace.
    auto follow = [&](StripKey& key) {
        if (key.spaceKey() == space) key.workspace = renumbered(key.workspace, map);
    };
    // The animator gets no new key for a removed workspace, whereas gestures and remembered places
    // are sent to the number `renumbered` gives for its old position.
    engine_.animator().renameStrips([&](const StripKey& key) -> std::optional<StripKey> {
        if (key.spaceKey() == space && !map.contains(key.workspace)) return std::nullopt;
        StripKey moved = key;
        follow(moved);
        return moved;
    });
    engine_.pointerGestures().followRenumbering(follow);
    for (auto& [identifier, window] : engine_.session->windows()) {
        if (window->lastPlace) follow(window->lastPlace->key);
        if (window->shownOrigin) follow(window->shownOrigin->key);
    }
    return map;
}

// Only records; the glides begin in `startSlide`. With animations off nothing is recorded, so no
// slide starts. A departing window that was never given a frame has no starting point and is
// skipped. A window in both lists ends up as an arrival, since those are written last.
void Workspaces::slide(const std::vector<WindowIdentifier>& departing, const std::vector<WindowIdentifier>& arriving) {
    if (!engine_.preferences().animationsEnabled) return;
    for (const auto identifier : departing) {
        const auto window = engine_.managedWindow(identifier);
        if (!window || !window->appliedFrame) continue;
        slide_.insert_or_assign(identifier, WorkspaceSlide::departure(window->appliedFrame->origin));
    }
    for (const auto identifier : arriving) {
        slide_.insert_or_assign(identifier, WorkspaceSlide::arrival());
    }
}

void Workspaces::startSlide() {
    if (slide_.empty()) return;
    // Set even if no glide comes of the records; `parkWhileSliding` clears it again once the
    // animator is not ticking.
    isSliding_ = true;
    const auto active = engine_.activeStripKeys();
    const double now = engine_.animator().now();
    for (const auto& [key, strip] : engine_.session->strips.stripsByKey()) {
        if (!engine_.isOnActiveSpace(key)) continue;
        const auto shownOn = engine_.display(key);
        if (!shownOn) continue;
        const bool isActive = std::find(active.begin(), active.end(), key) != active.end();
        const StripGeometry geometry(strip, engine_.configuration(*shownOn), shownOn->visibleFrame);
        for (const auto& placement : geometry.placements(strip.viewOffset)) {
            const auto slide = slide_.find(placement.window);
            if (slide == slide_.end()) continue;
            engine_.animator().forgetWindow(placement.window);
            const auto bottom = bottomFrame(placement.frame, *shownOn);
            if (!bottom) continue;
            // An arrival glides only in a strip now shown, and a departure only in one now hidden.
            // A record that no longer fits its strip starts nothing.
            if (slide->second.kind == WorkspaceSlide::Kind::arrival && isActive) {
                const Rect target = engine_.presentedFrame(placement.frame.rounded(), *shownOn);
                // With the bottom frame at y 899 and the target at y 40, dy is 859: the window
                // starts that far below its place. Less than half a point is not worth a glide.
                const double dy = bottom->minY() - target.minY();
                if (std::abs(dy) < 0.5) continue;
                engine_.animator().glide(
                    placement.window,
                    PacedDisplacement{{0, dy}, now + arrivalDelay, arrivalDuration, Easing::decelerating});
            } else if (slide->second.kind == WorkspaceSlide::Kind::departure && !isActive) {
                // Measured from the bottom frame, to which `parkHidden` adds it. Leaving y 40 for
                // a bottom frame at y 899 gives -859, so the first frame is where the window
                // already stood.
                const Point d{slide->second.from.x - bottom->minX(), slide->second.from.y - bottom->minY()};
                if (std::abs(d.x) < 0.5 && std::abs(d.y) < 0.5) continue;
                engine_.animator().glide(placement.window,
                                         PacedDisplacement{d, now, departureDuration, Easing::accelerating});
            }
        }
    }
    // Records serve one slide only; kept, they would start the same glides again on the next call.
    slide_.clear();
}

void Workspaces::parkHidden(const std::set<std::int32_t>& inTransition) {
    for (const auto& key : hiddenStripKeys()) {
        const Strip* strip = engine_.session->strips.find(key);
        if (!strip) continue;
        const auto shownOn = engine_.display(key);
        if (!shownOn) continue;
        const StripGeometry geometry(*strip, engine_.configuration(*shownOn), shownOn->visibleFrame);
        for (const auto& placement : geometry.placements(strip->viewOffset)) {
            const auto window = engine_.managedWindow(placement.window);
            if (!window) continue;
            const Point d = engine_.animator().displacement(placement.window);
            std::optional<Rect> frame;
            // A window still displaced is drawn relative to its bottom frame. Once the
            // displacement is zero, or when there is no usable bottom frame, it is parked instead.
            if (d.x != 0 || d.y != 0) {
                if (const auto bottom = bottomFrame(placement.frame, *shownOn)) frame = bottom->offsetBy(d.x, d.y);
            }
            if (!frame) {
                // A full display width past the right edge: on a display spanning x 0 to 1440 this
                // is x 2880, clearly out of view, so `presentedFrame` parks the window.
                const Rect beyond(shownOn->frame.maxX() + shownOn->frame.width(), placement.frame.minY(),
                                  placement.frame.width(), placement.frame.height());
                frame = engine_.presentedFrame(beyond.rounded(), *shownOn);
            }
            engine_.apply(frame->rounded(), *window, inTransition);
        }
    }
}

// The frame moved down until only its top point remains in the visible area: with a lower edge at
// 900, y becomes 899. There is none if it would reach into another display, such as one below,
// where the window would be seen.
std::optional<Rect> Workspaces::bottomFrame(const Rect& frame, const Display& on) const {
    const Rect& visible = on.visibleFrame;
    const Rect candidate(frame.minX(), visible.maxY() - 1, frame.width(), frame.height());
    for (const auto& other : engine_.displays()) {
        if (!(other == on) && other.frame.intersects(candidate)) return std::nullopt;
    }
    // More than one point must overlap horizontally: with a visible area from 0 to 1440, a frame
    // starting at 1439 gets no bottom frame.
    if (frame.minX() < visible.maxX() - 1 && visible.minX() + 1 < frame.maxX()) return candidate.rounded();
    return std::nullopt;
}

// Strips on Spaces that are not active are left out as well, so parking does not move their
// windows.
std::vector<StripKey> Workspaces::hiddenStripKeys() const {
    const auto active = engine_.activeStripKeys();
    std::vector<StripKey> hidden;
    for (const auto& key : engine_.session->strips.keys()) {
        if (!engine_.isOnActiveSpace(key)) continue;
        if (std::find(active.begin(), active.end(), key) != active.end()) continue;
        hidden.push_back(key);
    }
    return hidden;
}

}  // namespace ovra
