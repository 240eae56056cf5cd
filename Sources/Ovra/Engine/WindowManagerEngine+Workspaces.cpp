// Workspaces: every Space of a display has a vertical stack of them, one strip each, one shown.
// Switching slides the old workspace's windows down out of the display and the new one's up
// into it; the windows of hidden workspaces stay parked beyond the display's right edge.
#include <algorithm>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {
namespace {

// Where a key's workspace goes when a compaction renumbers its Space: its new number, or, for
// a workspace that compaction removed, the number of the place it had in the stack.
int renumbered(int workspace, const std::map<int, int>& map) {
    if (const auto found = map.find(workspace); found != map.end()) return found->second;
    // The map runs in ascending order, so the last match is the nearest surviving workspace below.
    // With 0→0, 2→1 and 5→2, a removed workspace 3 becomes 1 + 1 = 2; with no survivor below it
    // becomes 0.
    int below = 0;
    for (const auto& [old, fresh] : map) {
        if (old < workspace) below = fresh + 1;
    }
    return below;
}

}  // namespace

// Compacts first so that the target is picked from current numbers, then notes who leaves,
// switches, and notes who arrives. The slide is only recorded here and has to be in place before
// the layout.
void WindowManagerEngine::focusWorkspace(VerticalDirection direction) {
    const auto current = currentStripKey();
    if (!current) return;
    const SpaceKey space = current->spaceKey();
    compactWorkspaces(space);
    const WorkspaceStack stack = workspaceStack(space);
    const auto target = stack.workspace(direction, stack.shownWorkspace);
    if (!target) return;

    // Collected before showWorkspace, whose compaction can renumber or remove the strip being
    // left.
    std::vector<WindowIdentifier> departing;
    if (const Strip* shown = session->strips.find({space.displayUUID, space.space, stack.shownWorkspace})) {
        departing = shown->windows();
    }
    // The returned key is the one to use from here on, as showing the target compacts again and
    // may give it another number.
    const StripKey key = showWorkspace({space.displayUUID, space.space, *target});
    if (const Strip* strip = session->strips.find(key); strip && !strip->isEmpty()) activateFocusedWindow(key);
    std::vector<WindowIdentifier> arriving;
    if (const Strip* strip = session->strips.find(key)) arriving = strip->windows();
    slideWorkspaces(departing, arriving);
    session->revealsMinimapOnNextLayout = true;
    layout(LayoutAnimation::animated);
}

void WindowManagerEngine::moveColumnToWorkspace(VerticalDirection direction) {
    const auto first = currentStripKey();
    if (!first) return;
    const SpaceKey space = first->spaceKey();
    compactWorkspaces(space);
    // Read a second time because the compaction may have renumbered the workspace that the first
    // key named.
    const auto source = currentStripKey();
    if (!source) return;
    const Strip* sourceStrip = session->strips.find(*source);
    if (!sourceStrip) return;
    const auto moved = sourceStrip->focusedColumn();
    if (!moved) return;
    const auto activeWindow = moved->activeWindow();
    if (!activeWindow) return;
    const WorkspaceStack stack = workspaceStack(space);
    const auto target = stack.workspace(direction, source->workspace);
    if (!target) return;

    auto isMoved = [&](WindowIdentifier window) {
        return std::find(moved->windows.begin(), moved->windows.end(), window) != moved->windows.end();
    };
    // Windows of the moved column are left out of both lists: they are on screen before and after,
    // so they should not slide away or in with the others. This list is taken before moveColumn
    // changes the source strip.
    std::vector<WindowIdentifier> departing;
    for (const auto window : sourceStrip->windows()) {
        if (!isMoved(window)) departing.push_back(window);
    }
    const StripKey targetKey{space.displayUUID, space.space, *target};
    session->strips.moveColumn(*activeWindow, targetKey, InsertionPosition::afterFocusedColumn(), Focusing::takesFocus);
    // If the column was the last one in workspace 0 and compaction drops that workspace, a target
    // of 1 comes back as 0. Using targetKey below would then miss the strip.
    const StripKey key = showWorkspace(targetKey);
    revealFocusedColumn(key);
    activateFocusedWindow(key);
    std::vector<WindowIdentifier> arriving;
    if (const Strip* strip = session->strips.find(key)) {
        for (const auto window : strip->windows()) {
            if (!isMoved(window)) arriving.push_back(window);
        }
    }
    slideWorkspaces(departing, arriving);
    session->revealsMinimapOnNextLayout = true;
    layout(LayoutAnimation::animated);
}

// The shown workspace is recorded before compacting, because the stack is built from that record
// and carries it over to the new numbers. A key on a Space that is not active comes back unchanged
// and nothing is switched.
StripKey WindowManagerEngine::showWorkspace(const StripKey& key) {
    if (!isOnActiveSpace(key)) return key;
    const SpaceKey space = key.spaceKey();
    session->shownWorkspaces[space] = key.workspace;
    const auto map = compactWorkspaces(space);
    return {key.displayUUID, key.space, renumbered(key.workspace, map)};
}

// Renumbers the workspaces of one Space and returns the map from old to new numbers, in which
// removed workspaces have no entry. Keys held from before the call must be passed through
// renumbered or read again.
std::map<int, int> WindowManagerEngine::compactWorkspaces(const SpaceKey& space) {
    WorkspaceStack stack = workspaceStack(space);
    const std::map<int, int> map = stack.compact();

    // The keys are copied out first, since the loop below removes and adds strips.
    std::vector<StripKey> keys;
    for (const auto& key : session->strips.keys()) {
        if (key.spaceKey() == space) keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StripKey& a, const StripKey& b) { return a.workspace < b.workspace; });
    // New numbers never exceed old ones, so in ascending order no strip still to move is overwritten.
    for (const auto& key : keys) {
        const auto fresh = map.find(key.workspace);
        if (fresh != map.end() && fresh->second == key.workspace) continue;
        // Copied before removeStrip, which would leave the found pointer dangling. A strip whose
        // number has no entry in the map is removed and not stored again.
        Strip strip = *session->strips.find(key);
        session->strips.removeStrip(key);
        if (fresh != map.end()) session->strips.setStrip({key.displayUUID, key.space, fresh->second}, std::move(strip));
    }
    session->shownWorkspaces[space] = stack.shownWorkspace;

    // Every other stored key of this Space follows the renumbering, so that a spring, a gesture
    // or a remembered place keeps naming the same workspace.
    auto follow = [&](StripKey& key) {
        if (key.spaceKey() == space) key.workspace = renumbered(key.workspace, map);
    };
    std::map<StripKey, Spring> springs;
    for (auto& [key, spring] : animator.springs) {
        // The spring of a removed workspace is dropped. Renumbered, it would take the number of a
        // neighbour and could overwrite that one's spring.
        if (key.spaceKey() == space && !map.contains(key.workspace)) continue;
        StripKey moved = key;
        follow(moved);
        springs.insert_or_assign(moved, spring);
    }
    animator.springs = std::move(springs);
    pointerGestures_.followRenumbering(follow);
    for (auto& [identifier, window] : session->windows) {
        if (window->lastPlace) follow(window->lastPlace->key);
        if (window->shownOrigin) follow(window->shownOrigin->key);
    }
    return map;
}

// Records who leaves and who arrives; startWorkspaceSlide later turns this into motion. A
// departure needs the last frame sent as its starting point, so windows without one are left out.
void WindowManagerEngine::slideWorkspaces(const std::vector<WindowIdentifier>& departing,
                                          const std::vector<WindowIdentifier>& arriving) {
    if (!preferences().animationsEnabled) return;
    for (const auto identifier : departing) {
        const auto window = managedWindow(identifier);
        if (!window || !window->appliedFrame) continue;
        session->workspaceSlide.insert_or_assign(identifier, WorkspaceSlide::departure(window->appliedFrame->origin));
    }
    for (const auto identifier : arriving) {
        session->workspaceSlide.insert_or_assign(identifier, WorkspaceSlide::arrival());
    }
}

// Turns the recorded slides into displacements, the offsets from a window's resting place that
// shrink to zero. It must run after the strips have settled, as it takes the resting places from
// their geometry.
void WindowManagerEngine::startWorkspaceSlide() {
    if (session->workspaceSlide.empty()) return;
    session->isSlidingWorkspaces = true;
    const auto active = activeStripKeys();
    const double now = animator.now();
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (!isOnActiveSpace(key)) continue;
        const auto shownOn = display(key);
        if (!shownOn) continue;
        const bool isActive = std::find(active.begin(), active.end(), key) != active.end();
        const StripGeometry geometry(strip, configuration(*shownOn), shownOn->visibleFrame);
        for (const auto& placement : geometry.placements(strip.viewOffset)) {
            const auto slide = session->workspaceSlide.find(placement.window);
            if (slide == session->workspaceSlide.end()) continue;
            // Earlier motion is cleared first, even where no slide follows, so the two cannot add
            // up.
            animator.pacedDisplacements.erase(placement.window);
            animator.displacements.erase(placement.window);
            const auto bottom = bottomFrame(placement.frame, *shownOn);
            if (!bottom) continue;
            // The recorded kind must agree with where the strip is now: an arrival in a strip that
            // is no longer shown, or a departure from one shown again, gets no motion.
            if (slide->second.kind == WorkspaceSlide::Kind::arrival && isActive) {
                const Rect target = presentedFrame(placement.frame.rounded(), *shownOn);
                // The window starts at the bottom and rises: with the bottom at y 999 and its
                // place at y 40, dy is 959.
                const double dy = bottom->minY() - target.minY();
                if (std::abs(dy) < 0.5) continue;
                animator.pacedDisplacements.insert_or_assign(
                    placement.window,
                    PacedDisplacement{{0, dy}, now + arrivalDelay, arrivalDuration, Easing::decelerating});
                animator.start();
            } else if (slide->second.kind == WorkspaceSlide::Kind::departure && !isActive) {
                // Measured from the bottom place to where the window was, so the slide begins
                // without a jump: leaving y 40 for y 999 gives -959, which shrinks to 0 as the
                // window sinks.
                const Point d{slide->second.from.x - bottom->minX(), slide->second.from.y - bottom->minY()};
                if (std::abs(d.x) < 0.5 && std::abs(d.y) < 0.5) continue;
                animator.pacedDisplacements.insert_or_assign(
                    placement.window, PacedDisplacement{d, now, departureDuration, Easing::accelerating});
                animator.start();
            }
        }
    }
    // Cleared even for windows that got no motion, so that a later layout does not replay the
    // slide.
    session->workspaceSlide.clear();
}

// Gives windows of hidden workspaces one of two frames: while a displacement is left they follow
// it relative to the bottom place, and once it is zero, or if there is no bottom place, they go
// beyond the right edge.
void WindowManagerEngine::parkHiddenWorkspaces(const std::set<std::int32_t>& inTransition) {
    for (const auto& key : hiddenWorkspaceStripKeys()) {
        const Strip* strip = session->strips.find(key);
        if (!strip) continue;
        const auto shownOn = display(key);
        if (!shownOn) continue;
        const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
        for (const auto& placement : geometry.placements(strip->viewOffset)) {
            const auto window = managedWindow(placement.window);
            if (!window) continue;
            const Point d = animator.displacement(placement.window);
            std::optional<Rect> frame;
            if (d.x != 0 || d.y != 0) {
                if (const auto bottom = bottomFrame(placement.frame, *shownOn)) frame = bottom->offsetBy(d.x, d.y);
            }
            if (!frame) {
                // Leaves a full display width between the edge and the window: on a display from x
                // 0 to 1440 it is put at x 2880, with its y and size kept.
                const Rect beyond(shownOn->frame.maxX() + shownOn->frame.width(), placement.frame.minY(),
                                  placement.frame.width(), placement.frame.height());
                frame = presentedFrame(beyond.rounded(), *shownOn);
            }
            apply(frame->rounded(), *window, inTransition);
        }
    }
}

// The place a sliding window leaves to or comes from, with its top one point above the lower edge
// of the visible frame. Empty if the window would show on another display there, in which case it
// does not slide.
std::optional<Rect> WindowManagerEngine::bottomFrame(const Rect& frame, const Display& on) const {
    const Rect& visible = on.visibleFrame;
    const Rect candidate(frame.minX(), visible.maxY() - 1, frame.width(), frame.height());
    for (const auto& other : displays) {
        if (!(other == on) && other.frame.intersects(candidate)) return std::nullopt;
    }
    // More than one point of the width must lie within the visible frame. On a frame from x 0 to
    // 1440, a window starting at x 1439 has no bottom place.
    if (frame.minX() < visible.maxX() - 1 && visible.minX() + 1 < frame.maxX()) return candidate.rounded();
    return std::nullopt;
}

// Strips on Spaces that are not active are left out, so parkHiddenWorkspaces does not move their
// windows.
std::vector<StripKey> WindowManagerEngine::hiddenWorkspaceStripKeys() const {
    const auto active = activeStripKeys();
    std::vector<StripKey> hidden;
    for (const auto& key : session->strips.keys()) {
        if (!isOnActiveSpace(key)) continue;
        if (std::find(active.begin(), active.end(), key) != active.end()) continue;
        hidden.push_back(key);
    }
    return hidden;
}

}  // namespace ovra
