#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/InsertionPosition.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/WindowState.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/WindowSystem/WindowServerWindow.hpp"

namespace ovra {

class WindowManagerEngine;

// Which windows the engine manages, under which identifier, and which window-server number
// each has; and where a new window goes and how wide. Identifiers are counted over the life of
// the engine, not of a session. Main thread only.
class WindowAdmission {
public:
    // The only subroles a managed window can have.
    static constexpr std::array<std::string_view, 3> tileableSubroles = {"AXStandardWindow", "AXDialog",
                                                                         "AXFloatingWindow"};
    // Points, each way.
    static constexpr double minimumAdmittedLength = 100;
    static constexpr double windowNumberRetryDelays[] = {0.1, 0.3, 0.6};

    explicit WindowAdmission(WindowManagerEngine& engine);
    WindowAdmission(const WindowAdmission&) = delete;
    WindowAdmission& operator=(const WindowAdmission&) = delete;

    bool discoverWindows(std::int32_t processIdentifier);
    // Admits one window; true only when a new managed window was made. The caller lays out.
    bool registerWindow(const AccessibilityElement& element, std::int32_t processIdentifier);
    InsertionPosition insertionPosition(const ManagedWindow& window, const StripKey& key) const;
    ColumnWidth initialColumnWidth(const ManagedWindow& window) const;
    void resolveMissingWindowNumbers();
    // Windows of one application, one title and one frame when they were admitted may have
    // taken each other's numbers. Once they stand apart, the frames (read for the
    // reconciliation, `states`) show it, and each gets its own: also when one of them has gone
    // off screen since (a tab switched away from), and then the one shown takes the hidden one's
    // slot. True when a slot changed hands.
    bool exchangeCrossedWindowNumbers(std::int32_t processIdentifier,
                                      const std::map<WindowIdentifier, WindowState>& states);
    // A window of the application still holds the number of a window that has gone (it took the
    // number of a twin, one title at one frame, that has closed since): when a free number fits
    // it where it stands, it takes that one. Only windows whose number is off screen are looked at.
    void renewVanishedWindowNumbers(std::int32_t processIdentifier, const std::map<WindowIdentifier, WindowState>& states,
                                    const std::set<std::uint32_t>& onScreen);
    // The window-server numbers the managed windows hold.
    std::set<std::uint32_t> windowNumbersInUse() const;

    // Between the two, every window admitted looks its number up in one window-server list read
    // at the beginning, instead of reading one each (a start admits many at once).
    void beginBatch();
    void finishBatch();

    // The identifier the next admitted window gets.
    std::uint32_t nextWindowIdentifier() const { return nextWindowIdentifier_; }
    // Moves the counter on (never back), as if that many windows had been admitted.
    void skipWindowIdentifiersTo(std::uint32_t next);

private:
    // Where a window number is looked up while many windows are admitted at once (a start):
    // one window-server list for all of them, grouped by owner, and the numbers already given.
    struct Batch {
        std::map<std::int32_t, std::vector<WindowServerWindow>> windowsByProcess;
        std::set<std::uint32_t> numbersInUse;
    };

    bool floatsByNature(const AccessibilityElement& element, const std::string& subrole) const;
    bool resolveWindowNumber(ManagedWindow& window, const std::vector<WindowServerWindow>& among,
                             const std::set<std::uint32_t>& excluding);
    // Whether the number found belongs to another window at the frame: one of another title, or
    // the sibling tab shown in a hidden tab's place.
    bool isAnotherWindowsNumber(const ManagedWindow& window, const std::optional<std::string>& title,
                                std::uint32_t number, const std::vector<WindowServerWindow>& among) const;
    void retryWindowNumber(ManagedWindow& window, int attempt);

    WindowManagerEngine& engine_;
    // Never reset, so an identifier is given at most once while the application runs.
    std::uint32_t nextWindowIdentifier_ = 1;
    bool hasLoggedIdentifierExhaustion_ = false;
    std::optional<Batch> batch_;
};

}  // namespace ovra
