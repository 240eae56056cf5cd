#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "Ovra/WindowSystem/WindowServerWindow.hpp"
#include "Platform/Clock.hpp"
#include "Platform/WindowList.hpp"

namespace ovra {

// The window server's list of windows, read in two forms: the ordinary windows with owner,
// bounds and title, and the numbers of everything on screen now (briefly cached, since one
// layout pass asks many times). Main thread only.
class WindowServer {
public:
    // How long (seconds, monotonic) an on-screen set may be served from the cache.
    static constexpr double cacheLifetime = 0.05;

    WindowServer(const platform::WindowList& windowList, const platform::Clock& clock);

    // Every layer-0 window with a number, an owner and finite bounds, front to back.
    std::vector<WindowServerWindow> windows() const;

    enum class Reading { fresh, cachedIfRecent };
    // The numbers of all windows on screen, of every layer except the desktop. A fresh read
    // refreshes the cache too. Borrowed, not copied, since every membership decision asks: the
    // set is valid, and may change, until the next call.
    const std::set<std::uint32_t>& onScreenWindowNumbers(Reading reading);

private:
    struct CachedNumbers {
        std::set<std::uint32_t> numbers;
        double readAt = 0;
    };

    const platform::WindowList& windowList_;
    const platform::Clock& clock_;
    std::optional<CachedNumbers> cache_;
};

}  // namespace ovra
