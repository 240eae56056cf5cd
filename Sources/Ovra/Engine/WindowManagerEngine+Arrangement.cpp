// Applying a client's layout request: everything is checked first, so a refused request leaves
// the engine exactly as it was; then the windows move, the strips are rebuilt and the listed
// windows float.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "LayoutEngine/StripArrangementError.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {
namespace {

const std::string stoppedText = "Window management is stopped. Call set_management to start it.";

std::string identifierText(WindowIdentifier identifier) { return std::to_string(identifier.rawValue); }

// index + 1 without overflow, for any index a client may send.
std::string oneBased(std::int64_t index) {
    // Adding 1 in unsigned arithmetic keeps the largest index valid: 9223372036854775807 reads as
    // 9223372036854775808. A negative index cannot overflow when 1 is added, so it stays signed,
    // and -1 reads as 0.
    if (index >= 0) return std::to_string(static_cast<std::uint64_t>(index) + 1);
    return std::to_string(index + 1);
}

}  // namespace

// Joins IDs with a comma and a space for error messages, so 4 and 9 read as "4, 9". An empty list
// gives an empty string.
std::string WindowManagerEngine::list(const std::vector<WindowIdentifier>& identifiers) {
    std::string text;
    for (std::size_t index = 0; index < identifiers.size(); ++index) {
        if (index > 0) text += ", ";
        text += identifierText(identifiers[index]);
    }
    return text;
}

// Works in two phases. The first resolves every strip and checks IDs, repeats, columns and
// floating windows; the second moves windows between strips, arranges each strip and floats the
// listed ones. The result holds the strips named in the request and those that a floated window
// was in, so a caller learns of strips it did not name.
std::set<StripKey> WindowManagerEngine::applyLayout(const LayoutRequest& original) {
    if (!isRunning) throw ArrangementError(stoppedText);
    // Tabs are replaced before any check, so repeats are counted on the windows that will really
    // be placed. Two tabs of one group that both resolve to the same visible tab are refused as a
    // repeat.
    const LayoutRequest request = substitutingVisibleTabs(original);

    // The pointers lead into the columns of the local request, which must therefore stay alive and
    // unchanged until the function ends.
    std::vector<std::pair<StripKey, const std::vector<ColumnArrangement>*>> resolved;
    for (const auto& strip : request.strips) resolved.emplace_back(resolveStripKey(strip), &strip.columns);
    std::set<StripKey> keys;
    for (const auto& [key, columns] : resolved) {
        // Compared after resolution: a strip that leaves out its display or Space and one that
        // spells them out can mean the same key, and only the resolved keys show that.
        if (!keys.insert(key).second) throw ArrangementError("A strip appears more than once.");
    }

    std::vector<WindowIdentifier> required;
    for (const auto& [key, columns] : resolved) {
        for (const auto& column : *columns) required.insert(required.end(), column.windows.begin(), column.windows.end());
    }
    if (request.floating) required.insert(required.end(), request.floating->begin(), request.floating->end());
    // Counted for repeats before the window to focus joins the list.
    const std::vector<WindowIdentifier> placed = required;
    // The window to focus only has to exist; it need not be placed by the request. It is added
    // only when absent, so an unknown ID that is also placed is not named one more time in the
    // error.
    if (request.windowToFocus &&
        std::find(required.begin(), required.end(), *request.windowToFocus) == required.end()) {
        required.push_back(*request.windowToFocus);
    }
    // All unknown IDs are gathered, so one error names them together. This check has to come
    // before the column and floating checks, which dereference the result of managedWindow without
    // testing it.
    std::vector<WindowIdentifier> unknown;
    for (const auto identifier : required) {
        if (!managedWindow(identifier)) unknown.push_back(identifier);
    }
    if (!unknown.empty()) {
        throw ArrangementError("There is no window with the ID " + list(unknown) + ". Call get_layout for the current IDs.");
    }

    // In the order in which the repeats appear, so the same request always reads the same.
    std::map<WindowIdentifier, int> counts;
    std::vector<WindowIdentifier> repeated;
    for (const auto identifier : placed) {
        // Testing for exactly 2 names each repeated window once, however often it occurs. For 7,
        // 9, 7, 7 the count of window 7 passes 2 a single time, so the error lists 7 once and
        // leaves 9 out.
        if (++counts[identifier] == 2) repeated.push_back(identifier);
    }
    if (!repeated.empty()) throw ArrangementError("The window " + list(repeated) + " appears more than once.");

    for (const auto& [key, columns] : resolved) checkColumns(key, *columns);
    if (request.floating) {
        for (const auto identifier : *request.floating) {
            const auto window = managedWindow(identifier);
            // A window that already floats and is not tiled passes without this check, so a
            // request may list it again even while it is minimized.
            if (isTiled(*window) || !isFloating(*window)) validateTileable(*window);
        }
    }

    // Every check passed: from here on the request is applied.
    const ColumnWidth defaultWidth = ColumnWidth::proportion(preferences().defaultColumnProportion);
    for (const auto& [key, columns] : resolved) {
        for (const auto& column : *columns) {
            for (const auto identifier : column.windows) {
                // A window already in the target strip keeps its membership, and arranging the
                // strip puts it in its new place. Only windows from elsewhere have to be brought
                // in first.
                if (session->strips.key(identifier) == key) continue;
                auto& window = *managedWindow(identifier);
                // The window leaves its old strip before it is inserted into the new one, and its
                // floating override is set to false because the request places it in a column.
                stripMembership_.removeFromStrip(window);
                window.floatingOverride = false;
                // The end of the strip is only a provisional place: arrange below puts the window
                // into the column the request gives it. The focus is kept, so that bringing in
                // several windows does not move it from one to the next.
                session->strips.insert(identifier, key, InsertionPosition::end(),
                                       windowAdmission_.initialColumnWidth(window), Focusing::keepsFocus);
                window.appliedFrame.reset();
            }
        }
        // The arrangement is made on a copy and then stored whole. A key with no stored strip, as
        // for an empty workspace, starts from an empty one.
        const Strip* stored = session->strips.find(key);
        Strip strip = stored ? *stored : Strip();
        try {
            strip.arrange(*columns, defaultWidth);
        } catch (const StripArrangementError& error) {
            throw ArrangementError(error.description());
        }
        // The windows are read before the strip is moved into the session, because the moved-from
        // strip can no longer be relied on for its contents.
        const auto windows = strip.windows();
        session->strips.setStrip(key, std::move(strip));
        // With the last applied frame forgotten, the next frame pass writes each window's frame
        // even if it equals the one sent before.
        for (const auto identifier : windows) {
            if (const auto window = managedWindow(identifier)) window->appliedFrame.reset();
        }
    }

    std::set<StripKey> affected = keys;
    if (request.floating) {
        for (const auto identifier : *request.floating) {
            auto& window = *managedWindow(identifier);
            // The strip is looked up before the window floats, while its membership still leads to
            // it. Without this the strip it leaves would be missing from the result and would not
            // have its focused column revealed.
            if (const auto key = session->strips.key(identifier)) affected.insert(*key);
            floatingWindows_.setFloating(window, true, Focusing::keepsFocus);
        }
    }
    for (const auto& key : affected) {
        // A strip may have gone when its last window floated, and a key may have no display;
        // neither has a column to reveal.
        if (display(key) && session->strips.find(key)) revealFocusedColumn(key);
    }
    if (request.windowToFocus) {
        focus(*request.windowToFocus);
    } else {
        layout(LayoutAnimation::animated);
    }
    return affected;
}

// Works on a copy and swaps each background tab for the visible, tiled tab of its group, in
// columns, in the floating list and in the window to focus. An ID with no such tab, or with no
// managed window at all, passes unchanged, so the later checks refer to the ID the client sent.
LayoutRequest WindowManagerEngine::substitutingVisibleTabs(const LayoutRequest& request) const {
    auto visible = [&](WindowIdentifier identifier) {
        const auto window = managedWindow(identifier);
        if (!window || !window->isBackgroundTab || !window->tabGroup) return identifier;
        for (const auto& [candidate, other] : session->windows()) {
            if (other->tabGroup == window->tabGroup && !other->isBackgroundTab && isTiled(*other)) return candidate;
        }
        return identifier;
    };
    LayoutRequest substituted = request;
    for (auto& strip : substituted.strips) {
        for (auto& column : strip.columns) {
            for (auto& identifier : column.windows) identifier = visible(identifier);
        }
    }
    if (substituted.floating) {
        for (auto& identifier : *substituted.floating) identifier = visible(identifier);
    }
    if (substituted.windowToFocus) substituted.windowToFocus = visible(*substituted.windowToFocus);
    return substituted;
}

// Fills in what the request leaves out: the only managed display, its active Space, and the active
// workspace there, or workspace 0 on another Space. On the active Space a workspace needs no strip
// yet, as long as it is within reach; on any other Space the strip must already exist.
StripKey WindowManagerEngine::resolveStripKey(const LayoutRequest::StripRequest& request) const {
    std::vector<const Display*> managed;
    for (const auto& candidate : displays()) {
        // Disabled displays are left out here, so naming one fails in the same way as naming a
        // display that is not connected.
        if (!isDisplayDisabled(candidate.uuid)) managed.push_back(&candidate);
    }
    const Display* display = nullptr;
    if (!request.displayUUID) {
        // With no managed display at all, "more than one display" would be untrue.
        if (managed.empty()) throw ArrangementError("There is no managed display.");
        if (managed.size() != 1) throw ArrangementError("Name the display of each strip. This Mac has more than one display.");
        display = managed.front();
    } else {
        const auto found = std::find_if(managed.begin(), managed.end(),
                                        [&](const Display* candidate) { return candidate->uuid == *request.displayUUID; });
        if (found == managed.end()) {
            throw ArrangementError("There is no managed display with the ID " + *request.displayUUID + ".");
        }
        display = *found;
    }

    const StripKey active = activeStripKey(*display);
    const std::uint64_t space = request.space.value_or(active.space);
    if (space == active.space) {
        // Indexes count from 0 and the error counts from 1: with a last workspace of 2, a request
        // for 3 is told that there is no workspace 4.
        const std::int64_t workspace = request.workspace.value_or(active.workspace);
        const int last = workspaces_.stack(active.spaceKey()).lastWorkspace();
        // A negative index is as missing as one past the last reachable workspace.
        if (workspace < 0 || workspace > last) {
            throw ArrangementError("The active Space of the display " + display->name + " has no workspace " +
                                   oneBased(workspace) + ".");
        }
        // The cast loses nothing, since the index was just checked to lie between 0 and last,
        // which is itself an int.
        return {display->uuid, space, static_cast<int>(workspace)};
    }
    const std::int64_t workspace = request.workspace.value_or(0);
    // An index that does not fit an int becomes -1, which the next check refuses before any
    // lookup. A plain cast could turn 4294967296 into 0 and pick a strip that the client never
    // named.
    const StripKey key{display->uuid, space,
                       workspace < 0 || workspace > INT_MAX ? -1 : static_cast<int>(workspace)};
    if (key.workspace < 0 || !session->strips.find(key)) {
        throw ArrangementError("The display " + display->name + " has no strip on the Space " + std::to_string(space) + ".");
    }
    return key;
}

// Needs every listed ID to be managed already, which applyLayout has checked. Windows that are in
// this strip now are not asked whether they can join, so reordering a strip does not depend on the
// state of its windows.
void WindowManagerEngine::checkColumns(const StripKey& key, const std::vector<ColumnArrangement>& columns) {
    const auto display = this->display(key);
    for (const auto& column : columns) {
        if (column.windows.empty()) throw ArrangementError("A column has no windows.");
        if (column.heightShares) {
            const auto& shares = *column.heightShares;
            // There must be one share for each window, so two shares for three windows fail. The
            // sum catches what a test of each share would miss: two shares of 1e308 are finite but
            // add up to infinity. A share that is not a number fails the comparison with 0.
            double sum = 0;
            for (const double share : shares) sum += share;
            // Shares that add up to no finite total cannot be scaled to the column's height.
            const bool fits = shares.size() == column.windows.size() && std::isfinite(sum) &&
                              std::all_of(shares.begin(), shares.end(), [](double share) { return share > 0; });
            if (!fits) throw ArrangementError("Each height share must be greater than 0.");
        }
        // The limits for a width in points come from the display, so the width is checked only
        // when the strip has one.
        if (column.width && display) validate(*column.width, *display);
        for (const auto identifier : column.windows) {
            if (session->strips.key(identifier) == key) continue;
            checkCanJoin(*managedWindow(identifier), key);
        }
    }
}

// Decides whether a window from outside the strip may enter it. The window must be tileable, the
// target must lie on an active Space, and the window must be on an active Space now, which its
// strip tells or, without a strip, the window server.
void WindowManagerEngine::checkCanJoin(const ManagedWindow& window, const StripKey& key) {
    validateTileable(window);
    const std::string spaceText = "The window " + identifierText(window.identifier) +
                                  " cannot move to another Space. macOS does not let other applications move windows "
                                  "between Spaces.";
    if (!isOnActiveSpace(key)) throw ArrangementError(spaceText);
    if (const auto current = session->strips.key(window.identifier)) {
        // Each key is tested on its own, so a window may pass from the active Space of one display
        // to that of another, or between workspaces of an active Space.
        if (!isOnActiveSpace(*current)) throw ArrangementError(spaceText);
        return;
    }
    // A window in no strip can only join from an active Space, which is where it shows on screen.
    // A fresh list: a Space change may not have reached the cached one yet.
    const bool isOnScreen =
        window.windowNumber && windowServer.onScreenWindowNumbers(WindowServer::Reading::fresh).count(*window.windowNumber) > 0;
    if (!isOnScreen) throw ArrangementError(spaceText);
}

void WindowManagerEngine::validate(const ColumnWidth& width, const Display& display) const {
    if (width.isProportion()) {
        // The range is written as a negated test, so a value that is not a number is refused too:
        // every comparison with it is false. The same form guards the width in points below.
        if (!(width.value >= 0.1 && width.value <= 1)) throw ArrangementError("A proportion must be from 0.1 to 1.");
        return;
    }
    // An outer gap is kept free on both sides. A visible width of 1440 and a gap of 8 leave 1424
    // points at most.
    const double largest = display.visibleFrame.width() - 2 * configuration(display).outerGap;
    if (!(width.value >= 120 && width.value <= largest)) {
        // The largest width without its fraction.
        const std::int64_t shown = roundedInteger(std::trunc(largest));
        throw ArrangementError("A width in points must be from 120 to " + std::to_string(shown) + " on " +
                               display.name + ".");
    }
}

void WindowManagerEngine::validateTileable(const ManagedWindow& window) const {
    const std::string name = identifierText(window.identifier);
    // Both the engine's record and the window itself are asked, and either one is enough to
    // refuse. The same holds for full screen below.
    if (window.isMinimized || window.element.isMinimized()) throw ArrangementError("The window " + name + " is minimized.");
    if (window.fullScreenSpace || window.element.isFullScreen()) {
        throw ArrangementError("The window " + name + " is in full screen. It has a Space of its own.");
    }
    if (window.isBackgroundTab) throw ArrangementError("The window " + name + " is a background tab of another window.");
}

}  // namespace ovra
