#pragma once

#include <optional>

#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// Keeps the focus the system asked for apart from the focus the window system reports back, so
// that stale reports arriving just after a request are not taken for the user's doing.
//
// Times are seconds on whatever clock the caller uses for all of them; give it a monotonic clock,
// so that a step of the wall clock cannot stretch or cut the settling time.
struct FocusTracker {
    struct Settling {
        // The window focus was requested for.
        WindowIdentifier expected;
        // The focused window before the request.
        std::optional<WindowIdentifier> previous;
        // Until then, reports from the window system are ignored.
        double deadline = 0;

        friend bool operator==(const Settling&, const Settling&) = default;
    };

    std::optional<WindowIdentifier> focusedWindow;
    std::optional<Settling> settling;

    // A focus the window system reported; settling goes on.
    void move(std::optional<WindowIdentifier> window);
    // A focus the system asked for; reports are ignored for the interval that follows.
    void request(WindowIdentifier window, double now, double settlingInterval);
    bool ignoresReports(double now) const;
    // Once the deadline has passed, clears and answers the settling record, so that the caller
    // can compare the window system's focus with the expected window.
    std::optional<Settling> finishSettling(double now);

    friend bool operator==(const FocusTracker&, const FocusTracker&) = default;
};

}  // namespace ovra
