// Command execution: perform(_:) and the strip commands on the current strip.
#include <algorithm>
#include <cmath>

#include "Ovra/Engine/StripCommands.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

// The toggle is handled before the running check, since it must also work while management is
// stopped; every other command is dropped then. Commands that involve displays, workspaces,
// floating windows or the overview go to their own handlers, and the rest are tried on the current
// strip.
void WindowManagerEngine::perform(const Command& command) {
    using Kind = Command::Kind;
    if (command.kind() == Kind::toggleManagement) {
        if (isRunning) {
            stop();
        } else {
            start();
        }
        return;
    }
    if (!isRunning) return;
    switch (command.kind()) {
        case Kind::moveToNextDisplay: moveFocusedWindowToNextDisplay(); return;
        case Kind::focusWorkspaceUp: workspaces_.focus(VerticalDirection::up); return;
        case Kind::focusWorkspaceDown: workspaces_.focus(VerticalDirection::down); return;
        case Kind::moveToWorkspaceUp: workspaces_.moveColumn(VerticalDirection::up); return;
        case Kind::moveToWorkspaceDown: workspaces_.moveColumn(VerticalDirection::down); return;
        case Kind::toggleOverview: toggleOverview(); return;
        case Kind::toggleFloating: floatingWindows_.toggleFloating(); return;
        case Kind::switchFocusBetweenFloatingAndTiled: floatingWindows_.switchFocusBetweenFloatingAndTiled(); return;
        default: performOnCurrentStrip(command); return;
    }
}

namespace {

// These are the commands after which the focused column's new width is recorded.
bool remembersWidth(const Command& command) {
    using Kind = Command::Kind;
    return command.kind() == Kind::cycleWidth || command.kind() == Kind::widen || command.kind() == Kind::narrow;
}

}  // namespace

// Edits the strip in place, then brings the system into line with it: the width is recorded, the
// strip's focused window is activated and the layout animates. Without a current strip, a stored
// strip or a display for it, the command does nothing.
void WindowManagerEngine::performOnCurrentStrip(const Command& command) {
    const auto key = currentStripKey();
    if (!key) return;
    if (!session->strips.find(*key)) return;
    const auto shownOn = display(*key);
    if (!shownOn) return;
    const LayoutConfiguration layoutConfiguration = configuration(*shownOn);
    const Rect area = shownOn->visibleFrame;

    bool isStripCommand = false;
    session->strips.edit(*key, [&](Strip& strip) {
        // The flag is captured from outside because the code after the edit needs it: a command
        // that is not a strip command must leave focus, minimap and layout alone.
        isStripCommand = applyStripCommand(command, strip, layoutConfiguration, area);
        if (!isStripCommand) return false;
        // Centring has already chosen the offset it wants.
        if (command.kind() != Command::Kind::centerColumn) {
            // The geometry is built after the command has changed the strip, so the offset reveals
            // the column that is focused now, at its new width and place.
            strip.viewOffset = StripGeometry(strip, layoutConfiguration, area).viewOffsetRevealingFocusedColumn();
        }
        return true;
    });
    if (!isStripCommand) return;
    // Runs after the edit, because it gets only the key and has to find the new width in the
    // stored strip.
    if (remembersWidth(command)) recordWidthOfFocusedColumn(*key);
    session->revealsMinimapOnNextLayout = true;
    activateFocusedWindow(*key);
    layout(LayoutAnimation::animated);
}

// A strip has a focused window of its own, which a command can change without the system noticing.
// This carries it over: another window gets a focus request, and in both cases the pointer follows
// if the setting is on.
void WindowManagerEngine::activateFocusedWindow(const StripKey& key) {
    const Strip* strip = session->strips.find(key);
    if (!strip) return;
    const auto focused = strip->focusedWindow();
    if (!focused) return;
    const auto window = managedWindow(*focused);
    if (!window) return;
    if (session->focus.focusedWindow == *focused) {
        // Already focused: a tabbed column's visible tab is brought forward, a stacked column
        // needs nothing from its application.
        const auto column = strip->focusedColumn();
        if (column && column->presentation == ColumnPresentation::tabbed) raise(*window);
    } else {
        requestFocus(*focused);
    }
    movePointerToFocusedWindow(key);
}

// Finds the window's frame from the strip's geometry, not from the window itself, which may still
// be on its way there. A window with no part on the display leaves the pointer where it is.
void WindowManagerEngine::movePointerToFocusedWindow(const StripKey& key) {
    if (!store.preferences().mouseFollowsFocus) return;
    const Strip* strip = session->strips.find(key);
    if (!strip) return;
    const auto shownOn = display(key);
    if (!shownOn) return;
    const auto focused = strip->focusedWindow();
    if (!focused) return;
    // The target of any running animation, where the window will be.
    const StripGeometry geometry(*strip, configuration(*shownOn), shownOn->visibleFrame);
    std::optional<Rect> frame;
    for (const auto& placement : geometry.placements(strip->viewOffset)) {
        if (placement.window == *focused) {
            frame = placement.frame;
            break;
        }
    }
    if (!frame) return;
    // Only the part on the display counts. A frame from 1300 to 1900 on a display that ends at
    // 1440 is visible up to 1440, so the pointer goes to 1370 and not to 1600, which lies outside.
    const auto visible = frame->intersection(shownOn->frame);
    if (!visible) return;
    const auto pointer = CoordinateSpace::pointerLocation(*services.pointer, *services.displayList);
    // A pointer already over the visible part is not disturbed. If its location cannot be read, it
    // is moved.
    if (pointer && visible->contains(*pointer)) return;
    services.pointer->warp({visible->midX(), visible->midY()});
}

// Any window of the column will do as its name. The window may have left its strip since the
// overlay was drawn, so a missing key ends the call.
void WindowManagerEngine::focusColumn(WindowIdentifier containing) {
    if (!isRunning) return;
    const auto key = session->strips.key(containing);
    if (!key) return;
    session->strips.edit(*key, [&](Strip& strip) { return strip.focus(containing); });
    revealFocusedColumn(*key);
    activateFocusedWindow(*key);
    layout(LayoutAnimation::animated);
}

// Reorders without asking for system focus. The column revealed afterwards is the strip's focused
// one, which need not be the one that moved.
void WindowManagerEngine::moveColumn(WindowIdentifier containing, int to) {
    if (!isRunning) return;
    const auto key = session->strips.key(containing);
    if (!key) return;
    session->strips.edit(*key, [&](Strip& strip) { return strip.placeColumn(containing, to); });
    revealFocusedColumn(*key);
    layout(LayoutAnimation::animated);
}

// The insertion takes the strip's focus, and the steps after it rely on that: the column revealed
// and the window the pointer goes to are both the strip's focused one, which is now this window.
void WindowManagerEngine::move(ManagedWindow& window, const StripKey& target, InsertionPosition position) {
    stripMembership_.removeFromStrip(window);
    session->strips.insert(window.identifier, target, position, windowAdmission_.initialColumnWidth(window),
                           Focusing::takesFocus);
    revealFocusedColumn(target);
    // Written again even when the new frame happens to equal the last one sent.
    window.appliedFrame.reset();
    requestFocus(window.identifier);
    movePointerToFocusedWindow(target);
    layout(LayoutAnimation::animated);
}

// Takes the enabled displays from left to right and wraps around at the end. With left edges at
// -1440, 0 and 1920, a window on the display at 1920 goes to the one at -1440. With fewer than two
// such displays nothing happens.
void WindowManagerEngine::moveFocusedWindowToNextDisplay() {
    const auto& disabled = store.preferences().disabledDisplays;
    std::vector<const Display*> managed;
    for (const auto& display : displays()) {
        if (std::find(disabled.begin(), disabled.end(), display.uuid) == disabled.end()) managed.push_back(&display);
    }
    if (managed.size() < 2) return;
    // Displays stacked above each other can share a left edge; the stable sort then keeps them in
    // their listed order, so repeated commands visit them in the same sequence.
    std::stable_sort(managed.begin(), managed.end(),
                     [](const Display* a, const Display* b) { return a->frame.minX() < b->frame.minX(); });
    const auto focused = session->focus.focusedWindow;
    if (!focused) return;
    const auto window = managedWindow(*focused);
    if (!window) return;
    const auto key = session->strips.key(*focused);
    // A focused window that is in no strip, such as a floating one, is not moved.
    if (!key) return;
    const auto current = std::find_if(managed.begin(), managed.end(),
                                      [&](const Display* candidate) { return candidate->uuid == key->displayUUID; });
    if (current == managed.end()) return;
    const auto next = std::next(current) == managed.end() ? managed.begin() : std::next(current);
    move(*window, activeStripKey(**next), InsertionPosition::afterFocusedColumn());
}

}  // namespace ovra
