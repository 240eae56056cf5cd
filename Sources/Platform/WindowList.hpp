#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra::platform {

// Option bits of a window-list query.
namespace WindowListOption {
// Every window of every layer, on screen or not.
inline constexpr std::uint32_t all = 0;
inline constexpr std::uint32_t onScreenOnly = 1;
// Leaves out the desktop picture and the desktop icons.
inline constexpr std::uint32_t excludeDesktopElements = 16;
}  // namespace WindowListOption

// Window layers (window levels): ordinary windows are in layer 0; higher layers stand in front.
namespace WindowLayer {
inline constexpr std::int64_t desktop = std::numeric_limits<std::int32_t>::min() + 20;
inline constexpr std::int64_t normal = 0;
inline constexpr std::int64_t floating = 3;
inline constexpr std::int64_t dock = 20;
inline constexpr std::int64_t mainMenu = 24;
inline constexpr std::int64_t status = 25;
inline constexpr std::int64_t popUpMenu = 101;
}  // namespace WindowLayer

// One entry of the window server's list, as loosely typed as the window server hands it over:
// a field may be missing, and numbers are not guaranteed to fit the type the caller wants.
struct WindowListEntry {
    std::optional<std::int64_t> number;
    std::optional<std::int64_t> ownerProcessIdentifier;
    std::optional<std::int64_t> layer;
    // Global coordinates, origin at the top-left of the main display, y downwards.
    std::optional<Rect> bounds;
    std::optional<bool> isOnScreen;
    std::optional<std::string> name;
    std::optional<std::string> ownerName;

    friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

// The window server's list of windows. Callable from any thread.
class WindowList {
public:
    virtual ~WindowList() = default;
    // The windows the option bits select, front to back (higher layers first). None when the
    // window server answers nothing.
    virtual std::optional<std::vector<WindowListEntry>> copyWindowInfo(std::uint32_t options) const = 0;
};

}  // namespace ovra::platform
