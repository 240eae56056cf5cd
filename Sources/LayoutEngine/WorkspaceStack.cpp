/*
 * Finds the neighbours of a workspace and closes gaps in the numbering. The lower end of the list
 * is derived from the occupied set on each call, so it moves as that set changes. Compacting
 * rewrites the set and the shown index together, which keeps both in one numbering.
 */
#include "LayoutEngine/WorkspaceStack.hpp"

#include <algorithm>
#include <limits>

namespace ovra {
namespace {

constexpr int highestIndex = std::numeric_limits<int>::max();

}  // namespace

WorkspaceStack::WorkspaceStack(int shownWorkspace, std::set<int> occupiedWorkspaces)
    : shownWorkspace(std::max(shownWorkspace, 0)),
      occupiedWorkspaces(std::move(occupiedWorkspaces)) {}

int WorkspaceStack::lastWorkspace() const {
    if (occupiedWorkspaces.empty()) return 0;
    const int highest = *occupiedWorkspaces.rbegin();
    // Indices arrive from archives and requests; the one past the end saturates.
    return highest == highestIndex ? highestIndex : highest + 1;
}

std::optional<int> WorkspaceStack::workspace(VerticalDirection direction, int index) const {
    if (direction == VerticalDirection::up) {
        if (index <= 0) return std::nullopt;
        return index - 1;
    }
    // The highest int is refused before index + 1 can overflow; -1 passes, so that 0 can be its
    // neighbour below.
    if (index < -1 || index == highestIndex) return std::nullopt;
    const int below = index + 1;
    // With {0, 2} occupied the last is 3: below 2 comes 3, below 3 nothing.
    if (below > std::max(index, lastWorkspace())) return std::nullopt;
    return below;
}

void WorkspaceStack::show(int index) { shownWorkspace = std::max(index, 0); }

std::map<int, int> WorkspaceStack::compact() {
    std::set<int> all = occupiedWorkspaces;
    // The shown workspace may be empty but needs a number too: {2, 5} with 3 shown gives 2 → 0, 3
    // → 1, 5 → 2.
    all.insert(shownWorkspace);
    std::map<int, int> renumbering;
    int next = 0;
    for (const int old : all) renumbering[old] = next++;

    std::set<int> occupied;
    for (const int old : occupiedWorkspaces) occupied.insert(renumbering.at(old));
    occupiedWorkspaces = std::move(occupied);
    shownWorkspace = renumbering.at(shownWorkspace);
    return renumbering;
}

}  // namespace ovra
