/*
 * Reads the system's window list in two forms: full descriptions of normal-layer windows, fetched
 * anew on each call, and the set of on-screen numbers, which may come from a short-lived cache.
 */
#include "Ovra/WindowSystem/WindowServer.hpp"

#include <utility>

namespace ovra {

namespace {

// Narrows an optional 64-bit value, giving none instead of wrapping: -1 has no std::uint32_t form.
template <typename Target>
std::optional<Target> fitting(const std::optional<std::int64_t>& value) {
    if (!value || !std::in_range<Target>(*value)) return std::nullopt;
    return static_cast<Target>(*value);
}

}  // namespace

WindowServer::WindowServer(const platform::WindowList& windowList, const platform::Clock& clock)
    : windowList_(windowList), clock_(clock) {}

std::vector<WindowServerWindow> WindowServer::windows() const {
    std::vector<WindowServerWindow> result;
    const auto entries = windowList_.copyWindowInfo(platform::WindowListOption::all);
    // A failed read gives the same empty list as no windows.
    if (!entries) return result;
    for (const auto& entry : *entries) {
        if (entry.layer != platform::WindowLayer::normal) continue;
        const auto number = fitting<std::uint32_t>(entry.number);
        const auto owner = fitting<std::int32_t>(entry.ownerProcessIdentifier);
        // Bounds that are not finite are unreadable, not a place on screen.
        if (!number || !owner || !entry.bounds || !entry.bounds->isFinite()) continue;
        // A window whose on-screen state is not reported counts as off screen.
        result.push_back({*number, *owner, *entry.bounds, entry.isOnScreen.value_or(false), entry.name});
    }
    return result;
}

// The returned reference points into the cache, so a later call that reads again changes what it
// shows; copy the set to keep it.
const std::set<std::uint32_t>& WindowServer::onScreenWindowNumbers(Reading reading) {
    // Measured on the monotonic clock: a wall-clock step back must not keep a stale set alive.
    const double now = clock_.monotonicTime();
    if (reading == Reading::cachedIfRecent && cache_ && now - cache_->readAt < cacheLifetime) return cache_->numbers;

    std::set<std::uint32_t> numbers;
    const auto entries = windowList_.copyWindowInfo(platform::WindowListOption::onScreenOnly |
                                                    platform::WindowListOption::excludeDesktopElements);
    if (entries) {
        for (const auto& entry : *entries) {
            if (auto number = fitting<std::uint32_t>(entry.number)) numbers.insert(*number);
        }
    }
    // A failed read is stored as an empty set too. The time is the one taken before the read, so
    // the set's age includes the reading itself.
    cache_ = CachedNumbers{std::move(numbers), now};
    return cache_->numbers;
}

}  // namespace ovra
