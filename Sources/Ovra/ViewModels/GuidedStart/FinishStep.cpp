/*
 * Supplies the last page's four suggestions from a static list that is built on the first call and
 * returned by reference, so callers share one copy; each entry names a command, not the keys bound
 * to it.
 */
#include "Ovra/ViewModels/GuidedStart/FinishStep.hpp"

namespace ovra {

const std::array<FinishStep::Feature, 4>& FinishStep::features() {
    static const std::array<Feature, 4> list = {
        Feature{"square.grid.2x2", "Overview", "See every window of the display at once.", Command::toggleOverview},
        Feature{"rectangle.stack", "Workspaces", "Keep a separate strip above or below this one.",
                Command::focusWorkspaceDown},
        Feature{"macwindow.badge.plus", "Floating windows", "Take a window off the strip, or put it back.",
                Command::toggleFloating},
        Feature{"pause.circle", "Pause Ovra", "Stop arranging windows, and start again.", Command::toggleManagement},
    };
    return list;
}

}  // namespace ovra
