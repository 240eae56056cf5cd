/*
 * Keeps the displays, Spaces, applications, windows and Dock of a simulated desktop, and answers
 * accessibility and window-list queries from them. Windows are known by number: zOrder holds the
 * numbers front to back, and the element table ties accessibility identifiers to them. Methods
 * that change state alter the records first or alongside, and collect their notifications through
 * an Outbox, which send hands to the run loop. A notification looks its observer up again under
 * the mutex when it runs, then calls it with the mutex released.
 */
#include "Platform/Simulated/DesktopState.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Foundation/Clamp.hpp"

namespace ovra::sim {

using platform::AXAttributeReply;
using platform::AXError;
using platform::AXValue;

namespace {

bool isFinite(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }
bool isFinite(Size size) { return std::isfinite(size.width) && std::isfinite(size.height); }

AXAttributeReply answer(AXValue value) { return {AXError::success, std::move(value)}; }
AXAttributeReply failure(AXError error) { return {error, std::nullopt}; }

// Missing text is reported as noValue, not as an unsupported attribute: the element has the
// attribute but nothing in it. settable relies on that difference.
AXAttributeReply optionalText(const std::optional<std::string>& text) {
    if (!text) return failure(AXError::noValue);
    return answer(AXValue::text(*text));
}

// Title-bar controls as a real window draws them, relative to its top-left corner.
constexpr double buttonSize = 14;
// With a size of 14, the minimise button covers x 28 to 42 and the zoom button 48 to 62, so one
// point cannot hit both.
constexpr double minimizeButtonX = 28;
constexpr double zoomButtonX = 48;
constexpr double buttonY = 6;

}  // namespace

// isTrusted is read from the options member, not from the parameter that was just moved from.
// Members are initialised in the order of their declaration, so options has to be declared before
// isTrusted.
DesktopState::DesktopState(platform::RunLoop& mainRunLoop, DesktopOptions desktopOptions)
    : runLoop(mainRunLoop), options(std::move(desktopOptions)), isTrusted(options.isTrusted) {}

// MARK: Handles and lookups

platform::AXUIElement DesktopState::handle(std::int32_t processIdentifier, std::uint64_t identifier) const {
    return platform::AXUIElement(accessibility, processIdentifier, identifier);
}

platform::AXUIElement DesktopState::windowHandle(const WindowRecord& window) const {
    return handle(window.processIdentifier, window.element);
}

// Turns a handle into the record it names at this moment, or nullopt. Element records stay in the
// table for as long as their window exists, so whether a button, tab group or Dock item is really
// there is decided on each call from the window's present state. Our own windows are not reachable
// this way.
std::optional<ElementRecord> DesktopState::resolve(const platform::AXUIElement& element) const {
    // A handle of another system names nothing here.
    if (element != handle(element.processIdentifier(), element.identifier())) return std::nullopt;
    if (element.identifier() == systemWideElementIdentifier && element.processIdentifier() == 0) {
        return ElementRecord{ElementKind::systemWide, 0, 0};
    }
    // Dock items carry the Dock's process identifier, so they resolve only while the Dock itself
    // is among the applications.
    auto application = applications.find(element.processIdentifier());
    if (application == applications.end()) return std::nullopt;
    if (element.identifier() == applicationElementIdentifier) {
        return ElementRecord{ElementKind::application, element.processIdentifier(), 0};
    }
    auto found = elements.find(element.identifier());
    // The identifier alone is not enough: a handle that pairs it with a different process is
    // refused.
    if (found == elements.end() || found->second.processIdentifier != element.processIdentifier()) return std::nullopt;
    const ElementRecord& record = found->second;
    const WindowRecord* window = findWindow(record.window);
    if (!window || window->isOwn) return std::nullopt;
    switch (record.kind) {
        case ElementKind::minimizeButton:
            if (!window->spec.hasMinimizeButton) return std::nullopt;
            break;
        case ElementKind::zoomButton:
            if (!window->spec.hasZoomButton) return std::nullopt;
            break;
        case ElementKind::tabGroup:
            // A group with a single tab shows no tab bar element, the same limit that
            // naturalAttribute uses when it lists a window's children.
            if (tabCount(window->tabGroup) < 2) return std::nullopt;
            break;
        case ElementKind::dockItem:
            if (!window->isMinimized) return std::nullopt;
            break;
        default:
            break;
    }
    return record;
}

// The pointer is good only until the window is erased. Code that may call removeWindow has to copy
// what it needs first, or look the window up again by number.
WindowRecord* DesktopState::findWindow(std::uint32_t number) {
    auto found = windows.find(number);
    return found == windows.end() ? nullptr : &found->second;
}

const WindowRecord* DesktopState::findWindow(std::uint32_t number) const {
    auto found = windows.find(number);
    return found == windows.end() ? nullptr : &found->second;
}

ApplicationRecord* DesktopState::runningApplication(std::int32_t processIdentifier) {
    auto found = applications.find(processIdentifier);
    return found == applications.end() ? nullptr : &found->second;
}

DisplayRecord* DesktopState::findDisplay(std::uint32_t number) {
    for (auto& display : displays) {
        if (display.number == number) return &display;
    }
    return nullptr;
}

// Goes through the Space's record to its display. The result is null both for a Space that no
// longer exists and for one whose display is gone.
const DisplayRecord* DesktopState::displayOfSpace(SpaceID space) const {
    auto found = spaces.find(space);
    if (found == spaces.end()) return nullptr;
    for (const auto& display : displays) {
        if (display.number == found->second.display) return &display;
    }
    return nullptr;
}

// MARK: Geometry

const DisplayRecord* DesktopState::primaryDisplay() const { return displays.empty() ? nullptr : &displays.front(); }

// Where display frames overlap, the earlier display in the list wins.
const DisplayRecord* DesktopState::displayContaining(Point point) const {
    for (const auto& display : displays) {
        if (display.frame.contains(point)) return &display;
    }
    return nullptr;
}

// Falls back to the primary display when no Dock display is set, and also when the one that was
// set has been disconnected. Null only when there are no displays.
const DisplayRecord* DesktopState::dockDisplayRecord() const {
    if (dockDisplay) {
        for (const auto& display : displays) {
            if (display.number == *dockDisplay) return &display;
        }
    }
    return primaryDisplay();
}

// A display lower than the menu bar gets a bar of its own full height, so the bar never reaches
// past the display.
Rect DesktopState::menuBarFrame(const DisplayRecord& display) const {
    return Rect(display.frame.minX(), display.frame.minY(), display.frame.width(),
                std::min(options.menuBarHeight, display.frame.height()));
}

// The Dock takes the whole edge, not just the part with items on it. On a 1440 by 900 display at
// the origin, with a menu bar of 24 and a thickness of 70, a bottom Dock starts at y 830 and is
// 1440 wide, while a left one starts at y 24 and is 876 high.
std::optional<Rect> DesktopState::dockFrame() const {
    const DisplayRecord* display = dockDisplayRecord();
    if (!display) return std::nullopt;
    const Rect frame = display->frame;
    const double thickness = options.dockThickness;
    const double top = frame.minY() + menuBarFrame(*display).height();
    switch (dockPosition) {
        case DockPosition::bottom: return Rect(frame.minX(), frame.maxY() - thickness, frame.width(), thickness);
        case DockPosition::left: return Rect(frame.minX(), top, thickness, frame.maxY() - top);
        case DockPosition::right: return Rect(frame.maxX() - thickness, top, thickness, frame.maxY() - top);
    }
    return std::nullopt;
}

// The display's frame less the menu bar and, on the Dock's display, less the Dock. For 1440 by 900
// with a bar of 24 and a bottom Dock of 70, that leaves 1440 by 806 starting at y 24. The max
// calls keep the size from going negative on a display too small for both.
Rect DesktopState::visibleFrame(const DisplayRecord& display) const {
    const Rect frame = display.frame;
    const double top = frame.minY() + menuBarFrame(display).height();
    Rect visible(frame.minX(), top, frame.width(), std::max(0.0, frame.maxY() - top));
    // Compares addresses, so the argument has to be a record inside displays. A copy of the Dock's
    // display would be treated as a display without the Dock.
    if (dockDisplayRecord() != &display) return visible;
    const double thickness = options.dockThickness;
    switch (dockPosition) {
        case DockPosition::bottom:
            return Rect(visible.minX(), visible.minY(), visible.width(), std::max(0.0, visible.height() - thickness));
        case DockPosition::left:
            return Rect(visible.minX() + thickness, visible.minY(), std::max(0.0, visible.width() - thickness),
                        visible.height());
        case DockPosition::right:
            return Rect(visible.minX(), visible.minY(), std::max(0.0, visible.width() - thickness), visible.height());
    }
    return visible;
}

// Gives the square of a minimised window in the Dock, or nullopt when the window has no place in
// dockItems or there is no display to hold a Dock.
std::optional<Rect> DesktopState::dockItemFrame(std::uint32_t window) const {
    auto dock = dockFrame();
    if (!dock) return std::nullopt;
    auto found = std::find(dockItems.begin(), dockItems.end(), window);
    if (found == dockItems.end()) return std::nullopt;
    // Minimised windows sit at the far end of the Dock, the newest one outermost.
    const double index = static_cast<double>(found - dockItems.begin());
    // Each item is a square as wide as the Dock is thick. With a thickness of 70 and a bottom Dock
    // ending at x 1440, the first entry of dockItems starts at x 1370 and the second at 1300. On a
    // side Dock the same steps run upwards from the lower end.
    const double item = options.dockThickness;
    if (dockPosition == DockPosition::bottom) {
        return Rect(dock->maxX() - (index + 1) * item, dock->minY(), item, item);
    }
    return Rect(dock->minX(), dock->maxY() - (index + 1) * item, item, item);
}

// Pairs each regular application with its square in the Dock, in launch order. Applications with
// another activation policy get no item, and an entry of launchOrder whose application is no
// longer known is skipped, leaving no gap.
std::vector<std::pair<std::int32_t, Rect>> DesktopState::applicationDockItems() const {
    std::vector<std::pair<std::int32_t, Rect>> items;
    auto dock = dockFrame();
    if (!dock) return items;
    std::vector<std::int32_t> regular;
    for (std::int32_t processIdentifier : launchOrder) {
        auto application = applications.find(processIdentifier);
        if (application != applications.end() &&
            application->second.info.activationPolicy == platform::ActivationPolicy::regular) {
            regular.push_back(processIdentifier);
        }
    }
    // Centred along the Dock; from its start when they do not fit.
    const double item = options.dockThickness;
    const bool horizontal = dockPosition == DockPosition::bottom;
    const double length = horizontal ? dock->width() : dock->height();
    // Three items of 70 in a Dock 1440 long start at (1440 - 210) / 2 = 615. Twenty-one items need
    // 1470, which would give -15; the max makes that 0, and the last item then runs past the
    // Dock's end.
    const double start = std::max(0.0, (length - static_cast<double>(regular.size()) * item) / 2);
    for (std::size_t index = 0; index < regular.size(); ++index) {
        const double offset = start + static_cast<double>(index) * item;
        items.emplace_back(regular[index], horizontal ? Rect(dock->minX() + offset, dock->minY(), item, item)
                                                      : Rect(dock->minX(), dock->minY() + offset, item, item));
    }
    return items;
}

// The frame is in screen coordinates and follows the window: for a window at (100, 50) the button
// is at (128, 56). The window's size is not considered, so callers that test a point check the
// window's bounds as well.
std::optional<Rect> DesktopState::minimizeButtonFrame(const WindowRecord& window) const {
    if (!window.spec.hasMinimizeButton) return std::nullopt;
    return Rect(window.frame.minX() + minimizeButtonX, window.frame.minY() + buttonY, buttonSize, buttonSize);
}

std::optional<Rect> DesktopState::zoomButtonFrame(const WindowRecord& window) const {
    if (!window.spec.hasZoomButton) return std::nullopt;
    return Rect(window.frame.minX() + zoomButtonX, window.frame.minY() + buttonY, buttonSize, buttonSize);
}

double DesktopState::primaryHeight() const {
    const DisplayRecord* primary = primaryDisplay();
    return primary ? primary->frame.height() : 0;
}

// MARK: Window state

bool DesktopState::isSpaceActive(SpaceID space) const {
    // Active is judged on the Space's own display. Each display has its own active Space, so
    // several Spaces can be active at once.
    const DisplayRecord* display = displayOfSpace(space);
    return display && display->activeSpace == space;
}

// Decides from the window's own state, its application and its Space. Being covered by other
// windows makes no difference, and neither does isListed, which only windowListEntries looks at
// here.
bool DesktopState::isOnScreen(const WindowRecord& window) const {
    if (!window.isOrderedIn || window.isMinimized) return false;
    auto application = applications.find(window.processIdentifier);
    if (application == applications.end() || application->second.info.isHidden) return false;
    // In a tab group only the selected tab is on screen, apart from one still leaving after a
    // switch.
    if (window.tabGroup != 0 && !window.isSelectedTab && !window.isLeavingTab) return false;
    // Such a window has no need of an active Space, but without a display there is nothing to show
    // it on.
    if (window.spec.joinsAllSpaces) return !displays.empty();
    return isSpaceActive(window.space);
}

// Goes by role and subrole, not by the window's layer. raise uses the answer to decide which
// windows stay in front of their application's others.
bool DesktopState::isFloatingDialog(const WindowRecord& window) const {
    if (window.isOwn || window.spec.role != "AXWindow") return false;
    const std::string& subrole = window.spec.subrole;
    return subrole == "AXDialog" || subrole == "AXSystemDialog" || subrole == "AXFloatingWindow" ||
           subrole == "AXSystemFloatingWindow";
}

// Hiding the application or putting a tab in the background does not take a window off this list,
// although isOnScreen turns false for both.
bool DesktopState::isListedInApplication(const WindowRecord& window) const {
    if (window.isOwn) return false;
    // Applications list the windows of the Spaces shown now, and their minimised windows.
    return window.isMinimized || window.spec.joinsAllSpaces || isSpaceActive(window.space);
}

// Group 0 means no group, so it counts as 0, not as the number of windows without tabs. The count
// walks through all windows on each call.
std::size_t DesktopState::tabCount(std::uint64_t tabGroup) const {
    if (tabGroup == 0) return 0;
    std::size_t count = 0;
    for (const auto& [number, window] : windows) {
        if (window.tabGroup == tabGroup) ++count;
    }
    return count;
}

// The centre of the frame picks the display. A window 400 wide at x 1300 has its centre at 1500,
// so beside a 1440-wide first display it belongs to the second one. A centre outside every display
// falls back to the primary display, and without displays the result is 0.
SpaceID DesktopState::defaultSpace(const Rect& frame) const {
    const DisplayRecord* display = displayContaining({frame.midX(), frame.midY()});
    if (!display) display = primaryDisplay();
    return display ? display->activeSpace : 0;
}

// Builds the window list as a client sees it: application and own windows in z-order, then menu
// bars, the Dock and desktop pictures, regrouped by layer at the end. elementAt relies on this
// order to find the frontmost thing at a point.
std::vector<platform::WindowListEntry> DesktopState::windowListEntries(std::uint32_t listOptions) const {
    const bool onScreenOnly = (listOptions & platform::WindowListOption::onScreenOnly) != 0;
    const bool excludeDesktop = (listOptions & platform::WindowListOption::excludeDesktopElements) != 0;

    struct Item {
        std::int64_t layer;
        platform::WindowListEntry entry;
    };
    std::vector<Item> items;
    auto add = [&](std::uint32_t number, std::int32_t owner, std::string ownerName, std::int64_t layer, Rect bounds,
                   bool onScreen, std::optional<std::string> name) {
        // The filters sit here so that windows, menu bars, Dock and desktop pictures all pass
        // through the same ones.
        if (onScreenOnly && !onScreen) return;
        if (excludeDesktop && layer == platform::WindowLayer::desktop) return;
        platform::WindowListEntry entry;
        entry.number = number;
        entry.ownerProcessIdentifier = owner;
        entry.layer = layer;
        entry.bounds = bounds;
        entry.isOnScreen = onScreen;
        entry.name = std::move(name);
        entry.ownerName = std::move(ownerName);
        items.push_back({layer, std::move(entry)});
    };

    for (std::uint32_t number : zOrder) {
        const WindowRecord* window = findWindow(number);
        // A window whose application has a windowListDelay stays out until the delayed change sets
        // isListed. elementAt works from this list, so until then the window cannot be hit either.
        if (!window || !window->isListed) continue;
        auto application = applications.find(window->processIdentifier);
        std::string ownerName;
        if (application != applications.end() && application->second.info.localizedName) {
            ownerName = *application->second.info.localizedName;
        }
        add(number, window->processIdentifier, ownerName, window->spec.layer, window->frame, isOnScreen(*window),
            window->spec.title);
    }
    for (const auto& display : displays) {
        add(display.menuBarWindow, windowServerProcessIdentifier, "Window Server", platform::WindowLayer::mainMenu,
            menuBarFrame(display), true, std::string("Menubar"));
    }
    if (auto dock = dockFrame()) {
        add(dockWindow, dockProcessIdentifier, "Dock", platform::WindowLayer::dock, *dock, true, std::string("Dock"));
    }
    for (const auto& display : displays) {
        add(display.desktopWindow, dockProcessIdentifier, "Dock", platform::WindowLayer::desktop, display.frame, true,
            std::string("Desktop Picture"));
    }
    // Highest layer first, each layer in the order above. The layers are few, so one pass a layer
    // keeps a list of a thousand windows as cheap per window as one of ten, where a sort would not.
    std::vector<std::int64_t> layers;
    // Collects each layer once. That matters below: an item matches exactly one layer, so it is
    // moved out only once.
    for (const auto& item : items) {
        if (std::find(layers.begin(), layers.end(), item.layer) == layers.end()) layers.push_back(item.layer);
    }
    std::sort(layers.begin(), layers.end(), std::greater<>());
    std::vector<platform::WindowListEntry> entries;
    entries.reserve(items.size());
    // With items on layers 0, 3, 0 the result is the item on 3, then the two on 0 in their
    // gathered order. Windows that share a layer therefore keep their z-order.
    for (const auto layer : layers) {
        for (auto& item : items) {
            if (item.layer == layer) entries.push_back(std::move(item.entry));
        }
    }
    return entries;
}

// MARK: Changes

std::uint32_t DesktopState::addWindow(std::int32_t processIdentifier, const WindowSpec& spec, bool isOwn,
                                      Outbox& outbox) {
    ApplicationRecord* application = runningApplication(processIdentifier);
    // 0 is the answer for an unknown process. The same value stands for no window in focusedWindow
    // and the mouse and key fields.
    if (!application) return 0;
    WindowRecord window;
    window.number = nextWindowNumber++;
    window.processIdentifier = processIdentifier;
    window.isOwn = isOwn;
    window.spec = spec;
    window.frame = spec.frame;
    // A requested Space is used only if it exists; otherwise the window goes to the active Space
    // of the display under its centre.
    window.space = spec.space && spaces.count(*spec.space) ? *spec.space : defaultSpace(spec.frame);
    // Registers an element for the window under the application's process. All kinds are
    // registered even if the window lacks the button or tabs, and resolve sorts that out when a
    // handle is used.
    auto addElement = [&](ElementKind kind) {
        const std::uint64_t identifier = nextElement++;
        elements[identifier] = ElementRecord{kind, processIdentifier, window.number};
        return identifier;
    };
    window.element = addElement(ElementKind::window);
    window.minimizeButton = addElement(ElementKind::minimizeButton);
    window.zoomButton = addElement(ElementKind::zoomButton);
    window.tabGroupElement = addElement(ElementKind::tabGroup);
    const std::uint64_t dockItem = nextElement++;
    // The Dock item is recorded under the Dock's process, since elementAt hands it out with that
    // identifier and resolve requires the two to agree.
    elements[dockItem] = ElementRecord{ElementKind::dockItem, dockProcessIdentifier, window.number};
    window.dockItem = dockItem;

    // The number is copied because the record is moved into the map on the next line.
    const std::uint32_t number = window.number;
    windows[number] = std::move(window);
    zOrder.insert(zOrder.begin(), number);
    // Our own windows take part in the z-order but stay out of the application's window list, take
    // no focus here and post no accessibility notifications.
    if (isOwn) return number;

    application->windows.push_back(number);
    if (application->windowListDelay > 0) {
        windows[number].isListed = false;
        changeLater(application->windowListDelay, [number](DesktopState& state, Outbox&) {
            if (WindowRecord* listed = state.findWindow(number)) listed->isListed = true;
        }, outbox);
    }
    // The creation is queued ahead of the focus change, so the window is announced before it is
    // named as the focused one.
    postAccessibility(processIdentifier, windows[number].element, platform::AXNotification::windowCreated, outbox);
    setFocusedWindow(*application, number, outbox);
    return number;
}

// Takes the window out of every table that refers to it, then repairs what depended on it: its
// full-screen Space, its tab group and the application's focus. An unknown number is ignored.
void DesktopState::removeWindow(std::uint32_t number, Outbox& outbox) {
    WindowRecord* window = findWindow(number);
    if (!window) return;
    // A copy, because the record is erased below while its frame, Space, tab group and element
    // identifiers are still needed.
    const WindowRecord removed = *window;
    if (!removed.isOwn) {
        postAccessibility(removed.processIdentifier, removed.element, platform::AXNotification::elementDestroyed,
                          outbox);
    }
    windows.erase(number);
    mouseHandlers.erase(number);
    if (mouseCaptureWindow == number) mouseCaptureWindow = 0;
    if (hoveredOwnWindow == number) hoveredOwnWindow = 0;
    keyHandlers.erase(number);
    if (keyOwnWindow == number) keyOwnWindow = 0;
    // Remembers what was in front of the window before it leaves zOrder, so that another tab of
    // its group can be put at the same depth.
    const std::vector<std::uint32_t> inFront(zOrder.begin(), std::find(zOrder.begin(), zOrder.end(), number));
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), number), zOrder.end());
    dockItems.erase(std::remove(dockItems.begin(), dockItems.end(), number), dockItems.end());
    for (auto identifier : {removed.element, removed.minimizeButton, removed.zoomButton, removed.tabGroupElement,
                            removed.dockItem}) {
        elements.erase(identifier);
        overrides.erase({removed.processIdentifier, identifier});
        valueCounts.erase({removed.processIdentifier, identifier});
    }
    if (removed.isFullScreen) {
        if (const DisplayRecord* display = displayOfSpace(removed.space)) {
            if (display->activeSpace == removed.space) {
                auto space = spaces.find(removed.space);
                const SpaceID previous = space != spaces.end() ? space->second.previous : 0;
                // The switch comes before the Space is removed because switchToSpace posts the
                // Space notification, while removeSpace would change the active Space without
                // telling anyone.
                if (spaces.count(previous)) switchToSpace(previous, outbox);
            }
        }
        removeSpace(removed.space);
    }
    if (removed.isOwn) return;

    ApplicationRecord* application = runningApplication(removed.processIdentifier);
    if (!application) return;
    auto& list = application->windows;
    list.erase(std::remove(list.begin(), list.end(), number), list.end());
    std::uint32_t replacement = 0;
    if (removed.tabGroup != 0 && removed.isSelectedTab) {
        // Another tab of the group comes forward in the closed tab's place, in its frame and
        // at its depth.
        for (std::uint32_t other : list) {
            WindowRecord* sibling = findWindow(other);
            if (sibling && sibling->tabGroup == removed.tabGroup) {
                sibling->frame = removed.frame;
                sibling->isSelectedTab = true;
                replacement = other;
                std::erase(zOrder, other);
                // The sibling itself does not count, as it has just been taken out of zOrder. With
                // the order A, S, X, B, closing X for its sibling S leaves A, B, and one window,
                // A, is ahead: S goes in at 1, giving A, S, B. Counting S too would put it behind
                // B.
                const auto depth = std::count_if(inFront.begin(), inFront.end(),
                                                 [&](std::uint32_t ahead) { return ahead != other; });
                zOrder.insert(zOrder.begin() + depth, other);
                // Posted even if the sibling's frame was already the same.
                postAccessibility(sibling->processIdentifier, sibling->element, platform::AXNotification::windowMoved,
                                  outbox);
                break;
            }
        }
    }
    // Closing a window that did not have the focus leaves the focus where it was.
    if (application->focusedWindow != number) return;
    // The tab that took the closed one's place is its window now, focus included.
    if (replacement) {
        setFocusedWindow(*application, replacement, outbox);
    } else {
        focusNextWindow(*application, number, outbox);
    }
}

// Moves a window to the front of zOrder, then puts floating dialogs back in front where they
// belong. It changes neither the focus nor the frontmost application, and a number that is not in
// zOrder is ignored.
void DesktopState::raise(std::uint32_t number) {
    auto found = std::find(zOrder.begin(), zOrder.end(), number);
    if (found == zOrder.end()) return;
    zOrder.erase(found);
    zOrder.insert(zOrder.begin(), number);
    const WindowRecord* raised = findWindow(number);
    if (!raised || raised->isOwn || isFloatingDialog(*raised)) return;
    // An application keeps its dialogs and floating windows in front of its other windows, and
    // those of the active application float in front of every other application's windows.
    bringDialogsForward(raised->processIdentifier);
    // The frontmost application's dialogs go last so that they end up first. With a1, a, b1, b,
    // where a1 and b1 are dialogs and a's application is frontmost, raising b gives b, a1, a, b1,
    // then b1, b, a1, a, and finally a1, b1, b, a.
    if (frontmost != raised->processIdentifier) bringDialogsForward(frontmost);
}

// Lifts the dialogs out as a block and puts them in front, keeping their order among themselves.
void DesktopState::bringDialogsForward(std::int32_t processIdentifier) {
    std::vector<std::uint32_t> dialogs;
    for (std::uint32_t number : zOrder) {
        const WindowRecord* window = findWindow(number);
        if (window && window->processIdentifier == processIdentifier && isFloatingDialog(*window)) {
            dialogs.push_back(number);
        }
    }
    if (dialogs.empty()) return;
    std::erase_if(zOrder, [&](std::uint32_t number) {
        return std::find(dialogs.begin(), dialogs.end(), number) != dialogs.end();
    });
    zOrder.insert(zOrder.begin(), dialogs.begin(), dialogs.end());
}

// Does nothing when the window already has the focus, so callers can repeat the call without
// sending a second notification. The window is neither raised nor its application activated;
// callers do that themselves.
void DesktopState::setFocusedWindow(ApplicationRecord& application, std::uint32_t number, Outbox& outbox) {
    if (application.focusedWindow == number) return;
    application.focusedWindow = number;
    const WindowRecord* window = findWindow(number);
    if (!window) return;
    // One change gives two notifications, because the focused window also serves as the
    // application's main window.
    postAccessibility(window->processIdentifier, window->element, platform::AXNotification::focusedWindowChanged,
                      outbox);
    postAccessibility(window->processIdentifier, window->element, platform::AXNotification::mainWindowChanged, outbox);
}

// Passes the focus to the application's frontmost window that is on screen. Windows that are
// minimised, on a Space not shown or in a background tab are passed over.
void DesktopState::focusNextWindow(ApplicationRecord& application, std::uint32_t leaving, Outbox& outbox) {
    for (std::uint32_t number : zOrder) {
        const WindowRecord* window = findWindow(number);
        if (number == leaving || !window || window->processIdentifier != application.info.processIdentifier) continue;
        if (!isOnScreen(*window)) continue;
        setFocusedWindow(application, number, outbox);
        return;
    }
    // With no window left to take it, the focus is cleared and no notification is posted.
    application.focusedWindow = 0;
}

// Applies a requested position as the system would allow it, so the window may end up elsewhere
// than asked. A full-screen window stays where it is.
void DesktopState::moveWindow(WindowRecord& window, Point requested, Outbox& outbox) {
    if (window.isFullScreen) return;
    const Point before = window.frame.origin;
    Point origin = requested;
    // The window server keeps a title bar from going above the menu bar.
    if (const auto top = lowestAllowedTop(Rect(requested, window.frame.size)); top && origin.y < *top) origin.y = *top;
    window.frame.origin = origin;
    // Compares after the limit is applied: a window already at the lowest allowed top that is
    // asked to go higher does not move, and nothing is posted.
    if (before != origin) {
        postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved, outbox);
    }
    // A window with movesBack gives up its new place at once. Two moves are announced, but by the
    // end of this call the frame is already the old one.
    if (window.movesBack && before != origin) {
        window.frame.origin = before;
        postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved, outbox);
    }
}

void DesktopState::resizeWindow(WindowRecord& window, Size size, Outbox& outbox) {
    if (window.isFullScreen || window.refusesResize) return;
    const double infinity = std::numeric_limits<double>::infinity();
    // A missing minimum counts as 0 and a missing maximum as infinity, so a window without limits
    // takes any size that writeAttribute lets through.
    const Size lower = window.spec.minimumSize.value_or(Size{0, 0});
    const Size upper = window.spec.maximumSize.value_or(Size{infinity, infinity});
    const Size clamped{raisedThenLowered(size.width, lower.width, upper.width),
                       raisedThenLowered(size.height, lower.height, upper.height)};
    // The stepwise path gets the size with the limits already applied, and it is taken even when
    // that size equals the present one.
    if (window.resizeSteps > 1) {
        resizeWindowInSteps(window, clamped, outbox);
        return;
    }
    if (clamped == window.frame.size) return;
    window.frame.size = clamped;
    postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowResized, outbox);
}

// Moves a window into or out of the Dock. Repeating the present state does nothing, which keeps a
// window from entering dockItems twice.
void DesktopState::setMinimized(WindowRecord& window, bool minimized, Outbox& outbox) {
    if (window.isMinimized == minimized) return;
    window.isMinimized = minimized;
    ApplicationRecord* application = runningApplication(window.processIdentifier);
    if (minimized) {
        dockItems.push_back(window.number);
        postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMiniaturized,
                          outbox);
        // The window is already marked as minimised here, so the search for the next window to
        // focus cannot come back to it.
        if (application && application->focusedWindow == window.number) {
            focusNextWindow(*application, window.number, outbox);
        }
        return;
    }
    dockItems.erase(std::remove(dockItems.begin(), dockItems.end(), window.number), dockItems.end());
    // A tab minimised from the background comes back in front of its group: the focus goes to it.
    selectTab(window, outbox);
    // selectTab returns early for a window without tabs or one already selected, so raising and
    // focusing are done here as well. When it did act, the second raise keeps the window in front
    // and setFocusedWindow finds nothing to change.
    raise(window.number);
    postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowDeminiaturized, outbox);
    if (application) setFocusedWindow(*application, window.number, outbox);
}

// Gives the window a Space of its own on the display of its present Space, or takes it back to the
// Space it came from. A window whose Space belongs to no display is left as it is.
void DesktopState::setFullScreen(WindowRecord& window, bool fullScreen, Outbox& outbox) {
    if (window.isFullScreen == fullScreen) return;
    const DisplayRecord* display = displayOfSpace(window.space);
    if (!display) return;
    const std::uint32_t displayNumber = display->number;
    const Rect before = window.frame;
    if (fullScreen) {
        const SpaceID space = nextSpace++;
        DisplayRecord* record = findDisplay(displayNumber);
        auto position = std::find(record->spaces.begin(), record->spaces.end(), record->activeSpace);
        // The new Space goes right after the active one: with Spaces 1, 2, 3 and 2 active, a new
        // Space 4 gives 1, 2, 4, 3. The active Space is also stored as the one to return to.
        record->spaces.insert(position == record->spaces.end() ? position : position + 1, space);
        spaces[space] = SpaceRecord{displayNumber, window.number, record->activeSpace};
        // Kept for leaving full screen, since the frame is overwritten with the display's on the
        // next line.
        window.frameBeforeFullScreen = window.frame;
        window.frame = record->frame;
        window.space = space;
        window.isFullScreen = true;
        switchToSpace(space, outbox);
    } else {
        const SpaceID fullScreenSpace = window.space;
        const SpaceID previous = spaces[fullScreenSpace].previous;
        window.isFullScreen = false;
        window.frame = window.frameBeforeFullScreen;
        // The Space it came from may have been removed meanwhile; then the restored frame decides.
        // This is settled before removeSpace, so that call has to move only other windows.
        window.space = spaces.count(previous) ? previous : defaultSpace(window.frame);
        // The display changes Space only if it was showing the full-screen one. A user who is on
        // another Space stays there.
        if (display->activeSpace == fullScreenSpace && spaces.count(window.space)) switchToSpace(window.space, outbox);
        removeSpace(fullScreenSpace);
    }
    // Position and size are announced separately. A window already at the display's corner that
    // only grows to fill it posts a resize and no move.
    if (before.origin != window.frame.origin) {
        postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved, outbox);
    }
    if (before.size != window.frame.size) {
        postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowResized, outbox);
    }
}

// Brings a background tab forward in place of the selected one, and gives it the focus within its
// application. Windows without a group and tabs already selected are left alone, with nothing
// posted.
void DesktopState::selectTab(WindowRecord& window, Outbox& outbox) {
    if (window.tabGroup == 0 || window.isSelectedTab) return;
    for (auto& [number, other] : windows) {
        if (other.tabGroup != window.tabGroup || !other.isSelectedTab) continue;
        other.isSelectedTab = false;
        // A background tab's own frame can be out of date, because the group may have moved while
        // another tab was selected.
        window.frame = other.frame;
        leaveScreenAsTab(other, outbox);
    }
    window.isSelectedTab = true;
    raise(window.number);
    // The tab that comes forward is moved onto the group's frame.
    postAccessibility(window.processIdentifier, window.element, platform::AXNotification::windowMoved, outbox);
    if (ApplicationRecord* application = runningApplication(window.processIdentifier)) {
        setFocusedWindow(*application, window.number, outbox);
    }
}

// Makes an application frontmost, showing it first if it was hidden. An unknown process is
// ignored.
void DesktopState::activate(std::int32_t processIdentifier, Outbox& outbox) {
    ApplicationRecord* application = runningApplication(processIdentifier);
    if (!application) return;
    // Comes before the frontmost test, so activating the application that is already frontmost
    // still gets this far.
    showSpaceOfFocusedWindow(*application, outbox);
    if (frontmost == processIdentifier) return;
    if (application->info.isHidden) setHidden(*application, false, outbox);
    // Set before raise, which puts the dialogs of the frontmost application in front. Set
    // afterwards, the previous application's dialogs would end up above this window.
    frontmost = processIdentifier;
    if (application->focusedWindow) raise(application->focusedWindow);
    postWorkspace(platform::WorkspaceNotification::didActivateApplication, application->info, outbox);
}

// Windows need no change of their own, as isOnScreen looks at the application's flag. Hiding the
// frontmost application leaves none frontmost; no other one is activated in its place.
void DesktopState::setHidden(ApplicationRecord& application, bool hidden, Outbox& outbox) {
    if (application.info.isHidden == hidden) return;
    application.info.isHidden = hidden;
    if (hidden && frontmost == application.info.processIdentifier) frontmost = 0;
    postAccessibility(application.info.processIdentifier, applicationElementIdentifier,
                      hidden ? platform::AXNotification::applicationHidden : platform::AXNotification::applicationShown,
                      outbox);
}

// Changes the active Space of the one display that owns it; other displays keep theirs. The focus
// and the frontmost application are not touched. Switching to the Space already shown posts
// nothing.
void DesktopState::switchToSpace(SpaceID space, Outbox& outbox) {
    auto found = spaces.find(space);
    if (found == spaces.end()) return;
    DisplayRecord* display = findDisplay(found->second.display);
    if (!display || display->activeSpace == space) return;
    display->activeSpace = space;
    postWorkspace(platform::WorkspaceNotification::activeSpaceDidChange, std::nullopt, outbox);
}

// Drops a Space from its display and rehomes its windows. It posts nothing, so a caller that
// removes the shown Space switches away first if observers are to hear of it.
void DesktopState::removeSpace(SpaceID space) {
    auto found = spaces.find(space);
    if (found == spaces.end()) return;
    const SpaceID previous = found->second.previous;
    SpaceID destination = 0;
    if (DisplayRecord* display = findDisplay(found->second.display)) {
        auto& list = display->spaces;
        list.erase(std::remove(list.begin(), list.end(), space), list.end());
        if (display->activeSpace == space) display->activeSpace = list.empty() ? 0 : list.front();
        // A full-screen Space gives what is left on it back to the Space it came from.
        const bool backToPrevious = std::find(list.begin(), list.end(), previous) != list.end();
        destination = backToPrevious ? previous : display->activeSpace;
    }
    spaces.erase(found);
    // Nothing stays on a Space that is gone: our own windows that were left there move too.
    for (auto& [number, window] : windows) {
        if (window.space == space) window.space = destination;
    }
}

// MARK: Accessibility answers

AXAttributeReply DesktopState::readAttribute(const platform::AXUIElement& element, const std::string& attribute,
                                             Outbox& outbox) {
    auto record = resolve(element);
    if (!record) return failure(AXError::invalidElement);
    // A window can be set to close while it is being read. With a count of 2, two reads are
    // answered, and the third removes the window and reports an invalid element. Reads of its
    // buttons do not count, while reads of attributes it does not have do.
    if (record->window != 0 && record->kind == ElementKind::window) {
        WindowRecord* window = findWindow(record->window);
        if (window && window->readsBeforeClosing) {
            if (*window->readsBeforeClosing == 0) {
                removeWindow(window->number, outbox);
                return failure(AXError::invalidElement);
            }
            --*window->readsBeforeClosing;
        }
    }
    // An override goes before the natural answer, even for an attribute the element would not
    // have. If the stored value is an error, the read fails with that error.
    auto overridden = overrides.find({element.processIdentifier(), element.identifier()});
    if (overridden != overrides.end()) {
        auto value = overridden->second.find(attribute);
        if (value != overridden->second.end()) {
            if (auto error = value->second.asError()) return failure(*error);
            return answer(value->second);
        }
    }
    return naturalAttribute(*record, attribute);
}

// Answers from the present state, without overrides and without changing anything. The first
// switch deals with the elements that belong to no window; the rest share one window lookup before
// the second switch.
AXAttributeReply DesktopState::naturalAttribute(const ElementRecord& record, const std::string& attribute) const {
    namespace A = platform::AXAttribute;
    switch (record.kind) {
        case ElementKind::systemWide:
            if (attribute == A::role) return answer(AXValue::text("AXSystemWide"));
            return failure(AXError::attributeUnsupported);
        case ElementKind::application: {
            auto found = applications.find(record.processIdentifier);
            if (found == applications.end()) return failure(AXError::invalidElement);
            const ApplicationRecord& application = found->second;
            if (attribute == A::role) return answer(AXValue::text("AXApplication"));
            if (attribute == A::title) return optionalText(application.info.localizedName);
            // Children and windows give the same list, in the order the application holds its
            // windows and not front to back.
            if (attribute == A::windows || attribute == A::children) {
                AXValue::List list;
                for (std::uint32_t number : application.windows) {
                    const WindowRecord* window = findWindow(number);
                    if (!window || !isListedInApplication(*window)) continue;
                    list.push_back(AXValue::element(windowHandle(*window)));
                }
                return answer(AXValue::list(std::move(list)));
            }
            if (attribute == A::focusedWindow) {
                const WindowRecord* window = findWindow(application.focusedWindow);
                // The attribute exists but has nothing to name, so this is noValue. The focus can
                // therefore still be set by writing it.
                if (!window) return failure(AXError::noValue);
                return answer(AXValue::element(windowHandle(*window)));
            }
            if (attribute == A::frontmost) return answer(AXValue::boolean(frontmost == record.processIdentifier));
            if (attribute == "AXHidden") return answer(AXValue::boolean(application.info.isHidden));
            return failure(AXError::attributeUnsupported);
        }
        default:
            break;
    }
    const WindowRecord* window = findWindow(record.window);
    if (!window) return failure(AXError::invalidElement);
    switch (record.kind) {
        case ElementKind::window: {
            if (attribute == A::role) return answer(AXValue::text(window->spec.role));
            if (attribute == A::subrole) return answer(AXValue::text(window->spec.subrole));
            if (attribute == A::title) return optionalText(window->spec.title);
            if (attribute == A::position) return answer(AXValue::point(window->frame.origin));
            if (attribute == A::size) return answer(AXValue::size(window->frame.size));
            if (attribute == A::minimized) return answer(AXValue::boolean(window->isMinimized));
            if (attribute == A::fullScreen) return answer(AXValue::boolean(window->isFullScreen));
            // There is no separate main window: the one with the application's focus is main.
            if (attribute == A::main) {
                auto application = applications.find(window->processIdentifier);
                return answer(AXValue::boolean(application != applications.end() &&
                                               application->second.focusedWindow == window->number));
            }
            if (attribute == A::minimizeButton) {
                if (!window->spec.hasMinimizeButton) return failure(AXError::noValue);
                return answer(AXValue::element(handle(window->processIdentifier, window->minimizeButton)));
            }
            if (attribute == A::zoomButton) {
                if (!window->spec.hasZoomButton) return failure(AXError::noValue);
                return answer(AXValue::element(handle(window->processIdentifier, window->zoomButton)));
            }
            if (attribute == A::children) {
                AXValue::List children;
                if (window->spec.hasMinimizeButton) {
                    children.push_back(AXValue::element(handle(window->processIdentifier, window->minimizeButton)));
                }
                if (window->spec.hasZoomButton) {
                    children.push_back(AXValue::element(handle(window->processIdentifier, window->zoomButton)));
                }
                // The conditions for children match those in resolve, so each handle listed here
                // can be resolved while the state stays the same.
                if (tabCount(window->tabGroup) >= 2) {
                    children.push_back(AXValue::element(handle(window->processIdentifier, window->tabGroupElement)));
                }
                return answer(AXValue::list(std::move(children)));
            }
            return failure(AXError::attributeUnsupported);
        }
        case ElementKind::minimizeButton:
        case ElementKind::zoomButton: {
            const bool isMinimize = record.kind == ElementKind::minimizeButton;
            if (attribute == A::role) return answer(AXValue::text("AXButton"));
            if (attribute == A::subrole) return answer(AXValue::text(isMinimize ? "AXMinimizeButton" : "AXZoomButton"));
            // The minimise button is disabled in full screen and under a sheet, the same states in
            // which a click on it is ignored.
            if (attribute == A::enabled) {
                return answer(AXValue::boolean(isMinimize ? !window->isFullScreen && !window->hasSheet
                                                          : window->spec.isZoomButtonEnabled));
            }
            auto frame = isMinimize ? minimizeButtonFrame(*window) : zoomButtonFrame(*window);
            if (attribute == A::position && frame) return answer(AXValue::point(frame->origin));
            if (attribute == A::size && frame) return answer(AXValue::size(frame->size));
            return failure(AXError::attributeUnsupported);
        }
        case ElementKind::tabGroup:
            if (attribute == A::role) return answer(AXValue::text("AXTabGroup"));
            return failure(AXError::attributeUnsupported);
        case ElementKind::dockItem:
            if (attribute == A::role) return answer(AXValue::text("AXDockItem"));
            if (attribute == A::subrole) return answer(AXValue::text("AXMinimizedWindowDockItem"));
            if (attribute == A::title) return optionalText(window->spec.title);
            return failure(AXError::attributeUnsupported);
        default:
            return failure(AXError::attributeUnsupported);
    }
}

// Checks that the attribute can be set, then the value's type, and only then applies it. Success
// means that the request was accepted, not that it took effect: a full-screen window, for
// instance, reports success for a new position and stays put, so a caller has to read the value
// back.
AXError DesktopState::writeAttribute(const ElementRecord& record, const std::string& attribute, const AXValue& value,
                                     Outbox& outbox) {
    namespace A = platform::AXAttribute;
    const auto settableReply = settable(record, attribute);
    if (settableReply.error != AXError::success) return settableReply.error;
    if (!settableReply.isSettable) return AXError::attributeUnsupported;

    if (record.kind == ElementKind::application) {
        ApplicationRecord* application = runningApplication(record.processIdentifier);
        if (!application) return AXError::invalidElement;
        if (attribute == A::focusedWindow) {
            auto element = value.asElement();
            if (!element) return AXError::illegalArgument;
            auto target = resolve(*element);
            // Only a window of the same application can take its focus. Our own windows fail here
            // too, as resolve does not return them.
            if (!target || target->kind != ElementKind::window ||
                target->processIdentifier != record.processIdentifier) {
                return AXError::illegalArgument;
            }
            requestFocusedWindow(*application, target->window, outbox);
            return AXError::success;
        }
        if (attribute == A::frontmost) {
            auto frontmostValue = value.asBoolean();
            if (!frontmostValue) return AXError::illegalArgument;
            // Writing false is accepted and changes nothing, and an application that ignores
            // activation still reports success.
            if (*frontmostValue && !application->ignoresActivation) activate(record.processIdentifier, outbox);
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }

    WindowRecord* window = findWindow(record.window);
    if (!window) return AXError::invalidElement;
    if (attribute == A::position) {
        auto point = value.asPoint();
        // Turned away here because a NaN in the frame would never compare equal, so every later
        // move or hit test would go wrong.
        if (!point || !isFinite(*point)) return AXError::illegalArgument;
        moveWindow(*window, *point, outbox);
        return AXError::success;
    }
    if (attribute == A::size) {
        auto size = value.asSize();
        if (!size || !isFinite(*size) || size->width < 0 || size->height < 0) return AXError::illegalArgument;
        resizeWindow(*window, *size, outbox);
        return AXError::success;
    }
    if (attribute == A::minimized) {
        auto minimized = value.asBoolean();
        if (!minimized) return AXError::illegalArgument;
        setMinimized(*window, *minimized, outbox);
        return AXError::success;
    }
    if (attribute == A::main) {
        auto main = value.asBoolean();
        if (!main) return AXError::illegalArgument;
        // A window cannot be made not main by writing false; the value is accepted without effect.
        if (*main) {
            // A tab in the background comes forward as its group's selected tab.
            selectTab(*window, outbox);
            raise(window->number);
            if (ApplicationRecord* application = runningApplication(window->processIdentifier)) {
                requestFocusedWindow(*application, window->number, outbox);
            }
        }
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

// Asks naturalAttribute whether the element has the attribute at all, and passes its error on if
// not. noValue does not count as an error here, so an application with no focused window can still
// be given one.
platform::AXSettableReply DesktopState::settable(const ElementRecord& record, const std::string& attribute) const {
    namespace A = platform::AXAttribute;
    auto natural = naturalAttribute(record, attribute);
    if (natural.error == AXError::attributeUnsupported || natural.error == AXError::invalidElement) {
        return {natural.error, false};
    }
    bool isSettable = false;
    if (record.kind == ElementKind::application) {
        isSettable = attribute == A::focusedWindow || attribute == A::frontmost;
    } else if (record.kind == ElementKind::window) {
        const WindowRecord* window = findWindow(record.window);
        // Size depends on the window being resizable. Full screen can be read but not written this
        // way, since it is not among these attributes.
        isSettable = attribute == A::position || attribute == A::minimized || attribute == A::main ||
                     (attribute == A::size && window && window->spec.isResizable);
    }
    return {AXError::success, isSettable};
}

// Raising is the only action, and only windows have it. A background tab is selected first,
// because moving it up in zOrder alone would not put it on screen. The application is not
// activated.
AXError DesktopState::performAction(const ElementRecord& record, const std::string& action, Outbox& outbox) {
    if (record.kind != ElementKind::window || action != platform::AXAction::raise) return AXError::actionUnsupported;
    if (WindowRecord* window = findWindow(record.window)) selectTab(*window, outbox);
    raise(record.window);
    return AXError::success;
}

// Walks through the on-screen list from the front and answers with the first thing under the
// point. A system-wide root stops at whatever is there, while an application root looks through
// the windows of others until it meets one of its own.
platform::AXElementReply DesktopState::elementAt(const ElementRecord& root, Point point) const {
    if (!isFinite(point)) return {AXError::illegalArgument, std::nullopt};
    const bool systemWide = root.kind == ElementKind::systemWide;
    for (const auto& entry : windowListEntries(platform::WindowListOption::onScreenOnly)) {
        if (!entry.bounds || !entry.bounds->contains(point)) continue;
        const auto number = static_cast<std::uint32_t>(*entry.number);
        if (number == dockWindow) {
            if (!systemWide && root.processIdentifier != dockProcessIdentifier) continue;
            for (std::uint32_t item : dockItems) {
                auto frame = dockItemFrame(item);
                const WindowRecord* window = findWindow(item);
                if (frame && window && frame->contains(point)) {
                    return {AXError::success, handle(dockProcessIdentifier, window->dockItem)};
                }
            }
            // The Dock's frame takes up the whole edge, so a point on it without a minimised
            // window's item, application items included, gives the Dock's application element.
            return {AXError::success, handle(dockProcessIdentifier, applicationElementIdentifier)};
        }
        const WindowRecord* window = findWindow(number);
        if (!window) {
            // The menu bar and the desktop: nothing this system models.
            if (systemWide) return {AXError::noValue, std::nullopt};
            continue;
        }
        // An own window that ignores the mouse lets the point through to what is behind it. Any
        // other own window blocks it below and gives no element.
        if (window->isOwn && window->ignoresMouseEvents) continue;
        if (!systemWide && window->processIdentifier != root.processIdentifier) continue;
        if (window->isOwn) return {AXError::noValue, std::nullopt};
        // The buttons are tried before the window itself, which would otherwise answer for the
        // whole frame.
        auto minimize = minimizeButtonFrame(*window);
        if (minimize && minimize->contains(point)) {
            return {AXError::success, handle(window->processIdentifier, window->minimizeButton)};
        }
        auto zoom = zoomButtonFrame(*window);
        if (zoom && zoom->contains(point)) {
            return {AXError::success, handle(window->processIdentifier, window->zoomButton)};
        }
        return {AXError::success, windowHandle(*window)};
    }
    return {AXError::noValue, std::nullopt};
}

// MARK: Notifications

void DesktopState::postAccessibility(std::int32_t processIdentifier, std::uint64_t element,
                                     const std::string& notification, Outbox& outbox) {
    auto application = applications.find(processIdentifier);
    if (application == applications.end()) return;
    // Simulates an application that never sends some notifications: nothing is queued for any
    // observer.
    if (application->second.droppedNotifications.count(notification)) return;
    const platform::AXUIElement source = handle(processIdentifier, element);
    // The delivery runs later and may outlast the desktop. A weak pointer lets it notice that and
    // give up, where a shared one would keep the desktop alive.
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    for (const auto& [identifier, observer] : observers) {
        if (observer.processIdentifier != processIdentifier) continue;
        // Registrations on the application element receive the notifications of its windows.
        const bool registered = observer.registrations.count({element, notification}) ||
                                observer.registrations.count({applicationElementIdentifier, notification});
        if (!registered) continue;
        const std::uint64_t observerIdentifier = identifier;
        later(application->second.notificationDelay, [weakState, observerIdentifier, source, notification] {
            auto state = weakState.lock();
            if (!state) return;
            platform::AXObserverCallback callback;
            {
                std::lock_guard lock(state->mutex);
                auto found = state->observers.find(observerIdentifier);
                // Released or unscheduled meanwhile: the notification is lost, as with a real observer.
                if (found == state->observers.end() || !found->second.isScheduled) return;
                // Copied under the lock and called after it is released, so that a callback can
                // query or change the desktop without the mutex already being held.
                callback = found->second.callback;
            }
            if (callback) callback(source, notification);
        }, outbox);
    }
}

void DesktopState::postWorkspace(platform::WorkspaceNotification notification,
                                 std::optional<platform::RunningApplication> application, Outbox& outbox) {
    // Follows the same pattern as the accessibility notifications, but goes straight into the
    // outbox without an application's delay.
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    for (const auto& [identifier, observer] : workspaceObservers) {
        if (observer.notification != notification) continue;
        const std::uint64_t observerIdentifier = identifier;
        // The application is captured as it was when the notification was posted, so a handler may
        // see details that have changed since.
        outbox.push_back([weakState, observerIdentifier, application] {
            auto state = weakState.lock();
            if (!state) return;
            platform::Workspace::Handler handler;
            {
                std::lock_guard lock(state->mutex);
                auto found = state->workspaceObservers.find(observerIdentifier);
                if (found == state->workspaceObservers.end()) return;
                handler = found->second.handler;
            }
            if (handler) handler(application);
        });
    }
}

void DesktopState::postScreenParametersChanged(Outbox& outbox) {
    // These handlers receive no details and have to read the displays themselves. An observer
    // removed before its turn is skipped.
    std::weak_ptr<DesktopState> weakState = weak_from_this();
    for (const auto& [identifier, handler] : screenObservers) {
        const std::uint64_t observerIdentifier = identifier;
        outbox.push_back([weakState, observerIdentifier] {
            auto state = weakState.lock();
            if (!state) return;
            std::function<void()> handler;
            {
                std::lock_guard lock(state->mutex);
                auto found = state->screenObservers.find(observerIdentifier);
                if (found == state->screenObservers.end()) return;
                handler = found->second;
            }
            if (handler) handler();
        });
    }
}

// Posts the work in the order it was collected. The outbox is cleared because its entries have
// been moved from, and a second send must not post them again.
void DesktopState::send(Outbox& outbox) {
    for (auto& work : outbox) runLoop.post(std::move(work));
    outbox.clear();
}

// Logs a request for later inspection, if the options ask for it.
void DesktopState::record(RequestKind kind, const platform::AXUIElement& element, std::vector<std::string> names,
                          std::optional<platform::AXValue> value) {
    if (!options.recordsRequests) return;
    RecordedRequest request;
    request.kind = kind;
    request.processIdentifier = element.processIdentifier();
    // Looks in the element table directly instead of through resolve, so that a request on an
    // element not available now, such as the Dock item of a window that is not minimised, still
    // gets its window number. Once the window is removed the number can no longer be found.
    if (auto found = elements.find(element.identifier());
        found != elements.end() && found->second.processIdentifier == element.processIdentifier()) {
        request.windowNumber = found->second.window;
    }
    request.names = std::move(names);
    request.value = std::move(value);
    requests.push_back(std::move(request));
}

}  // namespace ovra::sim
