/*
 * Builds a simulated desktop of displays, Spaces, applications and windows, and lets a caller
 * change it, make it misbehave and read back what happened. The data lives in one DesktopState,
 * which the constructor also hands to each service object. Methods that others must hear of go
 * through change, which gathers notices in an outbox under the state's mutex and sends them after
 * unlocking; settings and queries mostly just take the mutex. Displays, Spaces, windows and
 * processes are named by numbers from counters in the state, and an unknown number is commonly
 * ignored or answered with 0 or no value.
 */
#include "Platform/Simulated/Desktop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <type_traits>

#include "Foundation/Clamp.hpp"
#include "Platform/Simulated/DesktopState.hpp"
#include "Platform/Simulated/SimulatedAccessibility.hpp"
#include "Platform/Simulated/SimulatedDisplayConfiguration.hpp"
#include "Platform/Simulated/SimulatedDisplayList.hpp"
#include "Platform/Simulated/SimulatedEventMonitors.hpp"
#include "Platform/Simulated/SimulatedOwnWindows.hpp"
#include "Platform/Simulated/SimulatedPointer.hpp"
#include "Platform/Simulated/SimulatedPointerEventTaps.hpp"
#include "Platform/Simulated/SimulatedScreenCapture.hpp"
#include "Platform/Simulated/SimulatedWindowList.hpp"
#include "Platform/Simulated/SimulatedWorkspace.hpp"

namespace ovra::sim {

namespace {

// Puts in a real sleep only when the caller gave no wait function, so a caller can supply one that
// lets no real time pass.
DesktopOptions withDefaults(DesktopOptions options) {
    if (!options.wait) {
        options.wait = [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        };
    }
    return options;
}

// The number fills the last twelve digits in hexadecimal, so each display number gives its own
// UUID, and the same one every time. Display 10 gets 5AD1D15C-0000-4000-8000-00000000000A.
std::string madeUpUUID(std::uint32_t displayNumber) {
    // 36 characters and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "5AD1D15C-0000-4000-8000-%012X", displayNumber);
    return text;
}

ApplicationRecord applicationRecord(std::int32_t processIdentifier, std::optional<std::string> bundleIdentifier,
                                    std::optional<std::string> name, platform::ActivationPolicy policy) {
    ApplicationRecord record;
    record.info.processIdentifier = processIdentifier;
    record.info.bundleIdentifier = std::move(bundleIdentifier);
    record.info.localizedName = std::move(name);
    record.info.activationPolicy = policy;
    return record;
}

}  // namespace

// Runs a change under the lock and hands what it posted to the main run loop afterwards.
template <typename Body>
auto change(DesktopState& state, Body body) {
    // Lives outside the locked block, so that it can be sent once the mutex is free again.
    Outbox outbox;
    using Result = decltype(body(outbox));
    // A void body needs its own branch, because no variable can hold its result.
    if constexpr (std::is_void_v<Result>) {
        {
            std::lock_guard lock(state.mutex);
            body(outbox);
        }
        state.send(outbox);
    } else {
        // Declared before the lock and assigned under it, so a body's result type must be
        // default-constructible. It is handed back after the notices are sent.
        Result result{};
        {
            std::lock_guard lock(state.mutex);
            result = body(outbox);
        }
        state.send(outbox);
        return result;
    }
}


Desktop::Desktop(platform::RunLoop& mainRunLoop, DesktopOptions options)
    : state_(std::make_shared<DesktopState>(mainRunLoop, withDefaults(std::move(options)))) {
    // The services are made before the lock is taken below, so their constructors may lock the
    // state themselves.
    accessibility_ = std::make_shared<SimulatedAccessibility>(state_);
    windowList_ = std::make_shared<SimulatedWindowList>(state_);
    displayList_ = std::make_shared<SimulatedDisplayList>(state_);
    workspace_ = std::make_shared<SimulatedWorkspace>(state_);
    ownWindows_ = std::make_shared<SimulatedOwnWindows>(state_);
    pointer_ = std::make_shared<SimulatedPointer>(state_);
    screenCapture_ = std::make_shared<SimulatedScreenCapture>(state_);
    eventMonitors_ = std::make_shared<SimulatedEventMonitors>(state_);
    displayConfiguration_ = std::make_shared<SimulatedDisplayConfiguration>(state_);
    pointerEventTaps_ = std::make_shared<SimulatedPointerEventTaps>(state_);

    std::lock_guard lock(state_->mutex);
    state_->accessibility = accessibility_;
    // Taken from the same counter as the windows and the menu bars, so the numbers never collide.
    state_->dockWindow = state_->nextWindowNumber++;
    const std::int32_t dock = DesktopState::dockProcessIdentifier;
    const std::int32_t own = state_->options.ownProcessIdentifier;
    // The Dock and the own application are entered directly, without a launch notice: they run
    // from the start. Applications launched later line up behind them in the launch order.
    state_->applications[dock] =
        applicationRecord(dock, "com.apple.dock", "Dock", platform::ActivationPolicy::accessory);
    state_->applications[own] =
        applicationRecord(own, "com.tolvanix.Ovra", "Ovra", platform::ActivationPolicy::accessory);
    state_->launchOrder = {dock, own};
}

Desktop::~Desktop() = default;

std::shared_ptr<platform::Accessibility> Desktop::accessibility() const { return accessibility_; }
std::shared_ptr<platform::WindowList> Desktop::windowList() const { return windowList_; }
std::shared_ptr<platform::DisplayList> Desktop::displayList() const { return displayList_; }
std::shared_ptr<platform::Workspace> Desktop::workspace() const { return workspace_; }
std::shared_ptr<platform::OwnWindows> Desktop::ownWindows() const { return ownWindows_; }
std::shared_ptr<platform::Pointer> Desktop::pointer() const { return pointer_; }
std::shared_ptr<SimulatedScreenCapture> Desktop::screenCapture() const { return screenCapture_; }
std::shared_ptr<platform::EventMonitors> Desktop::eventMonitors() const { return eventMonitors_; }

// MARK: Displays

std::uint32_t Desktop::addDisplay(const DisplaySpec& spec) {
    // Filled in by the body, which returns nothing itself.
    std::uint32_t number = 0;
    change(*state_, [&](Outbox& outbox) {
        DesktopState& state = *state_;
        number = state.nextDisplayNumber++;
        DisplayRecord display;
        display.number = number;
        // A UUID from the spec wins; the made-up one steps in only when there is none.
        display.uuid = spec.uuid.value_or(madeUpUUID(number));
        display.name = spec.name;
        display.frame = spec.frame;
        // The permanent origin starts out equal to the current one; setDisplayFrame later writes
        // both.
        display.permanentOrigin = spec.frame.origin;
        // A display begins with one Space, which is active at once. The Space is entered in two
        // places, the table of all Spaces and the display's own list, and both must be kept in
        // step, as addSpace and removeDisplay do.
        const SpaceID space = state.nextSpace++;
        state.spaces[space] = SpaceRecord{number, 0, 0};
        display.spaces = {space};
        display.activeSpace = space;
        // The menu bar and the desktop background are windows with numbers of their own.
        display.menuBarWindow = state.nextWindowNumber++;
        display.desktopWindow = state.nextWindowNumber++;
        state.displays.push_back(std::move(display));
        state.postScreenParametersChanged(outbox);
    });
    return number;
}

void Desktop::removeDisplay(std::uint32_t displayNumber) {
    change(*state_, [&](Outbox& outbox) {
        DesktopState& state = *state_;
        auto found = std::find_if(state.displays.begin(), state.displays.end(),
                                  [&](const DisplayRecord& display) { return display.number == displayNumber; });
        if (found == state.displays.end()) return;
        // A copy, because the record is erased next while its frame and its Spaces are still
        // needed.
        const DisplayRecord removed = *found;
        state.displays.erase(found);
        // Nothing may go on naming the removed display, so the Dock's setting and the mirrors of
        // it are cleared.
        if (state.dockDisplay == displayNumber) state.dockDisplay.reset();
        for (auto& display : state.displays) {
            if (display.mirrorOf == displayNumber) display.mirrorOf = 0;
        }
        // Looked up after the erase, so it cannot be the removed display. It is null when no
        // display is left.
        const DisplayRecord* target = state.primaryDisplay();
        for (auto& [number, window] : state.windows) {
            // A window counts as on the display by its Space, not by its frame: only windows on
            // one of the removed Spaces are moved.
            if (std::find(removed.spaces.begin(), removed.spaces.end(), window.space) == removed.spaces.end()) continue;
            // The full-screen Space goes away with the display, so the window first gets back its
            // earlier frame; the offset below is then worked out from that one.
            if (window.isFullScreen) {
                window.isFullScreen = false;
                window.frame = window.frameBeforeFullScreen;
            }
            // With no display left, the window keeps its frame and the number of a Space that is
            // erased below.
            if (!target) continue;
            // The system brings the window over to the remaining display, keeping its offset
            // as far as it fits.
            const Rect to = target->frame;
            // From a removed display at x 1440 to one at x 0, a window at x 1540 aims for 1540 -
            // 1440 + 0 = 100.
            const double x = window.frame.minX() - removed.frame.minX() + to.minX();
            const double y = window.frame.minY() - removed.frame.minY() + to.minY();
            const Point before = window.frame.origin;
            window.frame.origin = {raisedThenLowered(x, to.minX(), to.maxX() - window.frame.width()),
                                   raisedThenLowered(y, to.minY(), to.maxY() - window.frame.height())};
            window.space = target->activeSpace;
            // Own windows are moved like the others but get no accessibility notice, and neither
            // does a window that ends up where it was.
            if (!window.isOwn && window.frame.origin != before) {
                state.postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved,
                                        outbox);
            }
        }
        for (SpaceID space : removed.spaces) state.spaces.erase(space);
        state.postScreenParametersChanged(outbox);
    });
}

void Desktop::setDisplayFrame(std::uint32_t displayNumber, const Rect& frame) {
    change(*state_, [&](Outbox& outbox) {
        DisplayRecord* display = state_->findDisplay(displayNumber);
        if (!display) return;
        // The user's own arrangement: the windows on the display move with it.
        state_->moveDisplay(*display, frame.origin, outbox);
        // The move above was given the origin alone, so the size is written here. Unlike
        // setDisplaySize, this posts even when nothing changed.
        display->frame.size = frame.size;
        display->permanentOrigin = frame.origin;
        state_->postScreenParametersChanged(outbox);
    });
}

void Desktop::setDock(std::optional<std::uint32_t> displayNumber, DockPosition position) {
    change(*state_, [&](Outbox& outbox) {
        // Stored without looking the display up. removeDisplay resets it when that display goes.
        state_->dockDisplay = displayNumber;
        state_->dockPosition = position;
        state_->postScreenParametersChanged(outbox);
    });
}

std::optional<Rect> Desktop::visibleFrame(std::uint32_t displayNumber) const {
    std::lock_guard lock(state_->mutex);
    DisplayRecord* display = state_->findDisplay(displayNumber);
    if (!display) return std::nullopt;
    return state_->visibleFrame(*display);
}

// MARK: Spaces

SpaceID Desktop::addSpace(std::uint32_t displayNumber) {
    std::lock_guard lock(state_->mutex);
    DisplayRecord* display = state_->findDisplay(displayNumber);
    // 0 tells the caller that the display is unknown and no Space was made.
    if (!display) return 0;
    const SpaceID space = state_->nextSpace++;
    state_->spaces[space] = SpaceRecord{displayNumber, 0, 0};
    // The new Space goes to the end of the list and is not switched to.
    display->spaces.push_back(space);
    return space;
}

void Desktop::switchToSpace(SpaceID space) {
    change(*state_, [&](Outbox& outbox) {
        // Switching to an unknown or already active Space changes nothing, so an earlier swipe
        // stays on record.
        if (!state_->spaces.count(space) || state_->isSpaceActive(space)) return;
        state_->switchToSpace(space, outbox);
        // A plain switch is no swipe, so the swipe recorded by swipeToSpace is forgotten.
        state_->lastSpaceSwipe.reset();
    });
}

std::optional<SpaceID> Desktop::activeSpace(std::uint32_t displayNumber) const {
    std::lock_guard lock(state_->mutex);
    DisplayRecord* display = state_->findDisplay(displayNumber);
    if (!display) return std::nullopt;
    return display->activeSpace;
}

std::vector<SpaceID> Desktop::spaces(std::uint32_t displayNumber) const {
    std::lock_guard lock(state_->mutex);
    DisplayRecord* display = state_->findDisplay(displayNumber);
    if (!display) return {};
    return display->spaces;
}

// MARK: Applications

std::int32_t Desktop::launchApplication(const ApplicationSpec& spec) {
    std::int32_t processIdentifier = 0;
    change(*state_, [&](Outbox& outbox) {
        processIdentifier = state_->nextProcessIdentifier++;
        state_->applications[processIdentifier] =
            applicationRecord(processIdentifier, spec.bundleIdentifier, spec.name, spec.activationPolicy);
        // The application joins the launch order but is not made frontmost here; that takes
        // activateApplication or focusWindow.
        state_->launchOrder.push_back(processIdentifier);
        state_->postWorkspace(platform::WorkspaceNotification::didLaunchApplication,
                              state_->applications[processIdentifier].info, outbox);
    });
    return processIdentifier;
}

void Desktop::terminateApplication(std::int32_t processIdentifier) {
    change(*state_, [&](Outbox& outbox) {
        DesktopState& state = *state_;
        ApplicationRecord* application = state.runningApplication(processIdentifier);
        // The own application cannot be ended this way; the call then does nothing.
        if (!application || processIdentifier == state.options.ownProcessIdentifier) return;
        // Copied before the record is erased, because the notice at the end still carries it.
        const platform::RunningApplication info = application->info;
        // Gone first, so its windows vanish without a word from it.
        state.applications.erase(processIdentifier);
        // The numbers are gathered first, so that removing windows does not disturb the walk over
        // the table.
        std::vector<std::uint32_t> numbers;
        for (const auto& [number, window] : state.windows) {
            if (window.processIdentifier == processIdentifier) numbers.push_back(number);
        }
        for (std::uint32_t number : numbers) state.removeWindow(number, outbox);
        auto& order = state.launchOrder;
        order.erase(std::remove(order.begin(), order.end(), processIdentifier), order.end());
        // No other application is picked here as the new frontmost one; 0 stands for none.
        if (state.frontmost == processIdentifier) state.frontmost = 0;
        state.postWorkspace(platform::WorkspaceNotification::didTerminateApplication, info, outbox);
    });
}

void Desktop::activateApplication(std::int32_t processIdentifier) {
    change(*state_, [&](Outbox& outbox) { state_->activate(processIdentifier, outbox); });
}

void Desktop::setApplicationHidden(std::int32_t processIdentifier, bool hidden) {
    change(*state_, [&](Outbox& outbox) {
        if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
            state_->setHidden(*application, hidden, outbox);
        }
    });
}

// MARK: Windows

std::uint32_t Desktop::createWindow(std::int32_t processIdentifier, const WindowSpec& spec) {
    return change(*state_, [&](Outbox& outbox) -> std::uint32_t {
        // The own application gets no windows through this method, and 0 says that none was made.
        if (processIdentifier == state_->options.ownProcessIdentifier) return 0;
        return state_->addWindow(processIdentifier, spec, false, outbox);
    });
}

void Desktop::closeWindow(std::uint32_t windowNumber) {
    change(*state_, [&](Outbox& outbox) { state_->removeWindow(windowNumber, outbox); });
}

void Desktop::setWindowFrame(std::uint32_t windowNumber, const Rect& frame) {
    change(*state_, [&](Outbox& outbox) {
        WindowRecord* window = state_->findWindow(windowNumber);
        if (!window) return;
        // Kept whole, since origin and size are compared separately: a pure move posts windowMoved
        // alone, while a change of both posts windowMoved and then windowResized.
        const Rect before = window->frame;
        // Written exactly as given: the window's minimum and maximum size and its refusal to
        // resize are not looked at here.
        window->frame = frame;
        // Not finite compares unequal on purpose: such a frame is news.
        if (!(before.origin == frame.origin)) {
            state_->postAccessibility(window->processIdentifier, window->element, platform::AXNotification::windowMoved,
                                      outbox);
        }
        if (!(before.size == frame.size)) {
            state_->postAccessibility(window->processIdentifier, window->element,
                                      platform::AXNotification::windowResized, outbox);
        }
    });
}

void Desktop::setWindowTitle(std::uint32_t windowNumber, std::optional<std::string> title) {
    std::lock_guard lock(state_->mutex);
    // The title changes silently; no notice is posted.
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->spec.title = std::move(title);
}

void Desktop::setMinimized(std::uint32_t windowNumber, bool minimized) {
    change(*state_, [&](Outbox& outbox) {
        if (WindowRecord* window = state_->findWindow(windowNumber)) state_->setMinimized(*window, minimized, outbox);
    });
}

void Desktop::setFullScreen(std::uint32_t windowNumber, bool fullScreen) {
    change(*state_, [&](Outbox& outbox) {
        if (WindowRecord* window = state_->findWindow(windowNumber)) state_->setFullScreen(*window, fullScreen, outbox);
    });
}

void Desktop::focusWindow(std::uint32_t windowNumber) {
    change(*state_, [&](Outbox& outbox) {
        DesktopState& state = *state_;
        WindowRecord* window = state.findWindow(windowNumber);
        // Own windows are left out, and so is a window whose application no longer runs: nothing
        // has changed yet at either return.
        if (!window || window->isOwn) return;
        ApplicationRecord* application = state.runningApplication(window->processIdentifier);
        if (!application) return;
        // The window's Space is brought up first, or the focus would go to a window out of sight.
        // A window that joins all Spaces needs no switch.
        if (!window->spec.joinsAllSpaces && !state.isSpaceActive(window->space)) {
            state.switchToSpace(window->space, outbox);
        }
        // An application's focused window is always its group's shown tab.
        state.selectTab(*window, outbox);
        state.raise(windowNumber);
        // The focus is set before the activation, so the application comes to the front with this
        // window already as its focused one.
        state.setFocusedWindow(*application, windowNumber, outbox);
        state.activate(window->processIdentifier, outbox);
    });
}

std::uint32_t Desktop::addTab(std::uint32_t windowNumber, const WindowSpec& spec) {
    return change(*state_, [&](Outbox& outbox) -> std::uint32_t {
        DesktopState& state = *state_;
        WindowRecord* existing = state.findWindow(windowNumber);
        if (!existing || existing->isOwn) return 0;
        // A copy of the spec, because a tab takes the frame and the Space of the window it joins,
        // whatever the spec asked for.
        WindowSpec tabSpec = spec;
        tabSpec.frame = existing->frame;
        tabSpec.space = existing->space;
        // Copied out early, so that nothing after addWindow needs the existing record.
        const std::int32_t processIdentifier = existing->processIdentifier;
        // The tab shown so far (the window itself when it had no tabs yet).
        std::uint32_t shown = existing->tabGroup == 0 ? windowNumber : 0;
        // A window without tabs becomes the first member of a new group; the new window joins it
        // below.
        if (existing->tabGroup == 0) existing->tabGroup = state.nextTabGroup++;
        const std::uint64_t group = existing->tabGroup;
        // Deselects the whole group and finds the tab that was showing. For a lone window 7, shown
        // starts as 7 and stays so unless a selected member is found; for a group of 7 and 8 with
        // 8 selected, it starts as 0 and becomes 8.
        for (auto& [other, window] : state.windows) {
            if (window.tabGroup != group) continue;
            if (window.isSelectedTab) shown = other;
            window.isSelectedTab = false;
        }
        // The old tab leaves the screen before the new window is added, so the group does not show
        // two tabs at once.
        if (WindowRecord* leaving = state.findWindow(shown)) state.leaveScreenAsTab(*leaving, outbox);
        const std::uint32_t number = state.addWindow(processIdentifier, tabSpec, false, outbox);
        // Looked up again, because addWindow gives back just a number. The group and the selection
        // are set only when that number names a window.
        if (WindowRecord* tab = state.findWindow(number)) {
            tab->tabGroup = group;
            tab->isSelectedTab = true;
        }
        return number;
    });
}

void Desktop::selectTab(std::uint32_t windowNumber) {
    change(*state_, [&](Outbox& outbox) {
        if (WindowRecord* window = state_->findWindow(windowNumber)) state_->selectTab(*window, outbox);
    });
}

std::optional<WindowSnapshot> Desktop::window(std::uint32_t windowNumber) const {
    std::lock_guard lock(state_->mutex);
    const WindowRecord* window = state_->findWindow(windowNumber);
    if (!window) return std::nullopt;
    // Filled by copying, so a snapshot does not follow later changes and can be read without the
    // lock.
    WindowSnapshot snapshot;
    snapshot.number = window->number;
    snapshot.processIdentifier = window->processIdentifier;
    snapshot.title = window->spec.title;
    snapshot.frame = window->frame;
    snapshot.isMinimized = window->isMinimized;
    snapshot.isFullScreen = window->isFullScreen;
    snapshot.isOnScreen = state_->isOnScreen(*window);
    // The window may still name a Space that was erased with the last display; the snapshot then
    // has no Space.
    if (state_->spaces.count(window->space)) snapshot.space = window->space;
    snapshot.tabGroup = window->tabGroup;
    snapshot.isSelectedTab = window->isSelectedTab;
    return snapshot;
}

std::uint32_t Desktop::focusedWindow(std::int32_t processIdentifier) const {
    std::lock_guard lock(state_->mutex);
    const ApplicationRecord* application = state_->runningApplication(processIdentifier);
    return application ? application->focusedWindow : 0;
}

std::int32_t Desktop::frontmostApplication() const {
    std::lock_guard lock(state_->mutex);
    return state_->frontmost;
}

std::vector<std::uint32_t> Desktop::windowNumbersFrontToBack() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::uint32_t> numbers;
    // The order is the one windowListEntries gives for all windows. Each of these entries must
    // carry a number, as it is read without a check.
    for (const auto& entry : state_->windowListEntries(platform::WindowListOption::all)) {
        numbers.push_back(static_cast<std::uint32_t>(*entry.number));
    }
    return numbers;
}

platform::AXUIElement Desktop::windowElement(std::uint32_t windowNumber) const {
    std::lock_guard lock(state_->mutex);
    const WindowRecord* window = state_->findWindow(windowNumber);
    // Unknown windows and own windows both get an empty element.
    if (!window || window->isOwn) return {};
    return state_->windowHandle(*window);
}

platform::AXUIElement Desktop::applicationElement(std::int32_t processIdentifier) const {
    // The process is not looked up here, unlike windowElement, which checks its window first.
    return state_->handle(processIdentifier, applicationElementIdentifier);
}

std::optional<Rect> Desktop::minimizeButtonFrame(std::uint32_t windowNumber) const {
    std::lock_guard lock(state_->mutex);
    const WindowRecord* window = state_->findWindow(windowNumber);
    if (!window) return std::nullopt;
    return state_->minimizeButtonFrame(*window);
}

std::optional<Rect> Desktop::dockItemFrame(std::uint32_t windowNumber) const {
    std::lock_guard lock(state_->mutex);
    return state_->dockItemFrame(windowNumber);
}

// MARK: Pointer

void Desktop::movePointer(Point location) {
    // The location is passed on as given; movePointerBy is the one that first holds it within a
    // display.
    change(*state_, [&](Outbox& outbox) { state_->movePointer(location, outbox); });
}

void Desktop::setPressedButtons(std::uint32_t buttons) {
    change(*state_, [&](Outbox& outbox) { state_->setPressedButtons(buttons, outbox); });
}

// MARK: Misbehaviour

void Desktop::setMinimumSize(std::uint32_t windowNumber, std::optional<Size> size) {
    std::lock_guard lock(state_->mutex);
    // Only the limit is stored. The window's present frame stays, even when it is smaller than the
    // new minimum.
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->spec.minimumSize = size;
}

void Desktop::setMaximumSize(std::uint32_t windowNumber, std::optional<Size> size) {
    std::lock_guard lock(state_->mutex);
    // As with the minimum, a window that is already larger is not shrunk here.
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->spec.maximumSize = size;
}

void Desktop::setRefusesResize(std::uint32_t windowNumber, bool refuses) {
    std::lock_guard lock(state_->mutex);
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->refusesResize = refuses;
}

void Desktop::setMovesBack(std::uint32_t windowNumber, bool movesBack) {
    std::lock_guard lock(state_->mutex);
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->movesBack = movesBack;
}

void Desktop::setResponseDelay(std::int32_t processIdentifier, double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->setWaitingTime(processIdentifier, &ApplicationRecord::responseDelay, seconds);
}

void Desktop::setHung(std::int32_t processIdentifier, bool hung) {
    std::lock_guard lock(state_->mutex);
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) application->isHung = hung;
}

void Desktop::overrideAttribute(const platform::AXUIElement& element, const std::string& attribute,
                                std::optional<platform::AXValue> value) {
    std::lock_guard lock(state_->mutex);
    // Keyed by process and element, so the override belongs to the element and not to the one
    // handle passed in. The lookup also creates an empty table for a new element, which makes
    // erasing an override that was never set a no-op.
    auto& overrides = state_->overrides[{element.processIdentifier(), element.identifier()}];
    if (value) {
        // A second override of the same attribute replaces the first, where a plain insert would
        // keep the old value.
        overrides.insert_or_assign(attribute, std::move(*value));
    } else {
        overrides.erase(attribute);
    }
}

void Desktop::setDropsNotification(std::int32_t processIdentifier, const std::string& notification, bool drops) {
    std::lock_guard lock(state_->mutex);
    ApplicationRecord* application = state_->runningApplication(processIdentifier);
    if (!application) return;
    if (drops) {
        // Kept in the application's own record, so it is gone once the application terminates.
        application->droppedNotifications.insert(notification);
    } else {
        application->droppedNotifications.erase(notification);
    }
}

void Desktop::closeAfterAttributeReads(std::uint32_t windowNumber, std::size_t reads) {
    std::lock_guard lock(state_->mutex);
    // Stores the number of reads; the window is not closed by this call, even for 0.
    if (WindowRecord* window = state_->findWindow(windowNumber)) window->readsBeforeClosing = reads;
}

void Desktop::setMultipleAttributeValueCount(const platform::AXUIElement& element, std::optional<std::size_t> count) {
    std::lock_guard lock(state_->mutex);
    // The same kind of key as for the attribute overrides, process and element together.
    const std::pair key{element.processIdentifier(), element.identifier()};
    if (count) {
        state_->valueCounts[key] = *count;
    } else {
        state_->valueCounts.erase(key);
    }
}

void Desktop::setObserverCreationFailure(std::int32_t processIdentifier, std::optional<platform::AXError> error) {
    std::lock_guard lock(state_->mutex);
    if (ApplicationRecord* application = state_->runningApplication(processIdentifier)) {
        // No value clears a failure set earlier.
        application->observerCreationFailure = error;
    }
}

void Desktop::setRegistrationResult(std::int32_t processIdentifier, const std::string& notification,
                                    std::optional<platform::AXError> result) {
    std::lock_guard lock(state_->mutex);
    ApplicationRecord* application = state_->runningApplication(processIdentifier);
    if (!application) return;
    // Results are kept per notification, so one can be given a result while the others stay
    // untouched. No value removes the entry again.
    if (result) {
        application->registrationResults[notification] = *result;
    } else {
        application->registrationResults.erase(notification);
    }
}

void Desktop::setTrusted(bool trusted) {
    std::lock_guard lock(state_->mutex);
    state_->isTrusted = trusted;
}

// MARK: Records

std::vector<RecordedRequest> Desktop::requests() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, so the caller can go through it while further requests are recorded.
    return state_->requests;
}

void Desktop::clearRequests() {
    std::lock_guard lock(state_->mutex);
    // Only the recorded requests are emptied; the counts of window-list queries and trust prompts
    // keep running, so a test compares those with an earlier reading.
    state_->requests.clear();
}

std::size_t Desktop::windowListQueryCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->windowListQueries;
}

std::size_t Desktop::trustPromptCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->trustPrompts;
}

}  // namespace ovra::sim
