#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/Published.hpp"

namespace ovra::platform {

// One entry of the screen list, in screen coordinates: origin at the bottom-left of the
// primary display (the first entry), y growing upwards.
struct ScreenDescription {
    // The device description's "NSScreenNumber"; none when the description lacks it.
    std::optional<std::uint32_t> displayNumber;
    std::string localizedName;
    Rect frame;
    // Without the menu bar and the Dock.
    Rect visibleFrame;

    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

// The connected screens. Main thread only.
class DisplayList {
public:
    virtual ~DisplayList() = default;
    // The primary display first.
    virtual std::vector<ScreenDescription> screens() const = 0;
    // The display's UUID in its standard text form (upper-case 8-4-4-4-12 hexadecimal); none
    // for a display number that is not connected.
    virtual std::optional<std::string> displayUUID(std::uint32_t displayNumber) const = 0;
    // The system setting "displays have separate Spaces": a window that lies mostly on one
    // display then shows only there.
    virtual bool screensHaveSeparateSpaces() const = 0;
    // Called on the main run loop after every change of the screens (connection, removal,
    // frame or visible frame).
    virtual Subscription observeScreenParameters(std::function<void()> handler) = 0;
};

}  // namespace ovra::platform
