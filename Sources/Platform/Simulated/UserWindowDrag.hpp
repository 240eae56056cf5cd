#pragma once

#include <cstdint>

#include "Foundation/Geometry.hpp"

namespace ovra::sim {

class Desktop;

// The user dragging another application's window with the mouse: by its title bar (the window
// moves with the pointer) or by its right edge, bottom edge or bottom-right corner (that edge
// follows the pointer). Every step moves the pointer with the primary button down and changes
// the window's frame, so the application posts "AXWindowMoved" and "AXWindowResized" as a real
// one does while it is dragged. Main thread only; the desktop must outlive the drag.
class UserWindowDrag {
public:
    enum class Grip { titleBar, rightEdge, bottomEdge, bottomRightCorner };

    // Points the pointer at the grip (the title bar's middle, 10 points below the top edge; an
    // edge 2 points inside) and presses the primary button. A window that does not exist gives
    // a drag that only moves the pointer.
    UserWindowDrag(Desktop& desktop, std::uint32_t windowNumber, Grip grip);

    void moveBy(Point delta);
    // The primary button goes up where the pointer is.
    void release();

    Point pointer() const { return pointer_; }

private:
    Desktop& desktop_;
    std::uint32_t windowNumber_;
    Grip grip_;
    Point pointer_;
};

}  // namespace ovra::sim
