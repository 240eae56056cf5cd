#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"
#include "Platform/PixelImage.hpp"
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

// A mouse event that reached one of our windows; the location is in the window's own
// coordinates (origin at its top-left corner, y downwards).
struct OwnWindowMouseEvent {
    enum class Kind { down, dragged, up, moved, entered, exited };
    Kind kind = Kind::down;
    Point location;
};

// A key press that reached our key window.
struct OwnWindowKeyEvent {
    enum class SpecialKey { leftArrow, rightArrow, upArrow, downArrow, carriageReturn, enter };
    std::optional<SpecialKey> specialKey;
    // What the key types without the modifiers (Shift still counts: "H", not "h").
    std::string charactersIgnoringModifiers;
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

    // Screen coordinates, as in the configuration.
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // Hides it; it keeps its frame and content.
    virtual void orderOut() = 0;
    // Shows it just in front of that window (its level still counts: a window of a lower level
    // stays behind); in front of its level when that window is not in the list.
    virtual void orderAbove(std::uint32_t windowNumber) = 0;
    // 0 (invisible) to 1 (opaque).
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    // What it shows, drawn at its frame's size; none shows nothing (a clear window).
    virtual void setContent(std::shared_ptr<const PixelImage> content) = 0;
    // A window that ignores the mouse lets clicks through to what lies below it.
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Receives the mouse events the window server routes to this window.
    virtual void setMouseHandler(std::function<void(const OwnWindowMouseEvent&)> handler) = 0;
    // Makes it the key window of this process: it receives the keys while it is shown, even
    // while another application is active. Ordering it out or closing it ends that.
    virtual void makeKey() = 0;
    virtual bool isKey() const = 0;
    virtual void setKeyHandler(std::function<void(const OwnWindowKeyEvent&)> handler) = 0;
};

// Makes windows of this process. Main thread only.
class OwnWindows {
public:
    virtual ~OwnWindows() = default;
    // Created at once and ordered out (not visible until ordered front).
    virtual std::unique_ptr<OwnWindow> makeWindow(const OwnWindowConfiguration& configuration) = 0;
    // Whether translucent content is shown blended with what lies below it. Where it is not
    // (an X server without a compositing manager) translucent parts cannot be shown as such.
    virtual bool showsTranslucency() { return true; }
    // Called on the main run loop when that may have changed.
    virtual void setOnTranslucencyChange(std::function<void()> handler) { (void)handler; }
};

}  // namespace ovra::platform
