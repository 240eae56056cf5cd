/*
 * Answers window-list queries from the shared desktop state, counting each query under the same
 * lock that covers the read.
 */
#include "Platform/Simulated/SimulatedWindowList.hpp"

namespace ovra::sim {

SimulatedWindowList::SimulatedWindowList(std::shared_ptr<DesktopState> state) : state_(std::move(state)) {}

std::optional<std::vector<platform::WindowListEntry>> SimulatedWindowList::copyWindowInfo(std::uint32_t options) const {
    std::lock_guard lock(state_->mutex);
    ++state_->windowListQueries;
    return state_->windowListEntries(options);
}

}  // namespace ovra::sim
