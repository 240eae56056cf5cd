#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/WindowSystem/WindowServerWindow.hpp"

namespace ovra {

// Finds the window-server number of an accessibility window by its frame, owner and title:
// the accessibility interface offers no public way to ask for it directly.
class WindowNumberResolver {
public:
    // How far (in points) each of minimum x, minimum y, width and height may differ: the
    // window server and the accessibility interface round frames differently.
    static constexpr double frameTolerance = 1.0;

    // `among` is a list from WindowServer::windows() (front to back); `excluding` holds the
    // numbers already given to other windows.
    static std::optional<std::uint32_t> windowNumber(const Rect& frame,
                                                     const std::optional<std::string>& title,
                                                     std::int32_t processIdentifier,
                                                     const std::vector<WindowServerWindow>& among,
                                                     const std::set<std::uint32_t>& excluding);
};

}  // namespace ovra
