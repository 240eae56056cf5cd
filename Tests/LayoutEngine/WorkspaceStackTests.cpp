/*
 * Checks the index arithmetic of a stack of workspaces, built from the shown index and the set of
 * occupied ones. The tests cover the last reachable workspace, the steps up and down from a given
 * index, the limits of int, and compaction, which renumbers the stack in place and returns the
 * old-to-new map. Each test builds its own stacks, so nothing is shared but the constant for the
 * largest index.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>

#include "LayoutEngine/WorkspaceStack.hpp"

namespace ovra {
namespace {

using enum VerticalDirection;
constexpr int maxIndex = std::numeric_limits<int>::max();

TEST(WorkspaceStackTests, LastWorkspaceAndNeighbours) {
    // The last workspace is the empty one after the highest occupied index, here 1 + 1 = 2.
    const WorkspaceStack stack(0, {0, 1});
    EXPECT_EQ(stack.lastWorkspace(), 2);
    EXPECT_EQ(stack.workspace(down, 2), std::nullopt);
    EXPECT_EQ(stack.workspace(down, 1), 2);
    EXPECT_EQ(stack.workspace(up, 0), std::nullopt);
    EXPECT_EQ(stack.workspace(up, 2), 1);

    const WorkspaceStack empty;
    EXPECT_EQ(empty.lastWorkspace(), 0);
    EXPECT_EQ(empty.workspace(down, 0), std::nullopt);

    // Past the last workspace (where an emptied workspace may still be shown) there is no way
    // further down, only back up.
    const WorkspaceStack farOut(4, {1});
    EXPECT_EQ(farOut.workspace(down, 1), 2);
    EXPECT_EQ(farOut.workspace(down, 2), std::nullopt);
    EXPECT_EQ(farOut.workspace(down, 4), std::nullopt);
    EXPECT_EQ(farOut.workspace(up, 4), 3);
}

TEST(WorkspaceStackTests, IndicesAtTheLimitsDoNotOverflow) {
    // One past the highest occupied index would overflow here, so the last workspace stays at
    // maxIndex.
    const WorkspaceStack stack(0, {maxIndex});
    EXPECT_EQ(stack.lastWorkspace(), maxIndex);
    EXPECT_EQ(stack.workspace(down, maxIndex), std::nullopt);
    EXPECT_EQ(stack.workspace(down, maxIndex - 1), maxIndex);
    EXPECT_EQ(stack.workspace(up, std::numeric_limits<int>::min()), std::nullopt);
    // A step whose target is still negative leads nowhere, whereas -1 + 1 = 0 is a valid
    // workspace.
    EXPECT_EQ(stack.workspace(down, std::numeric_limits<int>::min()), std::nullopt);
    EXPECT_EQ(stack.workspace(down, -1), 0);
}

TEST(WorkspaceStackTests, ShowNeverGoesBelowZero) {
    WorkspaceStack stack;
    stack.show(3);
    EXPECT_EQ(stack.shownWorkspace, 3);
    stack.show(-2);
    EXPECT_EQ(stack.shownWorkspace, 0);
    EXPECT_EQ(WorkspaceStack(-5, {}).shownWorkspace, 0);
}

TEST(WorkspaceStackTests, Compaction) {
    // The shown workspace 5 is empty but keeps a place between 2 and 7. It becomes 1, and the
    // occupied set becomes {0, 2} without it.
    WorkspaceStack stack(5, {2, 7});
    EXPECT_EQ(stack.compact(), (std::map<int, int>{{2, 0}, {5, 1}, {7, 2}}));
    EXPECT_EQ(stack, WorkspaceStack(1, {0, 2}));

    // The shown workspace counts once when it is occupied.
    WorkspaceStack shownOccupied(3, {3, 9});
    EXPECT_EQ(shownOccupied.compact(), (std::map<int, int>{{3, 0}, {9, 1}}));
    EXPECT_EQ(shownOccupied, WorkspaceStack(0, {0, 1}));
}

}  // namespace
}  // namespace ovra
