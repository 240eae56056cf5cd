/*
 * A request moves the focus at once and opens a settling record, which holds reports off until its
 * deadline and is then handed out once.
 */
#include "LayoutEngine/FocusTracker.hpp"

namespace ovra {

void FocusTracker::move(std::optional<WindowIdentifier> window) { focusedWindow = window; }

void FocusTracker::request(WindowIdentifier window, double now, double settlingInterval) {
    // Built before the focus changes, so that it keeps the outgoing window.
    settling = Settling{window, focusedWindow, now + settlingInterval};
    focusedWindow = window;
}

bool FocusTracker::ignoresReports(double now) const {
    return settling.has_value() && now < settling->deadline;
}

std::optional<FocusTracker::Settling> FocusTracker::finishSettling(double now) {
    if (!settling || now < settling->deadline) return std::nullopt;
    auto finished = settling;
    settling.reset();
    return finished;
}

}  // namespace ovra
