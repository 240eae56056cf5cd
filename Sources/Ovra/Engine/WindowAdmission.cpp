#include "Ovra/Engine/WindowAdmission.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/WindowSystem/WindowNumberResolver.hpp"

namespace ovra {

namespace {

constexpr const char* windowRole = "AXWindow";
constexpr const char* standardWindowSubrole = "AXStandardWindow";

bool sameFrame(const Rect& a, const Rect& b) { return a.isClose(b, WindowNumberResolver::frameTolerance); }

// Whether the window server names the entry otherwise than the window is titled; both must be
// known. The one window at a frame may be another: a tab shown in a hidden one's place, a window
// of the display's size where one in full screen stands on a Space not shown, a window that
// stood where another stands now.
bool titlesDiffer(const WindowServerWindow* entry, const std::optional<std::string>& title) {
    return entry && entry->title && !entry->title->empty() && title && !title->empty() && *entry->title != *title;
}

// One application's entries of a window-server list, by where they stand.
class NumberPlaces {
public:
    NumberPlaces(std::vector<WindowServerWindow> list, std::int32_t processIdentifier)
        : list_(std::move(list)), processIdentifier_(processIdentifier) {}

    const std::vector<WindowServerWindow>& list() const { return list_; }
    const WindowServerWindow* entry(std::optional<std::uint32_t> number) const {
        const auto found = std::find_if(list_.begin(), list_.end(),
                                        [&](const WindowServerWindow& entry) { return entry.number == number; });
        return found == list_.end() ? nullptr : &*found;
    }
    // Where the number stands on screen; none when it is off screen or not the application's.
    std::optional<Rect> shownBounds(std::uint32_t number) const {
        const auto* found = entry(number);
        if (!found || !found->isOnScreen || found->processIdentifier != processIdentifier_) return std::nullopt;
        return found->bounds;
    }
    // Whether a window of the application under that title is on screen at the frame (any,
    // when the window server gives no titles).
    bool showsTitleAt(const Rect& frame, const std::string& title) const {
        return std::any_of(list_.begin(), list_.end(), [&](const WindowServerWindow& entry) {
            return entry.isOnScreen && entry.processIdentifier == processIdentifier_ && sameFrame(entry.bounds, frame) &&
                   (!entry.title || entry.title->empty() || *entry.title == title);
        });
    }
    std::int32_t processIdentifier() const { return processIdentifier_; }

private:
    std::vector<WindowServerWindow> list_;
    std::int32_t processIdentifier_;
};

// A window and its frame as the reconciliation read it.
struct Placed {
    std::shared_ptr<ManagedWindow> window;
    Rect frame;
};

// Two windows whose numbers stand at each other's frames took each other's: they get them back.
void exchangeMutuallyCrossed(const std::vector<Placed>& misplaced, const NumberPlaces& places) {
    for (std::size_t first = 0; first < misplaced.size(); ++first) {
        for (std::size_t second = first + 1; second < misplaced.size(); ++second) {
            const auto& [a, frameOfA] = misplaced[first];
            const auto& [b, frameOfB] = misplaced[second];
            if (!a->windowNumber || !b->windowNumber || a->title != b->title) continue;
            const auto shownOfA = places.shownBounds(*a->windowNumber);
            const auto shownOfB = places.shownBounds(*b->windowNumber);
            if (shownOfA && shownOfB && sameFrame(*shownOfA, frameOfB) && sameFrame(*shownOfB, frameOfA)) {
                std::swap(a->windowNumber, b->windowNumber);
            }
        }
    }
}

// A window without a number on screen standing where another's number is shown takes that
// number. The other, when it is hidden (nothing of that title shows at its frame), takes this
// one's number and yields its slot; when it is shown, it takes the free number at its frame.
// Unlike a crossing, one side alone may only be a read older than the window list, so the
// frames are read again first. True when a slot changed hands.
bool giveShownWindowsNumbersHeldElsewhere(WindowManagerEngine& engine, const std::vector<Placed>& unshown,
                                          const std::vector<Placed>& misplaced, const NumberPlaces& places) {
    bool slotsChanged = false;
    const auto standsApart = [](const Rect& shownOfB, const Rect& frameOfA, const Rect& frameOfB) {
        return !sameFrame(shownOfB, frameOfB) && sameFrame(shownOfB, frameOfA);
    };
    for (const auto& [a, frameOfA] : unshown) {
        for (const auto& [b, frameOfB] : misplaced) {
            if (!b->windowNumber || a->title != b->title) continue;
            const auto shownOfB = places.shownBounds(*b->windowNumber);
            if (!shownOfB || !standsApart(*shownOfB, frameOfA, frameOfB)) continue;
            const auto nowA = a->element.frame();
            const auto nowB = b->element.frame();
            if (!nowA || !nowB || !standsApart(*shownOfB, *nowA, *nowB)) continue;
            const bool isShown = places.showsTitleAt(*nowB, b->title);
            const auto freeAtB = isShown ? WindowNumberResolver::windowNumber(
                                               *nowB, b->title, places.processIdentifier(), places.list(),
                                               engine.windowAdmission().windowNumbersInUse())
                                         : std::nullopt;
            if (isShown && !freeAtB) continue;
            std::swap(a->windowNumber, b->windowNumber);
            if (isShown) {
                b->windowNumber = freeAtB;
            } else if (engine.isTiled(*b) && !engine.isTiled(*a) && engine.tabGroups().substitute(*a, *b)) {
                b->isBackgroundTab = true;
                slotsChanged = true;
            }
            break;
        }
    }
    return slotsChanged;
}

// A window whose number is off screen and stands somewhere else than it does holds a hidden
// window's number: a free number shown at its frame under its title is its own.
void takeFreeNumbersAtOwnFrames(WindowManagerEngine& engine, const std::vector<Placed>& unshown,
                                const NumberPlaces& places) {
    for (const auto& [window, frame] : unshown) {
        if (!window->windowNumber) continue;
        const auto* held = places.entry(window->windowNumber);
        if (!held || sameFrame(held->bounds, frame)) continue;
        const auto now = window->element.frame();
        if (!now || sameFrame(held->bounds, *now)) continue;
        const auto free = WindowNumberResolver::windowNumber(*now, window->title, places.processIdentifier(),
                                                             places.list(), engine.windowAdmission().windowNumbersInUse());
        if (free && !titlesDiffer(places.entry(free), window->title)) window->windowNumber = free;
    }
}

}  // namespace

WindowAdmission::WindowAdmission(WindowManagerEngine& engine) : engine_(engine) {}

bool WindowAdmission::discoverWindows(std::int32_t processIdentifier) {
    const auto* observer = engine_.applicationObservation().observer(processIdentifier);
    if (!observer) return false;
    bool admitted = false;
    for (const auto& element : observer->application().windows()) {
        if (registerWindow(element, processIdentifier)) admitted = true;
    }
    return admitted;
}

bool WindowAdmission::registerWindow(const AccessibilityElement& element, std::int32_t processIdentifier) {
    if (processIdentifier == engine_.services.workspace->currentProcessIdentifier()) return false;
    if (engine_.managedWindow(element)) return false;
    if (element.role() != windowRole) return false;
    const auto subrole = element.subrole();
    if (!subrole || std::find(tileableSubroles.begin(), tileableSubroles.end(), *subrole) == tileableSubroles.end()) {
        return false;
    }
    const auto size = element.size();
    if (!size || size->width < minimumAdmittedLength || size->height < minimumAdmittedLength) return false;
    // The last value is never given: the counter must not wrap onto identifiers in use.
    if (nextWindowIdentifier_ == UINT32_MAX) {
        if (!hasLoggedIdentifierExhaustion_) {
            engine_.services.log->append("Window identifiers are exhausted; no further windows are managed");
            hasLoggedIdentifierExhaustion_ = true;
        }
        return false;
    }

    const bool floats = floatsByNature(element, *subrole);
    auto application = engine_.services.workspace->runningApplication(processIdentifier);
    auto window = std::make_shared<ManagedWindow>(WindowIdentifier(nextWindowIdentifier_), element, processIdentifier,
                                                  application ? application->bundleIdentifier : std::nullopt,
                                                  floats, element.title().value_or(""));
    ++nextWindowIdentifier_;
    engine_.session->addWindow(window);
    if (auto* observer = engine_.applicationObservation().observer(processIdentifier)) {
        observer->addNotification(element, platform::AXNotification::elementDestroyed);
    }

    if (batch_) {
        resolveWindowNumber(*window, batch_->windowsByProcess[processIdentifier], batch_->numbersInUse);
        if (window->windowNumber) batch_->numbersInUse.insert(*window->windowNumber);
    } else {
        resolveWindowNumber(*window, engine_.windowServer.windows(), windowNumbersInUse());
    }
    engine_.stripMembership().updateMembership(*window, std::nullopt);
    if (!window->windowNumber) retryWindowNumber(*window, 0);
    return true;
}

bool WindowAdmission::floatsByNature(const AccessibilityElement& element, const std::string& subrole) const {
    if (subrole != standardWindowSubrole) return true;
    const auto settable = element.element.isAttributeSettable(platform::AXAttribute::size);
    if (settable.error != platform::AXError::success || !settable.isSettable) return true;
    const auto zoomButton = element.zoomButton();
    if (!zoomButton) return false;
    // Only a zoom button that says it is disabled marks a window of fixed size.
    const auto enabled = zoomButton->enabled();
    return enabled.has_value() && !*enabled;
}

InsertionPosition WindowAdmission::insertionPosition(const ManagedWindow& window, const StripKey& key) const {
    if (const auto rule = engine_.preferences().rule(window.bundleIdentifier);
        rule && rule->behavior == ApplicationRule::Behavior::fixedSlot) {
        // The strip clamps the index; the slot may be any stored number.
        return InsertionPosition::index(static_cast<int>(std::min<std::int64_t>(rule->slotIndex(), INT_MAX)));
    }
    if (window.lastPlace && window.lastPlace->key == key) {
        if (!window.lastPlace->predecessor) return InsertionPosition::index(0);
        const Strip* strip = engine_.session->strips.find(key);
        const auto location = strip ? strip->location(*window.lastPlace->predecessor) : std::nullopt;
        if (location) return InsertionPosition::index(location->columnIndex + 1);
    }
    return InsertionPosition::afterFocusedColumn();
}

ColumnWidth WindowAdmission::initialColumnWidth(const ManagedWindow& window) const {
    if (window.lastColumnWidth) return *window.lastColumnWidth;
    if (engine_.preferences().remembersApplicationWidths) {
        if (auto remembered = engine_.store.applicationWidths().width(window.bundleIdentifier)) return *remembered;
    }
    return ColumnWidth::proportion(engine_.configuration().defaultColumnProportion);
}

bool WindowAdmission::resolveWindowNumber(ManagedWindow& window, const std::vector<WindowServerWindow>& among,
                                          const std::set<std::uint32_t>& excluding) {
    if (window.windowNumber) return false;
    const auto frame = window.element.frame();
    if (!frame) return false;
    const auto title = window.element.title();
    const auto number = WindowNumberResolver::windowNumber(*frame, title, window.processIdentifier, among, excluding);
    if (number && isAnotherWindowsNumber(window, title, *number, among)) return false;
    // Only windows on screen are matched, and a minimised window is not: the one at its frame is
    // another window, which would be left without a number and out of every strip.
    if (number && window.element.isMinimized()) return false;
    window.windowNumber = number;
    return window.windowNumber.has_value();
}

bool WindowAdmission::isAnotherWindowsNumber(const ManagedWindow& window, const std::optional<std::string>& title,
                                             std::uint32_t number, const std::vector<WindowServerWindow>& among) const {
    // Taking another window's number would leave that one without one, and so out of every
    // strip. The titles tell most of them apart.
    const auto entry = std::find_if(among.begin(), among.end(),
                                    [&](const WindowServerWindow& candidate) { return candidate.number == number; });
    if (entry == among.end()) return false;
    if (titlesDiffer(&*entry, title)) return true;
    // Tabs of one title (two new tabs of a browser) only focus tells apart: a tab comes forward
    // focused. Asked only when a window of the application is hidden at that very frame, so
    // that no admission pays for it otherwise.
    const bool hidesWindowThere = std::any_of(among.begin(), among.end(), [&](const WindowServerWindow& candidate) {
        return !candidate.isOnScreen && candidate.processIdentifier == entry->processIdentifier &&
               sameFrame(candidate.bounds, entry->bounds);
    });
    if (!hidesWindowThere || !window.element.hasTabGroup()) return false;
    // The number found is free, so it is not that of a shown tab that holds one already: two
    // groups or more can stand shown at one frame.
    const auto shown = engine_.tabGroups().shownTabAt(window.processIdentifier, entry->bounds, entry->title,
                                                      TabGroups::Numbering::withoutNumberOnly);
    return shown && *shown != window.element;
}

bool WindowAdmission::exchangeCrossedWindowNumbers(std::int32_t processIdentifier,
                                                   const std::map<WindowIdentifier, WindowState>& states) {
    // Only windows of one title can cross; without two of them the window list is not read.
    std::set<std::string> titles;
    bool sharesTitle = false;
    for (const auto identifier : engine_.session->windowsOfProcess(processIdentifier)) {
        const auto window = engine_.managedWindow(identifier);
        if (window && !titles.insert(window->title).second) sharesTitle = true;
    }
    if (!sharesTitle) return false;
    const NumberPlaces places(engine_.windowServer.windows(), processIdentifier);
    // Windows whose number stands somewhere else than they do, almost always none; and windows
    // not minimised with no number or one off screen, one of which may be shown after all.
    std::vector<Placed> misplaced;
    std::vector<Placed> unshown;
    for (const auto identifier : engine_.session->windowsOfProcess(processIdentifier)) {
        const auto window = engine_.managedWindow(identifier);
        const auto state = states.find(identifier);
        if (!window || state == states.end() || !state->second.frame) continue;
        const auto shown = window->windowNumber ? places.shownBounds(*window->windowNumber) : std::nullopt;
        if (!shown) {
            if (!state->second.isMinimized) unshown.push_back({window, *state->second.frame});
        } else if (!sameFrame(*shown, *state->second.frame)) {
            misplaced.push_back({window, *state->second.frame});
        }
    }
    if (misplaced.empty() && unshown.empty()) return false;
    exchangeMutuallyCrossed(misplaced, places);
    const bool slotsChanged = giveShownWindowsNumbersHeldElsewhere(engine_, unshown, misplaced, places);
    takeFreeNumbersAtOwnFrames(engine_, unshown, places);
    return slotsChanged;
}

void WindowAdmission::renewVanishedWindowNumbers(std::int32_t processIdentifier,
                                                 const std::map<WindowIdentifier, WindowState>& states,
                                                 const std::set<std::uint32_t>& onScreen) {
    std::vector<std::pair<std::shared_ptr<ManagedWindow>, const WindowState*>> offScreen;
    for (const auto identifier : engine_.session->windowsOfProcess(processIdentifier)) {
        const auto window = engine_.managedWindow(identifier);
        const auto state = states.find(identifier);
        if (!window || !window->windowNumber || onScreen.count(*window->windowNumber)) continue;
        if (state == states.end() || !state->second.frame || state->second.isMinimized) continue;
        offScreen.emplace_back(window, &state->second);
    }
    if (offScreen.empty()) return;
    const auto list = engine_.windowServer.windows();
    for (const auto& [window, state] : offScreen) {
        const auto held = *window->windowNumber;
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [held](const WindowServerWindow& entry) { return entry.number == held; });
        if (listed) continue;
        const auto number = WindowNumberResolver::windowNumber(*state->frame, state->title, processIdentifier, list,
                                                               windowNumbersInUse());
        const auto entry = std::find_if(list.begin(), list.end(),
                                        [&](const WindowServerWindow& candidate) { return candidate.number == number; });
        if (number && !titlesDiffer(entry == list.end() ? nullptr : &*entry, state->title)) window->windowNumber = number;
    }
}

std::set<std::uint32_t> WindowAdmission::windowNumbersInUse() const {
    std::set<std::uint32_t> numbers;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (window->windowNumber) numbers.insert(*window->windowNumber);
    }
    return numbers;
}

void WindowAdmission::retryWindowNumber(ManagedWindow& window, int attempt) {
    constexpr int retries = static_cast<int>(std::size(windowNumberRetryDelays));
    if (attempt < 0 || attempt >= retries) return;
    engine_.session->perform(
        windowNumberRetryDelays[attempt],
        engine_.weakly([record = window.weak_from_this(), attempt](WindowManagerEngine& engine) {
            auto window = record.lock();
            if (!window || engine.managedWindow(window->identifier) != window || window->windowNumber) return;
            auto& admission = engine.windowAdmission();
            if (admission.resolveWindowNumber(*window, engine.windowServer.windows(), admission.windowNumbersInUse())) {
                if (engine.stripMembership().updateMembership(*window, std::nullopt)) {
                    engine.focusDidChange(std::nullopt);
                    engine.layout(LayoutAnimation::animated);
                }
            } else {
                admission.retryWindowNumber(*window, attempt + 1);
            }
        }));
}

void WindowAdmission::resolveMissingWindowNumbers() {
    std::vector<std::shared_ptr<ManagedWindow>> candidates;
    for (const auto& [identifier, window] : engine_.session->windows()) {
        if (!window->windowNumber && !engine_.stripMembership().isApplicationInTransition(window->processIdentifier)) {
            candidates.push_back(window);
        }
    }
    if (candidates.empty()) return;
    const auto list = engine_.windowServer.windows();
    for (const auto& candidate : candidates) {
        // Recomputed each time, so a number an earlier candidate took is not given again.
        if (!candidate->windowNumber) resolveWindowNumber(*candidate, list, windowNumbersInUse());
    }
}

void WindowAdmission::beginBatch() {
    batch_ = Batch{};
    for (const auto& window : engine_.windowServer.windows()) {
        batch_->windowsByProcess[window.processIdentifier].push_back(window);
    }
    batch_->numbersInUse = windowNumbersInUse();
}

void WindowAdmission::finishBatch() { batch_.reset(); }

void WindowAdmission::skipWindowIdentifiersTo(std::uint32_t next) {
    nextWindowIdentifier_ = std::max(nextWindowIdentifier_, next);
}

}  // namespace ovra
