#pragma once

#include <cstdint>
#include <memory>

#include "Foundation/Geometry.hpp"
#include "Platform/WindowList.hpp"

namespace ovra::platform {

struct OwnWindowConfiguration {
    // Screen coordinates: origin at the bottom-left of the primary display, y upwards.
    Rect frame;
    std::int64_t level = WindowLayer::normal;
    // A window that does not join all Spaces stays on the Space where it was created: the
    // active Space of the display holding its frame's centre (else of the primary display).
    bool joinsAllSpaces = false;
    bool ignoresMouseEvents = false;
};

// A window of this process in the window server's list. Main thread only.
class OwnWindow {
public:
    // Destroying the window closes it.
    virtual ~OwnWindow() = default;
    // Unique while the window server runs, never 0.
    virtual std::uint32_t windowNumber() const = 0;
    // Whether it is ordered in on a Space shown now (any Space, for a window that joins all
    // Spaces); never after close().
    virtual bool isOnActiveSpace() const = 0;
    virtual bool isVisible() const = 0;
    // Shows it in front of the other windows of its level, even while this application is not
    // active.
    virtual void orderFrontRegardless() = 0;
    // Takes it out of the window server's list for good.
    virtual void close() = 0;
};

// Makes windows of this process. Main thread only.
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    // Created at once and ordered out (not visible until ordered front).
    virtual std::unique_ptr<OwnWindow> makeWindow(const OwnWindowConfiguration& configuration) = 0;
};

}  // namespace ovra::platform
