/*
 * Turns the live desktop state into a DesktopScene, a snapshot that a picture can be drawn from
 * without going back to the state. Desktop::scene holds the mutex throughout while it gathers
 * displays, Dock items, windows and pointer. DesktopState::visibleWindowsFrontToBack sets the
 * stacking order and sceneWindow describes a single window; neither takes the lock, so their
 * caller must hold it.
 */
#include "Platform/Simulated/DesktopScene.hpp"

#include <algorithm>
#include <string>

#include "Platform/ApplicationAppearance.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

namespace {

// The identity picks the colour, so the windows and Dock items of one application match. Without a
// bundle identifier or a name it falls back to the process number.
std::string applicationIdentity(const platform::RunningApplication& application) {
    if (application.bundleIdentifier) return *application.bundleIdentifier;
    if (application.localizedName) return *application.localizedName;
    return std::to_string(application.processIdentifier);
}

}  // namespace

SceneWindow DesktopState::sceneWindow(const WindowRecord& window) const {
    SceneWindow scene;
    scene.number = window.number;
    scene.processIdentifier = window.processIdentifier;
    scene.title = window.spec.title;
    scene.frame = window.frame;
    for (const DisplayRecord* display : displaysShowing(window)) scene.shownOn.push_back(display->frame);
    scene.layer = window.spec.layer;
    scene.isOwn = window.isOwn;
    scene.alpha = window.alpha;
    scene.content = window.content;
    auto application = applications.find(window.processIdentifier);
    // A process with no application record keeps the defaults: an empty name, colour 0 and no
    // focus.
    if (application != applications.end()) {
        const platform::RunningApplication& info = application->second.info;
        scene.applicationName = info.localizedName.value_or("");
        scene.color = platform::applicationColor(applicationIdentity(info));
        scene.isFocused = frontmost == window.processIdentifier && application->second.focusedWindow == window.number;
    }
    return scene;
}

std::vector<const WindowRecord*> DesktopState::visibleWindowsFrontToBack() const {
    std::vector<const WindowRecord*> result;
    for (std::uint32_t number : zOrder) {
        const WindowRecord* window = findWindow(number);
        if (window && isOnScreen(*window)) result.push_back(window);
    }
    // The sort must be stable to keep zOrder among windows of one layer: A, B and C in layers 0, 3
    // and 0 come out as B, A, C.
    std::stable_sort(result.begin(), result.end(),
                     [](const WindowRecord* a, const WindowRecord* b) { return a->spec.layer > b->spec.layer; });
    return result;
}

DesktopScene Desktop::scene() const {
    std::lock_guard lock(state_->mutex);
    const DesktopState& state = *state_;
    DesktopScene scene;
    // This title stays when there is no frontmost application or it has no name.
    std::string menuBarTitle = "Finder";
    if (auto front = state.applications.find(state.frontmost); front != state.applications.end()) {
        menuBarTitle = front->second.info.localizedName.value_or(menuBarTitle);
    }
    for (const auto& display : state.displays) {
        scene.displays.push_back({display.number, display.name, display.frame, state.menuBarFrame(display), menuBarTitle});
    }
    scene.dock = state.dockFrame();
    for (const auto& [processIdentifier, frame] : state.applicationDockItems()) {
        // at() throws for an unknown process, so applicationDockItems may list only processes held
        // in applications.
        const platform::RunningApplication& info = state.applications.at(processIdentifier).info;
        scene.dockItems.push_back(
            {info.localizedName.value_or(""), frame, platform::applicationColor(applicationIdentity(info)), false});
    }
    for (std::uint32_t number : state.dockItems) {
        const WindowRecord* window = state.findWindow(number);
        const auto frame = state.dockItemFrame(number);
        if (!window || !frame) continue;
        const SceneWindow minimized = state.sceneWindow(*window);
        // A minimised window without a title is labelled with its application's name.
        scene.dockItems.push_back({minimized.title.value_or(minimized.applicationName), *frame, minimized.color, true});
    }
    const auto frontToBack = state.visibleWindowsFrontToBack();
    // Walked in reverse, so that a painter going through scene.windows draws the front window
    // last.
    for (auto window = frontToBack.rbegin(); window != frontToBack.rend(); ++window) {
        scene.windows.push_back(state.sceneWindow(**window));
    }
    scene.pointer = state.pointerLocation;
    return scene;
}

}  // namespace ovra::sim
