#pragma once

#include <map>
#include <optional>
#include <set>

#include "LayoutEngine/VerticalDirection.hpp"

namespace ovra {

// The vertical list of workspaces of one Space, each with a strip of its own. One empty
// workspace is always reachable below the last occupied one.
struct WorkspaceStack {
    // Never below 0.
    int shownWorkspace = 0;
    // The workspaces that hold windows.
    std::set<int> occupiedWorkspaces;

    WorkspaceStack() = default;
    WorkspaceStack(int shownWorkspace, std::set<int> occupiedWorkspaces);

    // One past the highest occupied workspace, 0 when none is occupied.
    int lastWorkspace() const;
    // The neighbour above or below, within 0 … max(index, lastWorkspace()).
    std::optional<int> workspace(VerticalDirection direction, int index) const;
    void show(int index);
    // Renumbers the occupied and the shown workspaces to 0 … n − 1, keeping their order, and
    // answers old → new so that the caller can re-key its strips.
    std::map<int, int> compact();

    friend bool operator==(const WorkspaceStack&, const WorkspaceStack&) = default;
};

}  // namespace ovra
