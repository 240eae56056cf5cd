/*
 * Builds a Space's workspace stack from the stored strips: those holding windows count as
 * occupied, and workspace 0 is shown if none is recorded.
 */
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

WorkspaceStack WindowManagerEngine::workspaceStack(const SpaceKey& space) const {
    const auto shown = session->shownWorkspaces.find(space);
    std::set<int> occupied;
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (key.spaceKey() == space && !strip.isEmpty()) occupied.insert(key.workspace);
    }
    return WorkspaceStack(shown == session->shownWorkspaces.end() ? 0 : shown->second, std::move(occupied));
}

}  // namespace ovra
