#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Ovra/Engine/WindowChanges.hpp"
#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

// The engine on the simulated desktop, driven by long random runs of desktop events, user
// commands and client calls. Every invariant is checked after every step; after every long wait
// no window that plainly belongs in a strip may stand in none. A failing run is shrunk to a
// short one that is printed step by step.

// One step: what to do and the raw numbers it takes its arguments from.
struct Step {
    std::vector<int> values;

    int at(std::size_t index) const { return values[index]; }
    bool flag(std::size_t index) const { return values[index] % 2 == 0; }
    template <typename Item>
    const Item& pick(const std::vector<Item>& items, std::size_t index) const {
        return items[static_cast<std::size_t>(values[index]) % items.size()];
    }
};

// The count of runs CI makes; a longer run raises it through OVRA_ENGINE_RUNS.
// Any seed will do: it only makes every build replay the same runs.
constexpr std::uint64_t buildRunsSeed = 1316874557998996381u;

int runCount() {
    const char* configured = std::getenv("OVRA_ENGINE_RUNS");
    const int count = configured ? std::atoi(configured) : 0;
    return count > 0 ? count : 8;
}

const std::vector<std::string> bundleIdentifiers = {"com.example.Editor", "com.example.Browser",
                                                    "com.example.Music"};

class RandomRun {
public:
    RandomRun() {
        for (const auto& bundleIdentifier : bundleIdentifiers) applications_.push_back(scene_.launch(bundleIdentifier));
        windows_.push_back(scene_.open(applications_[0], "Notes", Rect(100, 100, 600, 500)));
        windows_.push_back(scene_.open(applications_[1], "Start Page", Rect(200, 120, 800, 600)));
        scene_.start();
    }
    // Whatever it left behind was checked step by step; the scene's own check would only repeat
    // a failure once for every shrunk run.
    ~RandomRun() { scene_.destroyEngine(); }

    void apply(const Step& step) {
        values_.push_back(step.values);
        trace_.push_back(perform(step));
        checkInvariants();
    }

    // At the end of every run the engine gets time to notice what the notifications missed.
    void finish() {
        trace_.push_back(wait(ApplicationObservation::longestReconciliationInterval + 1));
        checkInvariants();
    }

private:
    std::string perform(const Step& step) {
        switch (step.at(0) % 24) {
            case 0: case 1: return openWindow(step);
            case 2: return closeWindow(step);
            case 3: return minimise(step);
            case 4: return tab(step);
            case 5: return moveByUser(step);
            case 6: return misbehave(step);
            case 7: return hideOrShow(step);
            case 8: return fullScreen(step);
            case 9: return focusWindow(step);
            case 10: case 11: case 12: return command(step);
            case 13: return applyLayout(step);
            case 14: return updateWindow(step);
            case 15: return changeDisplays(step);
            case 16: return changeSpaces(step);
            case 17: case 18: return advance(step);
            case 19: return launchOrTerminate(step);
            case 20: return changeSettings(step);
            case 21: return clickMinimiseButtonOrDockItem(step);
            case 22: return scroll(step);
            default: return toggleManagement();
        }
    }

    // ---- The desktop ----
    Rect frame(const Step& step, std::size_t index) {
        std::vector<Rect> areas = {Rect(0, 0, 1440, 900)};
        for (const auto& [number, area] : extraDisplays_) areas.push_back(area);
        const Rect area = step.pick(areas, index);
        static const std::vector<Size> sizes = {{600, 500}, {800, 700}, {60, 400}, {1500, 950}, {400, 300}};
        const Size size = step.pick(sizes, index + 1);
        return Rect(area.minX() + step.at(index + 2) % 700, area.minY() + 30 + step.at(index + 2) % 300, size.width,
                    size.height);
    }

    std::vector<std::uint32_t> liveWindows() {
        std::vector<std::uint32_t> live;
        for (const auto number : windows_) {
            if (scene_.desktop.window(number)) live.push_back(number);
        }
        windows_ = live;
        return live;
    }

    std::vector<std::int32_t> runningApplications() {
        std::vector<std::int32_t> running;
        for (const auto application : applications_) {
            if (terminated_.count(application) == 0) running.push_back(application);
        }
        return running;
    }

    std::string openWindow(const Step& step) {
        const auto running = runningApplications();
        if (running.empty()) return "open a window (no application)";
        const auto application = step.pick(running, 1);
        auto spec = EngineScene::window("Window " + std::to_string(windows_.size()), frame(step, 2));
        if (step.at(5) % 5 == 0) spec.subrole = "AXDialog";
        if (step.at(5) % 7 == 0) spec.minimumSize = Size{700, 400};
        windows_.push_back(scene_.open(application, spec));
        return "open window " + std::to_string(windows_.back()) + describe(spec.frame) + " of " +
               std::to_string(application) + (spec.subrole == "AXDialog" ? " (dialog)" : "");
    }

    std::string closeWindow(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "close a window (none)";
        const auto number = step.pick(live, 1);
        scene_.desktop.closeWindow(number);
        return "close window " + std::to_string(number);
    }

    std::string minimise(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "minimise a window (none)";
        const auto number = step.pick(live, 1);
        scene_.desktop.setMinimized(number, step.flag(2));
        return std::string(step.flag(2) ? "minimise" : "restore") + " window " + std::to_string(number);
    }

    std::string tab(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "tab (no window)";
        const auto number = step.pick(live, 1);
        const auto snapshot = scene_.desktop.window(number);
        if (step.flag(2) && snapshot && !snapshot->isMinimized && !snapshot->isFullScreen) {
            windows_.push_back(scene_.desktop.addTab(number, EngineScene::window("Tab", snapshot->frame)));
            tabFocused(windows_.back());
            return "add tab " + std::to_string(windows_.back()) + " to window " + std::to_string(number);
        }
        if (!snapshot || snapshot->tabGroup == 0) return "select tab (window " + std::to_string(number) + " has none)";
        // Selecting the tab shown already changes nothing, and tells nothing.
        const bool told = !snapshot->isSelectedTab;
        scene_.desktop.selectTab(number);
        if (told) tabFocused(number);
        return "select tab " + std::to_string(number);
    }

    std::string moveByUser(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "move a window (none)";
        const auto number = step.pick(live, 1);
        const auto snapshot = scene_.desktop.window(number);
        const Rect target = frame(step, 2);
        if (!step.flag(5) || !snapshot) {
            scene_.desktop.setWindowFrame(number, target);
            return "set frame of window " + std::to_string(number) + describe(target);
        }
        // A drag with the button down, as the user does it.
        scene_.desktop.movePointer(Point(snapshot->frame.midX(), snapshot->frame.minY() + 10));
        scene_.desktop.setPressedButtons(1);
        scene_.settle();
        scene_.desktop.setWindowFrame(number, target);
        scene_.desktop.movePointer(Point(target.midX(), target.minY() + 10));
        scene_.settle();
        scene_.desktop.setPressedButtons(0);
        return "drag window " + std::to_string(number) + describe(target);
    }

    std::string misbehave(const Step& step) {
        const auto running = runningApplications();
        const auto live = liveWindows();
        switch (step.at(1) % 4) {
            case 0:
                if (live.empty()) break;
                scene_.desktop.setRefusesResize(step.pick(live, 2), step.flag(3));
                return std::string(step.flag(3) ? "refuse" : "accept") + " sizes of window " +
                       std::to_string(step.pick(live, 2));
            case 1:
                if (live.empty()) break;
                scene_.desktop.setMinimumSize(step.pick(live, 2), step.flag(3) ? std::optional(Size{900, 300}) : std::nullopt);
                return "minimum size of window " + std::to_string(step.pick(live, 2)) + (step.flag(3) ? " 900" : " none");
            case 2:
                if (running.empty()) break;
                scene_.desktop.setHung(step.pick(running, 2), step.flag(3));
                if (step.flag(3)) {
                    hung_.insert(step.pick(running, 2));
                } else {
                    hung_.erase(step.pick(running, 2));
                }
                return std::string(step.flag(3) ? "hang" : "unhang") + " application " +
                       std::to_string(step.pick(running, 2));
            default:
                if (live.empty()) break;
                scene_.desktop.setMovesBack(step.pick(live, 2), step.flag(3));
                return "window " + std::to_string(step.pick(live, 2)) + (step.flag(3) ? " moves back" : " stays");
        }
        return "misbehave (nothing to do)";
    }

    std::string hideOrShow(const Step& step) {
        const auto running = runningApplications();
        if (running.empty()) return "hide (no application)";
        const auto application = step.pick(running, 1);
        scene_.desktop.setApplicationHidden(application, step.flag(2));
        return std::string(step.flag(2) ? "hide" : "show") + " application " + std::to_string(application);
    }

    std::string fullScreen(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "full screen (no window)";
        const auto number = step.pick(live, 1);
        scene_.desktop.setFullScreen(number, step.flag(2));
        return std::string(step.flag(2) ? "enter" : "leave") + " full screen with window " + std::to_string(number);
    }

    std::string focusWindow(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "focus (no window)";
        const auto number = step.pick(live, 1);
        const auto snapshot = scene_.desktop.window(number);
        // Clicking the focused window of the application in front tells nothing.
        const bool told = snapshot && (scene_.desktop.focusedWindow(snapshot->processIdentifier) != number ||
                                       scene_.desktop.frontmostApplication() != snapshot->processIdentifier);
        scene_.desktop.focusWindow(number);
        if (told) tabFocused(number);
        return "click window " + std::to_string(number);
    }

    std::string changeDisplays(const Step& step) {
        if (!extraDisplays_.empty() && step.flag(1)) {
            const auto [number, area] = extraDisplays_.back();
            extraDisplays_.pop_back();
            scene_.desktop.removeDisplay(number);
            return "remove display " + std::to_string(number);
        }
        if (extraDisplays_.size() >= 2) return "add a display (enough)";
        static const std::vector<Rect> areas = {Rect(1440, 0, 1920, 1080), Rect(-1280, 0, 1280, 800),
                                                Rect(0, 900, 1440, 900)};
        Rect area = step.pick(areas, 2);
        for (const auto& [number, taken] : extraDisplays_) {
            if (taken == area) area = Rect(3360, 0, 1280, 1024);
        }
        // The same identity each time, so a display that comes back finds its parked strips.
        const std::string uuid = "DISPLAY-" + std::to_string(static_cast<int>(area.minX())) + "-" +
                                 std::to_string(static_cast<int>(area.minY()));
        extraDisplays_.push_back({scene_.desktop.addDisplay({"Extra", area, uuid}), area});
        return "add display " + std::to_string(extraDisplays_.back().first) + describe(area);
    }

    std::string changeSpaces(const Step& step) {
        std::vector<std::uint32_t> displays = {scene_.display};
        for (const auto& [number, area] : extraDisplays_) displays.push_back(number);
        switch (step.at(1) % 3) {
            case 0: {
                const auto display = step.pick(displays, 2);
                spaces_.push_back(scene_.desktop.addSpace(display));
                return "add Space " + std::to_string(spaces_.back()) + " to display " + std::to_string(display);
            }
            case 1:
                if (spaces_.empty()) break;
                scene_.desktop.switchToSpace(step.pick(spaces_, 2));
                return "switch to Space " + std::to_string(step.pick(spaces_, 2));
            default:
                if (spaces_.empty()) break;
                const auto space = step.pick(spaces_, 2);
                spaces_.erase(std::find(spaces_.begin(), spaces_.end(), space));
                scene_.desktop.removeSpace(space);
                return "remove Space " + std::to_string(space);
        }
        return "Spaces (none added)";
    }

    std::string launchOrTerminate(const Step& step) {
        const auto running = runningApplications();
        if (step.flag(1) && running.size() > 1) {
            const auto application = step.pick(running, 2);
            terminated_.insert(application);
            scene_.desktop.terminateApplication(application);
            return "terminate application " + std::to_string(application);
        }
        applications_.push_back(scene_.launch(step.pick(bundleIdentifiers, 2)));
        return "launch application " + std::to_string(applications_.back());
    }

    std::string clickMinimiseButtonOrDockItem(const Step& step) {
        const auto live = liveWindows();
        if (live.empty()) return "click (no window)";
        const auto number = step.pick(live, 1);
        const auto button = step.flag(2) ? scene_.desktop.minimizeButtonFrame(number)
                                         : scene_.desktop.dockItemFrame(number);
        if (!button) return "click (window " + std::to_string(number) + " shows no such control)";
        const Point at(button->midX(), button->midY());
        scene_.desktop.movePointer(at);
        scene_.desktop.setPressedButtons(1);
        scene_.settle();
        scene_.desktop.setPressedButtons(0);
        return std::string(step.flag(2) ? "click the minimise button of window " : "click the Dock item of window ") +
               std::to_string(number);
    }

    // ---- The user through the engine ----
    std::string command(const Step& step) {
        std::vector<Command> commands;
        for (const auto& candidate : Command::allCases()) {
            if (candidate.kind() != Command::Kind::toggleManagement) commands.push_back(candidate);
        }
        const Command chosen = step.pick(commands, 1);
        scene_.engine().perform(chosen);
        return "command " + chosen.identifier();
    }

    std::string scroll(const Step& step) {
        const double fraction = (step.at(1) % 200 - 100) / 100.0;
        scene_.engine().pointerGestures().scroll(fraction, fraction * 4);
        if (step.flag(2)) scene_.engine().pointerGestures().endScroll();
        return "scroll by " + number(fraction) + (step.flag(2) ? " and end" : "");
    }

    std::string toggleManagement() {
        scene_.engine().perform(Command::toggleManagement);
        // What the engine saw focused is gone with its session, and what changed meanwhile it
        // never saw.
        if (scene_.engine().isRunning) {
            const auto live = liveWindows();
            for (const auto number : live) {
                const auto snapshot = scene_.desktop.window(number);
                if (snapshot && snapshot->tabGroup != 0) untoldGroups_.insert(snapshot->tabGroup);
            }
            for (std::size_t first = 0; first < live.size(); ++first) {
                for (std::size_t second = first + 1; second < live.size(); ++second) {
                    if (areTwins(live[first], live[second])) untoldTwins_.insert({live[first], live[second]});
                }
            }
        }
        return "toggle management";
    }

    // Windows of one application under one title at one frame: to the window server they are
    // the same window, so which number is whose is a guess until the engine sees them apart.
    bool areTwins(std::uint32_t first, std::uint32_t second) {
        const auto a = scene_.desktop.window(first);
        const auto b = scene_.desktop.window(second);
        return a && b && a->processIdentifier == b->processIdentifier && a->title == b->title && !a->isMinimized &&
               !b->isMinimized && a->frame.isClose(b->frame, 1);
    }

    // Twins the engine has seen apart for a whole wait are told: both on screen at two frames,
    // or one shown and the other hidden where nothing of their title shows. So are twins of
    // which one is gone.
    std::set<std::pair<std::uint32_t, std::uint32_t>> twinsApart() {
        const auto live = liveWindows();
        const auto showsTitleAt = [&](const sim::WindowSnapshot& window) {
            return std::any_of(live.begin(), live.end(), [&](std::uint32_t number) {
                const auto other = scene_.desktop.window(number);
                return other && other->isOnScreen && other->processIdentifier == window.processIdentifier &&
                       other->title == window.title && other->frame.isClose(window.frame, 1);
            });
        };
        const auto shownBeside = [&](const sim::WindowSnapshot& shown, const sim::WindowSnapshot& hidden) {
            return shown.isOnScreen && !hidden.isOnScreen && !hidden.isMinimized && !showsTitleAt(hidden);
        };
        std::set<std::pair<std::uint32_t, std::uint32_t>> apart;
        for (const auto& twins : untoldTwins_) {
            const auto a = scene_.desktop.window(twins.first);
            const auto b = scene_.desktop.window(twins.second);
            if (!a || !b) {
                apart.insert(twins);
            } else if (!a->frame.isClose(b->frame, 1) &&
                       ((a->isOnScreen && b->isOnScreen) || shownBeside(*a, *b) || shownBeside(*b, *a))) {
                apart.insert(twins);
            }
        }
        return apart;
    }

    bool hasUntoldTwin(std::uint32_t number) const {
        return std::any_of(untoldTwins_.begin(), untoldTwins_.end(),
                           [&](const auto& twins) { return twins.first == number || twins.second == number; });
    }

    // Only focus tells tabs of one title apart: the engine, running, sees a tab focused when it
    // comes forward or is clicked.
    // A shown tab that is focused while its twin is hidden gets its own number.
    void tabFocused(std::uint32_t number) {
        const auto snapshot = scene_.desktop.window(number);
        if (!snapshot || !scene_.engine().isRunning) return;
        untoldGroups_.erase(snapshot->tabGroup);
        if (snapshot->tabGroup == 0 || !snapshot->isOnScreen || hung_.count(snapshot->processIdentifier)) return;
        std::erase_if(untoldTwins_, [&](const auto& twins) {
            if (twins.first != number && twins.second != number) return false;
            const auto twin = scene_.desktop.window(twins.first == number ? twins.second : twins.first);
            return twin && !twin->isOnScreen;
        });
    }

    // A shown tab with a tab of its title in a group the engine has seen no tab of focused:
    // nothing it can read tells which of the two is shown.
    bool hasUntoldTabTwin(const sim::WindowSnapshot& tab) {
        if (tab.tabGroup == 0 || untoldGroups_.count(tab.tabGroup) == 0) return false;
        for (const auto number : liveWindows()) {
            const auto other = scene_.desktop.window(number);
            if (other && other->number != tab.number && other->tabGroup == tab.tabGroup && other->title == tab.title) {
                return true;
            }
        }
        return false;
    }

    std::string changeSettings(const Step& step) {
        if (step.flag(3)) {
            // A rule for one application: its windows float, or enter at a fixed column.
            const std::string bundleIdentifier = step.pick(bundleIdentifiers, 1);
            const auto behavior = step.flag(2) ? ApplicationRule::Behavior::floating : ApplicationRule::Behavior::fixedSlot;
            const bool clears = step.at(4) % 3 == 0;
            scene_.changePreferences([&](Preferences& preferences) {
                auto& rules = preferences.applicationRules;
                rules.erase(std::remove_if(rules.begin(), rules.end(),
                                           [&](const ApplicationRule& rule) { return rule.bundleIdentifier == bundleIdentifier; }),
                            rules.end());
                if (clears) return;
                ApplicationRule rule;
                rule.bundleIdentifier = bundleIdentifier;
                rule.behavior = behavior;
                rule.slot = step.at(5) % 4;
                rules.push_back(rule);
            });
            if (clears) return "no rule for " + bundleIdentifier;
            return std::string(step.flag(2) ? "float " : "fixed slot for ") + bundleIdentifier;
        }
        const auto& displays = scene_.engine().displays();
        if (displays.empty()) return "disable a display (none)";
        const std::string uuid = step.pick(displays, 1).uuid;
        const bool disables = step.flag(2);
        scene_.changePreferences([&](Preferences& preferences) {
            auto& disabled = preferences.disabledDisplays;
            disabled.erase(std::remove(disabled.begin(), disabled.end(), uuid), disabled.end());
            if (disables) disabled.push_back(uuid);
        });
        return std::string(disables ? "disable" : "enable") + " display " + uuid;
    }

    std::string advance(const Step& step) {
        static const std::vector<double> durations = {0.02, 0.1, 0.3, 1.0, 2.5, 9.0};
        return wait(step.pick(durations, 1));
    }

    std::string wait(double seconds) {
        const auto apartBefore = twinsApart();
        scene_.advance(seconds);
        // The record of requests is only for tests that read it; a long run need not keep it.
        scene_.desktop.clearRequests();
        const std::string description = "wait " + number(seconds) + " s";
        // Long enough for a reconciliation to have seen everything the notifications missed.
        if (seconds >= ApplicationObservation::longestReconciliationInterval) {
            for (const auto& twins : twinsApart()) {
                if (apartBefore.count(twins)) untoldTwins_.erase(twins);
            }
            const auto leftOut = windowsLeftOut();
            if (!leftOut.empty()) {
                trace_.push_back(description);
                RC_FAIL(report(leftOut));
            }
        }
        return description;
    }

    // Every window that plainly belongs in a strip stands in one: on screen (so not a hidden
    // tab), not minimised or in full screen, big enough, its application answering, told apart
    // from its tabs, on a managed display, and not floating.
    std::vector<std::string> windowsLeftOut() {
        std::vector<std::string> leftOut;
        auto& engine = scene_.engine();
        if (!engine.isRunning) return leftOut;
        for (const auto number : liveWindows()) {
            const auto snapshot = scene_.desktop.window(number);
            if (!snapshot || !snapshot->isOnScreen || snapshot->isMinimized || snapshot->isFullScreen) continue;
            if (hung_.count(snapshot->processIdentifier) || hasUntoldTabTwin(*snapshot) || hasUntoldTwin(number)) continue;
            const Rect& frame = snapshot->frame;
            if (frame.width() < WindowAdmission::minimumAdmittedLength ||
                frame.height() < WindowAdmission::minimumAdmittedLength) {
                continue;
            }
            const auto display = displayBestMatching(engine.displays(), frame);
            const auto& disabled = engine.preferences().disabledDisplays;
            if (!display || std::find(disabled.begin(), disabled.end(), display->uuid) != disabled.end()) continue;
            const auto window = scene_.managed(number);
            if (window && (engine.isTiled(*window) || engine.isFloating(*window))) continue;
            leftOut.push_back("The window numbered " + std::to_string(number) +
                              (window ? ", managed as " + window->identifier.description() + "," : " (not managed)") +
                              " belongs in a strip but stands in none.");
        }
        return leftOut;
    }

    // ---- Clients through the engine ----
    std::vector<WindowIdentifier> managedIdentifiers() {
        std::vector<WindowIdentifier> identifiers;
        for (const auto& [identifier, window] : scene_.session().windows()) identifiers.push_back(identifier);
        // Now and then one that is not managed.
        identifiers.push_back(WindowIdentifier(9999));
        return identifiers;
    }

    std::optional<ColumnWidth> width(const Step& step, std::size_t index) {
        static const std::vector<ColumnWidth> widths = {ColumnWidth::proportion(0.5), ColumnWidth::proportion(1),
                                                        ColumnWidth::proportion(0.05), ColumnWidth::fixed(600),
                                                        ColumnWidth::fixed(100)};
        if (step.at(index) % 3 == 0) return std::nullopt;
        return step.pick(widths, index);
    }

    std::string applyLayout(const Step& step) {
        const auto identifiers = managedIdentifiers();
        LayoutRequest request;
        LayoutRequest::StripRequest strip;
        const auto& displays = scene_.engine().displays();
        if (!displays.empty() && step.at(1) % 4 != 0) strip.displayUUID = step.pick(displays, 1).uuid;
        if (step.at(1) % 5 == 0) strip.workspace = step.at(2) % 3;
        const int columnCount = 1 + step.at(2) % 3;
        for (int column = 0; column < columnCount; ++column) {
            ColumnArrangement arrangement;
            arrangement.windows.push_back(step.pick(identifiers, 3 + static_cast<std::size_t>(column)));
            if (step.at(4) % 4 == column) arrangement.windows.push_back(step.pick(identifiers, 5));
            arrangement.width = width(step, 3 + static_cast<std::size_t>(column));
            if (step.at(5) % 7 == 0) arrangement.presentation = ColumnPresentation::tabbed;
            strip.columns.push_back(std::move(arrangement));
        }
        request.strips.push_back(std::move(strip));
        if (step.at(5) % 3 == 0) request.floating = std::vector{step.pick(identifiers, 4)};
        if (step.at(5) % 2 == 0) request.windowToFocus = step.pick(identifiers, 2);
        return refusalsChangeNothing("apply a layout", [&] { scene_.engine().applyLayout(request); });
    }

    std::string updateWindow(const Step& step) {
        const auto identifiers = managedIdentifiers();
        const auto window = step.pick(identifiers, 1);
        WindowChanges changes;
        if (step.at(2) % 3 == 0) changes.floating = step.flag(3);
        changes.width = width(step, 4);
        if (step.at(2) % 5 == 0) changes.heightShare = (step.at(5) % 12) / 10.0;
        if (step.at(2) % 7 == 0) changes.isTabbed = step.flag(5);
        if (step.at(3) % 4 == 0) changes.column = step.at(5) % 5 - 1;
        changes.focus = step.at(4) % 3 == 0;
        return refusalsChangeNothing("change window " + window.description(),
                                     [&] { scene_.engine().updateWindow(window, changes); });
    }

    // A refused client call leaves every strip as it was; only a floating change made before a
    // window is found in no strip stays.
    template <typename Call>
    std::string refusalsChangeNothing(const std::string& what, Call call) {
        const auto before = scene_.session().strips;
        try {
            call();
        } catch (const ArrangementError& error) {
            const std::string text = error.what();
            if (text.find("is not in a strip") == std::string::npos && !(scene_.session().strips == before)) {
                RC_FAIL(report({"The refused call changed the strips: " + text}));
            }
            return what + " (refused: " + text + ")";
        }
        return what;
    }

    // ---- Checks and reports ----
    void checkInvariants() {
        scene_.settle();
        // What a client reads is built from every part of the state: it must be buildable.
        scene_.engine().layoutDocument(std::nullopt, true);
        const auto violations = scene_.engine().violatedInvariants();
        if (!violations.empty()) RC_FAIL(report(violations));
    }


    static std::string number(double value) {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    static std::string describe(const Rect& frame) {
        return " at (" + number(frame.minX()) + ", " + number(frame.minY()) + ", " + number(frame.width()) + ", " +
               number(frame.height()) + ")";
    }
    std::string report(const std::vector<std::string>& violations) const {
        std::string text = "After these steps:\n";
        for (const auto& step : trace_) text += "  " + step + "\n";
        text += "the engine breaks:\n";
        for (const auto& violation : violations) text += "  " + violation + "\n";
        // The same run as it goes into the list of runs that once broke the engine.
        text += "as a run: {";
        for (std::size_t index = 0; index < values_.size(); ++index) {
            text += index ? ", {" : "{";
            for (std::size_t value = 0; value < values_[index].size(); ++value) {
                text += (value ? ", " : "") + std::to_string(values_[index][value]);
            }
            text += "}";
        }
        return text + "}\n";
    }

    EngineScene scene_;
    std::vector<std::int32_t> applications_;
    std::set<std::int32_t> terminated_;
    std::set<std::int32_t> hung_;
    std::vector<std::uint32_t> windows_;
    // Tab groups (of the desktop) whose shown tab the engine has had no focus to tell by.
    std::set<std::uint64_t> untoldGroups_;
    // Twins (desktop numbers) present when management came back on that it has not told apart.
    std::set<std::pair<std::uint32_t, std::uint32_t>> untoldTwins_;
    std::vector<std::pair<std::uint32_t, Rect>> extraDisplays_;
    std::vector<sim::SpaceID> spaces_;
    std::vector<std::string> trace_;
    std::vector<std::vector<int>> values_;
};

// Runs that once broke the engine, replayed step by step as the random runs found them.
TEST(EnginePropertiesTests, RunsThatOnceBrokeTheEngineKeepEveryInvariant) {
    // Two tabs of one title, of two groups, at one frame after a restart take each other's
    // numbers; the other group then switches tabs, the two still at one frame.
    const std::vector<std::vector<int>> crossedTabs = {
        {648, 831, 122, 648, 855, 474, 67}, {841, 407, 176, 406, 637, 301, 315},
        {192, 501, 254, 487, 608, 681, 992}, {955, 936, 640, 3, 140, 880, 986}, {479, 231, 517, 10, 2, 638, 710},
        {167, 865, 493, 13, 224, 92, 478}, {96, 266, 834, 743, 179, 83, 361}, {796, 30, 482, 173, 635, 280, 763},
        {745, 985, 891, 522, 794, 32, 885}, {495, 607, 953, 126, 408, 770, 715},
        {409, 689, 695, 959, 539, 659, 980}, {449, 113, 990, 659, 424, 309, 644},
        {959, 979, 934, 926, 946, 80, 767}, {482, 806, 908, 703, 407, 688, 372},
        {911, 792, 601, 883, 921, 918, 249}, {588, 84, 487, 239, 806, 679, 547},
        {554, 57, 118, 988, 617, 98, 534}, {985, 954, 818, 905, 507, 733, 194},
        {120, 298, 580, 572, 653, 872, 912}, {100, 468, 300, 96, 260, 151, 127},
        {52, 480, 56, 300, 390, 752, 676}, {652, 471, 390, 745, 342, 433, 810},
        {698, 620, 411, 58, 748, 105, 738}, {719, 513, 810, 217, 281, 357, 558},
        {887, 366, 358, 566, 563, 849, 951}, {169, 231, 952, 540, 919, 501, 514},
        {777, 982, 884, 171, 744, 987, 320}};
    const auto afterCrossedTabs = [&](std::vector<std::vector<int>> steps) {
        steps.insert(steps.begin(), crossedTabs.begin(), crossedTabs.end());
        return steps;
    };
    const std::vector<std::vector<std::vector<int>>> runs = {
        // Full width, then both windows closed: the focus stayed on the first.
        {{443, 297, 410, 118, 691, 759, 113}, {842, 506, 319, 166, 263, 180, 268}, {818, 828, 32, 531, 72, 594, 515}},
        // A tab of a tab, both of one title, in the background: the hidden one took the shown one's number.
        {{580, 243, 480, 5, 226, 120, 52}, {604, 56, 482, 122, 45, 375, 371}},
        // At a start, a minimised window took the number of the window shown at its frame.
        {{235, 72, 561, 221, 295, 194, 334}, {599, 375, 52, 365, 421, 149, 92}, {601, 469, 353, 209, 32, 43, 489},
         {17, 358, 560, 450, 523, 590, 552}, {268, 249, 590, 149, 573, 106, 263}, {21, 27, 46, 105, 604, 126, 151},
         {264, 368, 470, 205, 505, 282, 537}, {431, 439, 518, 562, 487, 98, 257}, {298, 25, 591, 436, 287, 485, 495},
         {383, 495, 450, 258, 445, 370, 122}, {335, 147, 176, 101, 451, 206, 290}},
        // A client focused a tab in the background: its application kept it behind while making it
        // its focused window, which took the shown tab's number away.
        {{4, 8, 200, 69, 101, 69, 7}, {206, 210, 186, 91, 153, 167, 160}},
        // A new tab took the slot of a closed window on a display whose management had just gone off.
        {{90, 148, 283, 5, 58, 307, 302}, {148, 113, 312, 82, 75, 238, 265}, {266, 199, 205, 146, 42, 163, 102},
         {308, 89, 44, 189, 148, 111, 44}, {185, 229, 18, 308, 78, 243, 35}},
        // Two tabs of one title, then a click on another window of their application: the hidden
        // tab took the shown one's number.
        {{28, 563, 58, 423, 630, 65, 693}, {456, 316, 476, 450, 613, 218, 564}, {264, 705, 273, 395, 1, 827, 118},
         {388, 276, 642, 63, 678, 335, 573}, {264, 824, 297, 139, 71, 357, 768}, {345, 353, 607, 752, 284, 813, 711}},
        // A tab minimised from the background and restored from the Dock: its application
        // focused it but kept it behind, and the shown tab lost its number.
        {{361, 379, 545, 269, 214, 179, 344}, {220, 185, 140, 303, 461, 376, 273}, {480, 370, 99, 424, 60, 21, 135},
         {363, 172, 4, 366, 293, 115, 465}, {69, 302, 425, 461, 196, 268, 174}},
        // A minimised tab that got the focus took the number of the window shown at its frame
        // and was tiled while minimised.
        {{143, 622, 602, 433, 384, 175, 845}, {187, 238, 409, 284, 181, 248, 410}, {47, 139, 374, 39, 861, 454, 650},
         {724, 587, 482, 699, 162, 234, 615}, {96, 108, 353, 636, 735, 416, 463}, {887, 147, 430, 131, 192, 802, 184},
         {292, 766, 884, 619, 305, 497, 147}, {172, 502, 922, 920, 333, 508, 603}, {95, 854, 977, 66, 718, 401, 54},
         {218, 166, 796, 20, 321, 430, 100}, {631, 598, 364, 789, 840, 819, 594}, {834, 236, 323, 736, 387, 504, 845},
         {699, 514, 808, 939, 69, 172, 546}, {33, 647, 224, 645, 290, 82, 335}, {273, 614, 61, 118, 581, 468, 939}},
        // Two tab groups at one frame after a restart: the focused tab of the one was taken for the
        // tab shown in the other's place, whose new tab then took no number.
        {{643, 326, 899, 85, 748, 395, 717}, {648, 831, 122, 648, 855, 474, 67}, {841, 407, 176, 406, 637, 301, 315},
         {192, 501, 254, 487, 608, 681, 992}, {955, 936, 640, 3, 140, 880, 986}, {479, 231, 517, 10, 2, 638, 710},
         {167, 865, 493, 13, 224, 92, 478}, {697, 78, 466, 191, 204, 472, 720}, {217, 18, 338, 915, 557, 795, 455},
         {257, 910, 23, 648, 407, 412, 904}, {96, 266, 834, 743, 179, 83, 361}, {796, 30, 482, 173, 635, 280, 763},
         {745, 985, 891, 522, 794, 32, 885}, {463, 258, 510, 389, 480, 635, 829},
         {985, 954, 818, 905, 507, 733, 194}, {120, 298, 580, 572, 653, 872, 912},
         {583, 624, 207, 239, 529, 652, 669}, {100, 468, 300, 96, 260, 151, 127}, {52, 480, 56, 300, 390, 752, 676},
         {652, 471, 390, 745, 342, 433, 810}, {860, 829, 502, 348, 541, 721, 274},
         {652, 18, 964, 677, 859, 640, 924}, {620, 511, 831, 374, 777, 974, 680},
         {587, 436, 481, 462, 423, 875, 301}, {719, 513, 810, 217, 281, 357, 558},
         {887, 366, 358, 566, 563, 849, 951}},
        // Nothing tells those two apart until the shown one is clicked, which gives each its own
        // number; or until it is moved away, after which the reconciliation does.
        afterCrossedTabs({{9, 7, 0, 0, 0, 0, 0}, {17, 5, 0, 0, 0, 0, 0}}),
        afterCrossedTabs({{5, 7, 0, 1, 600, 1, 0}, {17, 5, 0, 0, 0, 0, 0}}),
        // A hidden tab stood at the frame of a shown tab of its title (of another group) when
        // management came back on, and took its number: the shown one stood in no strip.
        {{807, 520, 66, 234, 503, 729, 15}, {985, 996, 375, 154, 390, 526, 110},
         {543, 4, 163, 985, 921, 364, 775}, {218, 92, 938, 112, 271, 137, 773},
         {76, 964, 306, 337, 458, 199, 759}, {931, 389, 460, 702, 699, 134, 423},
         {409, 920, 921, 101, 42, 390, 441}, {241, 454, 875, 952, 982, 243, 936},
         {691, 740, 137, 282, 447, 105, 70}, {748, 190, 324, 746, 663, 641, 580},
         {429, 309, 28, 194, 360, 173, 815}, {896, 293, 348, 256, 586, 844, 753},
         {864, 781, 884, 627, 803, 788, 557}, {473, 964, 591, 406, 628, 899, 28},
         {639, 786, 297, 379, 68, 684, 462}, {41, 790, 353, 55, 5, 255, 229}, {926, 894, 550, 305, 369, 489, 525},
         {915, 466, 289, 419, 118, 839, 824}, {240, 243, 429, 259, 627, 720, 598},
         {815, 559, 397, 730, 822, 746, 610}, {551, 250, 94, 976, 752, 901, 750},
         {618, 977, 345, 508, 353, 767, 771}},
        // Two hung applications waiting to be observed held the main thread for nine messaging
        // timeouts each at every reconciliation: a new tab of another application waited past
        // the longest interval.
        {{695, 161, 933, 58, 803, 814, 133}, {739, 3, 422, 649, 213, 748, 304},
         {623, 466, 742, 347, 598, 77, 743}, {163, 479, 48, 296, 646, 687, 476},
         {739, 995, 149, 357, 589, 471, 766}, {774, 846, 592, 500, 608, 100, 310},
         {643, 621, 67, 946, 524, 500, 307}, {863, 612, 294, 687, 829, 168, 564},
         {527, 655, 794, 133, 472, 140, 872}, {307, 634, 834, 168, 600, 527, 931},
         {91, 570, 749, 894, 347, 249, 649}, {527, 88, 984, 468, 290, 189, 977},
         {643, 258, 606, 771, 489, 964, 673}, {547, 15, 682, 205, 820, 204, 189},
         {71, 557, 676, 404, 291, 794, 474}, {479, 68, 258, 473, 761, 265, 491},
         {811, 330, 630, 17, 200, 19, 267}, {534, 426, 995, 700, 339, 982, 480},
         {859, 140, 34, 654, 425, 193, 468}, {47, 421, 417, 569, 300, 514, 635},
         {983, 689, 574, 123, 145, 405, 76}, {335, 739, 695, 304, 938, 105, 464},
         {72, 681, 861, 499, 375, 131, 502}, {865, 852, 508, 585, 814, 696, 481},
         {364, 69, 418, 469, 561, 78, 75}},
        // A tiled tab was closed while the sibling it showed again floated by a rule: the
        // sibling took the slot, tiled and floating at once.
        {{241, 838, 499, 143, 118, 293, 879}, {49, 83, 74, 75, 305, 275, 730}, {930, 566, 344, 936, 790, 48, 472},
         {887, 580, 958, 999, 929, 44, 88}, {720, 689, 100, 30, 785, 374, 255},
         {168, 414, 793, 663, 61, 631, 416}, {379, 284, 514, 227, 944, 75, 765},
         {866, 331, 659, 566, 803, 689, 814}, {935, 107, 732, 375, 466, 262, 403},
         {505, 389, 892, 272, 507, 319, 451}, {479, 718, 535, 717, 13, 664, 699},
         {167, 470, 745, 161, 387, 577, 854}, {305, 823, 898, 359, 738, 786, 506},
         {868, 884, 918, 726, 34, 10, 433}, {521, 385, 40, 551, 15, 970, 212}, {11, 772, 344, 272, 448, 422, 170},
         {548, 678, 728, 894, 488, 231, 763}, {508, 981, 116, 139, 365, 178, 333},
         {234, 73, 596, 996, 299, 113, 115}, {96, 803, 876, 804, 671, 617, 312},
         {937, 75, 404, 221, 299, 301, 118}, {974, 729, 105, 995, 606, 67, 477},
         {378, 764, 178, 263, 748, 378, 459}, {842, 740, 910, 841, 946, 326, 421}},
        // Two tabs of one title in one group after a restart; the shown one was then selected
        // while its application stood behind another, whose focus alone the engine followed.
        {{906, 79, 231, 582, 489, 504, 13}, {1, 120, 768, 230, 804, 986, 51}, {735, 426, 90, 565, 331, 408, 53},
         {818, 806, 128, 555, 819, 736, 261}, {49, 726, 381, 595, 354, 82, 276},
         {28, 20, 976, 738, 550, 541, 289}, {888, 299, 973, 562, 730, 625, 550},
         {408, 882, 303, 234, 959, 19, 767}, {32, 150, 210, 9, 817, 266, 666}, {839, 674, 89, 581, 645, 237, 328},
         {433, 608, 420, 186, 567, 97, 145}, {217, 290, 740, 215, 430, 476, 857},
         {290, 180, 324, 956, 98, 681, 199}, {73, 553, 128, 583, 295, 210, 569},
         {672, 902, 996, 757, 440, 473, 89}, {868, 111, 690, 704, 771, 873, 322},
         {714, 436, 151, 238, 266, 546, 9}, {657, 724, 516, 230, 150, 98, 323},
         {455, 311, 930, 843, 308, 427, 457}, {217, 982, 648, 569, 108, 471, 578},
         {244, 592, 699, 357, 99, 162, 352}},
        // Two windows of one title at one frame after a restart took each other's numbers, and
        // one closed: the other held the number of a window that was gone.
        {{643, 756, 549, 563, 534, 215, 211}, {772, 53, 66, 843, 692, 593, 693},
         {835, 505, 504, 965, 271, 104, 369}, {240, 207, 911, 72, 575, 2, 262},
         {244, 305, 200, 279, 761, 580, 14}, {144, 238, 30, 416, 363, 145, 32},
         {817, 161, 451, 66, 119, 264, 718}, {883, 183, 41, 139, 542, 435, 733},
         {719, 963, 633, 144, 828, 674, 840}, {530, 534, 428, 524, 519, 220, 616},
         {839, 771, 450, 674, 826, 776, 571}, {536, 722, 686, 638, 150, 151, 742},
         {711, 508, 284, 325, 209, 433, 911}, {567, 588, 702, 764, 631, 362, 766},
         {193, 782, 193, 476, 516, 772, 803}, {626, 170, 365, 879, 460, 986, 545},
         {426, 303, 970, 804, 530, 741, 233}, {638, 132, 511, 904, 41, 927, 162},
         {359, 813, 998, 541, 518, 439, 291}, {379, 918, 55, 520, 64, 979, 285},
         {211, 652, 795, 649, 311, 107, 293}, {695, 809, 276, 948, 15, 446, 286},
         {362, 827, 341, 528, 426, 237, 333}},
        // The same, reached through tabs, displays and a Space removed.
        {{335, 445, 40, 152, 712, 804, 257}, {711, 400, 760, 141, 524, 992, 697},
         {601, 349, 158, 962, 13, 495, 588}, {242, 114, 337, 354, 898, 497, 741},
         {793, 455, 446, 55, 581, 913, 429}, {976, 534, 309, 480, 80, 868, 623},
         {879, 885, 992, 872, 917, 844, 121}, {673, 51, 33, 376, 171, 916, 895},
         {24, 939, 160, 151, 591, 833, 441}, {649, 654, 206, 701, 861, 817, 131},
         {403, 309, 604, 947, 465, 770, 826}, {407, 694, 537, 824, 627, 52, 168},
         {816, 820, 259, 979, 356, 202, 52}, {244, 657, 148, 971, 276, 307, 239},
         {916, 365, 280, 795, 772, 488, 11}, {408, 782, 696, 395, 699, 446, 262},
         {456, 573, 174, 990, 388, 604, 308}, {121, 53, 590, 763, 569, 104, 806},
         {168, 877, 221, 937, 244, 486, 149}, {264, 669, 726, 56, 981, 82, 946},
         {100, 605, 628, 519, 484, 550, 671}, {425, 13, 936, 617, 663, 146, 931},
         {239, 787, 209, 862, 920, 974, 956}, {287, 395, 561, 820, 588, 647, 761},
         {856, 685, 983, 905, 433, 982, 850}, {905, 409, 332, 476, 520, 578, 849},
         {911, 451, 862, 286, 627, 108, 862}, {784, 485, 262, 860, 505, 499, 738},
         {503, 289, 148, 721, 950, 398, 192}, {266, 785, 786, 286, 725, 992, 198},
         {482, 959, 266, 11, 661, 183, 652}},
        // A shown tab whose window state was read before its tab switch looked as if it stood
        // away from its number, and a hidden tab of its title took that number.
        {{951, 969, 738, 250, 629, 468, 294}, {575, 464, 93, 690, 666, 200, 536},
         {687, 304, 522, 813, 307, 849, 186}, {283, 70, 379, 894, 370, 927, 402},
         {639, 602, 521, 353, 285, 604, 133}, {835, 566, 966, 20, 901, 393, 135},
         {743, 706, 900, 448, 584, 794, 472}, {287, 104, 884, 979, 290, 373, 162},
         {687, 583, 686, 708, 218, 231, 399}, {47, 111, 699, 474, 183, 71, 685},
         {793, 483, 489, 921, 933, 662, 551}, {793, 470, 208, 745, 249, 830, 428},
         {145, 93, 757, 264, 212, 18, 694}, {532, 642, 420, 941, 368, 417, 158},
         {546, 749, 899, 663, 914, 672, 121}, {386, 165, 524, 606, 859, 727, 571},
         {580, 686, 466, 44, 490, 685, 246}, {919, 536, 602, 613, 634, 425, 407},
         {936, 531, 377, 179, 264, 768, 475}, {508, 961, 208, 116, 584, 746, 325},
         {615, 550, 41, 172, 159, 938, 411}, {536, 424, 92, 577, 608, 994, 232},
         {279, 106, 55, 802, 470, 411, 593}, {409, 137, 83, 590, 535, 591, 606},
         {672, 184, 467, 11, 315, 690, 154}, {56, 72, 204, 144, 734, 163, 568},
         {234, 958, 142, 157, 768, 149, 998}, {729, 52, 345, 889, 683, 937, 563}},
        // Two groups at one frame got a tab of one title each: the first looked its number up
        // while the second, focused, stood in front, and was taken for a hidden tab of it even
        // once the second held a number of its own.
        {{624, 731, 161, 246, 150, 725, 777}, {248, 39, 642, 879, 144, 697, 604},
         {272, 85, 678, 470, 169, 985, 623}, {528, 123, 555, 654, 493, 682, 789},
         {506, 842, 341, 495, 808, 593, 989}, {792, 793, 668, 325, 76, 363, 910},
         {548, 121, 215, 260, 691, 440, 344}, {772, 819, 710, 317, 343, 154, 625},
         {403, 524, 312, 732, 662, 497, 755}, {578, 845, 908, 109, 958, 2, 491},
         {258, 659, 894, 288, 692, 588, 9}, {824, 854, 759, 85, 65, 279, 531},
         {841, 148, 296, 809, 744, 758, 334}, {292, 876, 552, 867, 590, 447, 516},
         {580, 933, 734, 269, 712, 230, 29}},
        {{855, 380, 107, 509, 383, 232, 629}, {911, 288, 279, 875, 927, 972, 305},
         {547, 494, 129, 294, 563, 467, 319}, {39, 438, 709, 430, 907, 301, 942},
         {407, 580, 363, 564, 991, 652, 490}, {715, 129, 804, 237, 379, 515, 337},
         {979, 502, 966, 135, 528, 359, 666}, {575, 133, 132, 656, 626, 717, 554},
         {480, 706, 183, 688, 686, 273, 885}, {739, 649, 987, 638, 644, 22, 720},
         {595, 854, 137, 828, 413, 903, 340}, {15, 0, 137, 991, 73, 835, 631},
         {255, 780, 222, 623, 321, 263, 567}, {619, 981, 651, 523, 638, 617, 453},
         {744, 232, 43, 391, 573, 540, 899}, {796, 167, 246, 715, 489, 405, 508},
         {927, 120, 710, 991, 546, 177, 791}, {714, 495, 258, 462, 241, 568, 765},
         {375, 504, 192, 376, 349, 858, 591}, {9, 433, 208, 17, 188, 918, 112}, {408, 958, 687, 654, 833, 7, 480},
         {911, 17, 543, 317, 600, 427, 381}, {727, 295, 668, 951, 924, 977, 542},
         {940, 999, 754, 400, 24, 178, 60}, {561, 812, 746, 192, 381, 228, 681}},
        // A shown window of one title with another held the number of the other, which stood
        // shown elsewhere without a number: the two were not given theirs.
        {{447, 353, 834, 821, 386, 806, 880}, {48, 889, 797, 154, 366, 729, 271},
         {361, 446, 651, 415, 813, 834, 972}, {146, 553, 926, 36, 935, 554, 349},
         {50, 690, 266, 809, 163, 652, 655}, {361, 412, 407, 438, 66, 635, 518},
         {378, 241, 846, 146, 976, 30, 671}, {192, 47, 599, 284, 660, 716, 851},
         {986, 520, 796, 857, 209, 938, 874}, {76, 435, 494, 613, 185, 342, 889},
         {695, 312, 926, 466, 571, 105, 80}, {911, 49, 374, 33, 245, 507, 609},
         {287, 884, 895, 975, 47, 463, 674}, {173, 507, 296, 218, 866, 702, 855},
         {528, 847, 709, 284, 844, 118, 450}, {935, 656, 333, 432, 20, 176, 558},
         {456, 783, 367, 701, 994, 94, 595}, {241, 403, 60, 670, 466, 61, 376},
         {332, 30, 524, 843, 924, 541, 426}, {647, 866, 290, 915, 238, 926, 145},
         {480, 0, 258, 574, 514, 650, 509}, {602, 811, 357, 276, 326, 323, 850},
         {869, 373, 144, 388, 343, 203, 935}, {480, 207, 890, 69, 716, 23, 406}, {696, 3, 353, 993, 40, 398, 758},
         {960, 297, 1, 391, 820, 350, 728}, {290, 75, 978, 318, 849, 299, 305}, {433, 284, 599, 279, 7, 452, 960},
         {215, 314, 947, 497, 380, 11, 555}, {769, 644, 75, 129, 651, 272, 803},
         {335, 542, 286, 552, 949, 898, 82}, {794, 879, 111, 30, 666, 474, 896},
         {591, 670, 868, 188, 674, 491, 851}, {122, 585, 762, 450, 765, 961, 557},
         {312, 982, 651, 806, 931, 119, 289}, {602, 888, 996, 512, 774, 466, 190},
         {842, 328, 183, 19, 56, 960, 348}, {412, 814, 66, 820, 991, 551, 295},
         {868, 99, 934, 462, 881, 523, 478}, {749, 409, 229, 766, 261, 583, 366},
         {332, 0, 283, 473, 405, 987, 522}, {457, 899, 898, 493, 73, 222, 288},
         {437, 632, 324, 449, 182, 806, 52}, {335, 359, 512, 655, 688, 687, 655}},
        // A tab in full screen, its Space not shown, looked its number up where a window of
        // another title stood at the display's size, and took that window's number.
        {{600, 543, 27, 936, 896, 213, 170}, {28, 124, 444, 636, 664, 76, 644},
         {170, 273, 166, 612, 371, 696, 517}, {673, 608, 501, 590, 327, 457, 632},
         {652, 490, 764, 444, 716, 660, 151}, {722, 406, 892, 415, 905, 468, 797},
         {115, 905, 111, 180, 650, 486, 22}, {988, 744, 14, 491, 445, 693, 711},
         {914, 720, 717, 88, 526, 878, 712}, {399, 889, 329, 696, 211, 621, 287},
         {407, 96, 912, 363, 648, 840, 709}, {303, 990, 657, 197, 37, 720, 97},
         {241, 301, 967, 904, 943, 878, 139}, {360, 903, 187, 202, 990, 487, 700},
         {794, 39, 273, 380, 408, 268, 466}, {100, 733, 444, 874, 803, 750, 396},
         {986, 768, 649, 443, 18, 337, 300}, {871, 105, 162, 45, 612, 924, 796},
         {959, 989, 282, 873, 912, 857, 66}, {235, 440, 707, 732, 232, 814, 222},
         {608, 393, 998, 601, 433, 134, 38}, {512, 955, 796, 280, 990, 489, 316},
         {753, 482, 976, 495, 909, 389, 312}},
        // A shown tab held the number of a hidden tab of its title that stood elsewhere, while its
        // own number, free, stood at its frame.
        {{239, 667, 850, 372, 215, 808, 631}, {984, 636, 972, 589, 184, 961, 758},
         {547, 369, 23, 419, 618, 392, 725}, {355, 531, 940, 298, 415, 243, 691},
         {575, 206, 753, 663, 641, 608, 442}, {673, 926, 775, 480, 478, 165, 638},
         {235, 235, 944, 950, 816, 834, 901}, {288, 863, 974, 536, 159, 46, 727},
         {240, 138, 943, 50, 680, 915, 866}, {266, 522, 925, 622, 605, 753, 300},
         {626, 875, 773, 622, 374, 832, 695}, {311, 837, 994, 736, 691, 281, 16},
         {840, 990, 713, 957, 770, 19, 709}, {23, 194, 747, 183, 777, 404, 576},
         {503, 381, 609, 748, 781, 30, 931}, {529, 899, 533, 141, 573, 961, 442},
         {722, 861, 27, 90, 220, 146, 302}, {937, 110, 166, 244, 553, 196, 349},
         {265, 803, 53, 902, 151, 692, 709}, {840, 385, 299, 997, 317, 465, 906},
         {211, 919, 622, 129, 784, 639, 14}, {503, 356, 236, 254, 890, 54, 799},
         {505, 201, 508, 528, 651, 41, 646}, {23, 511, 961, 377, 537, 251, 738},
         {28, 213, 676, 204, 327, 814, 385}, {482, 7, 828, 969, 62, 104, 172},
         {628, 136, 630, 289, 600, 207, 601}, {671, 90, 763, 988, 698, 229, 199},
         {890, 3, 247, 854, 868, 259, 984}, {673, 431, 506, 930, 751, 80, 862}, {2, 516, 71, 208, 143, 733, 981},
         {554, 530, 131, 850, 980, 197, 659}, {427, 510, 238, 376, 785, 469, 551},
         {263, 640, 413, 173, 351, 902, 438}, {388, 501, 412, 462, 405, 562, 864},
         {601, 481, 835, 458, 193, 337, 505}, {384, 447, 863, 989, 92, 229, 150},
         {217, 487, 235, 445, 573, 907, 610}, {480, 189, 634, 918, 798, 284, 745},
         {879, 909, 224, 341, 780, 651, 688}, {240, 739, 14, 76, 10, 170, 698},
         {626, 926, 682, 233, 294, 346, 162}, {314, 924, 766, 576, 845, 704, 402},
         {119, 441, 144, 292, 814, 170, 71}, {863, 151, 455, 970, 281, 941, 193},
         {148, 247, 898, 447, 996, 457, 120}, {745, 252, 645, 21, 998, 136, 855},
         {983, 357, 463, 55, 887, 794, 317}, {578, 225, 289, 904, 391, 92, 284},
         {389, 214, 681, 189, 140, 584, 690}, {825, 291, 470, 171, 999, 627, 649},
         {887, 716, 946, 38, 208, 665, 373}, {575, 931, 11, 587, 935, 620, 232},
         {44, 718, 184, 511, 754, 822, 342}, {335, 390, 410, 188, 231, 194, 493},
         {817, 928, 764, 337, 56, 960, 319}, {873, 446, 654, 539, 819, 708, 995},
         {729, 299, 534, 678, 610, 374, 720}, {689, 255, 586, 588, 688, 104, 970},
         {359, 991, 718, 363, 667, 657, 575}, {153, 731, 577, 664, 630, 443, 12},
         {183, 235, 116, 965, 139, 212, 21}},
        // A window looked its number up where a shown tab of another title stood alone, and took
        // the tab's number: the one window at a frame was taken whatever its title.
        {{663, 931, 571, 405, 301, 176, 182}, {48, 551, 906, 922, 313, 863, 934},
         {984, 47, 404, 369, 633, 122, 674}, {543, 288, 729, 212, 841, 788, 104},
         {720, 119, 694, 277, 442, 275, 274}, {49, 462, 191, 399, 552, 803, 232}, {255, 492, 21, 155, 804, 30, 3},
         {648, 294, 607, 702, 679, 336, 998}, {720, 378, 687, 113, 122, 208, 114},
         {303, 425, 980, 857, 477, 337, 840}, {235, 277, 444, 101, 657, 851, 210},
         {577, 682, 474, 407, 358, 559, 302}, {171, 789, 796, 957, 690, 429, 764},
         {96, 160, 513, 417, 932, 957, 681}, {434, 508, 361, 178, 238, 374, 360},
         {504, 719, 853, 890, 726, 860, 441}, {433, 199, 651, 567, 966, 625, 241},
         {551, 355, 400, 517, 267, 113, 634}, {739, 345, 119, 757, 457, 229, 880},
         {191, 405, 926, 305, 741, 67, 810}, {793, 388, 784, 683, 127, 198, 610},
         {360, 567, 933, 825, 800, 560, 669}, {673, 808, 112, 1, 729, 695, 437},
         {815, 890, 464, 299, 987, 854, 695}, {739, 992, 796, 853, 639, 593, 284},
         {667, 5, 735, 137, 440, 283, 893}, {471, 668, 335, 738, 141, 601, 466},
         {327, 910, 516, 919, 902, 569, 654}, {2, 261, 32, 137, 215, 517, 478},
         {425, 614, 236, 645, 326, 915, 590}, {576, 828, 216, 152, 784, 410, 294},
         {375, 141, 741, 642, 987, 372, 532}, {591, 554, 20, 10, 412, 526, 902},
         {888, 337, 493, 48, 714, 625, 776}, {244, 164, 962, 42, 635, 649, 31}, {235, 727, 903, 89, 74, 263, 955},
         {95, 534, 586, 351, 918, 325, 224}, {835, 659, 777, 651, 438, 414, 941},
         {896, 942, 424, 208, 918, 509, 908}, {543, 557, 332, 704, 705, 482, 156},
         {663, 28, 929, 161, 181, 575, 151}, {768, 280, 970, 629, 657, 47, 130},
         {673, 836, 462, 300, 495, 889, 779}, {336, 975, 259, 899, 796, 503, 398},
         {480, 178, 341, 931, 816, 450, 473}, {722, 685, 105, 214, 897, 496, 40},
         {235, 464, 461, 562, 753, 215, 522}, {762, 772, 68, 358, 307, 50, 186},
         {457, 891, 835, 214, 594, 409, 253}, {552, 956, 146, 491, 18, 312, 583},
         {31, 422, 314, 195, 534, 450, 583}, {887, 825, 506, 571, 267, 84, 79},
         {268, 990, 876, 591, 977, 422, 890}, {95, 507, 146, 297, 458, 525, 616},
         {264, 871, 259, 748, 295, 789, 754}, {143, 742, 606, 946, 897, 988, 948},
         {49, 897, 160, 853, 271, 321, 959}, {741, 739, 935, 611, 669, 452, 451},
         {383, 551, 109, 78, 612, 982, 665}, {964, 131, 384, 919, 207, 661, 71},
         {359, 613, 906, 911, 256, 387, 150}, {623, 786, 238, 691, 54, 645, 264},
         {873, 691, 94, 620, 282, 348, 291}},
        // Three tabs of one title added at once to two groups at one frame: a hidden one took the
        // free number of a shown one still without a number, passing over the one that held its
        // own.
        {{913, 655, 488, 380, 728, 171, 215}, {940, 811, 450, 301, 157, 507, 840},
         {835, 962, 57, 11, 245, 642, 633}, {264, 331, 226, 319, 573, 773, 554},
         {98, 210, 641, 348, 207, 555, 96}, {673, 76, 279, 908, 904, 226, 692},
         {167, 374, 209, 450, 399, 141, 445}, {449, 703, 200, 284, 25, 35, 460},
         {698, 497, 404, 821, 108, 527, 82}, {217, 837, 198, 921, 490, 591, 757},
         {937, 800, 659, 541, 310, 34, 261}, {485, 736, 538, 698, 121, 320, 575},
         {168, 109, 754, 4, 493, 72, 944}, {698, 676, 661, 517, 429, 658, 610}, {815, 590, 969, 64, 65, 643, 293},
         {340, 649, 746, 34, 947, 723, 646}, {844, 529, 138, 636, 542, 333, 424},
         {676, 390, 314, 887, 515, 890, 522}},
    };
    for (const auto& steps : runs) {
        try {
            RandomRun run;
            for (const auto& values : steps) run.apply(Step{values});
            run.finish();
        } catch (const rc::detail::CaseResult& result) {
            ADD_FAILURE() << result.description;
        }
    }
}

TEST(EnginePropertiesTests, RandomRunsOfEventsCommandsAndClientCallsKeepEveryInvariant) {
    rc::detail::TestParams params = rc::detail::configuration().testParams;
    params.maxSuccess = runCount();
    // The runs of every build replay the same sequences, so that a fault they have not met
    // yet cannot fail one build and pass the next; the longer runs (OVRA_ENGINE_RUNS, as
    // scripts/fuzz makes them) draw new ones each time.
    if (!std::getenv("OVRA_ENGINE_RUNS")) params.seed = buildRunsSeed;
    rc::detail::TestMetadata metadata;
    metadata.id = "EngineProperties/randomRuns";
    const auto result = rc::detail::checkProperty(rc::detail::toProperty([] {
        // Shrinking drops whole steps only: shrinking their numbers as well would replay a long
        // run thousands of times, and the steps read well as they are.
        const auto steps = *rc::gen::container<std::vector<std::vector<int>>>(
            rc::gen::container<std::vector<int>>(7, rc::gen::noShrink(rc::gen::inRange(0, 1000))));
        RandomRun run;
        for (const auto& values : steps) run.apply(Step{values});
        run.finish();
    }), metadata, params);
    std::ostringstream message;
    rc::detail::printResultMessage(result, message);
    EXPECT_TRUE(result.is<rc::detail::SuccessResult>()) << message.str();
}

}  // namespace
}  // namespace ovra::test
