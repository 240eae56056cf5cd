/*
 * Turns a drag into pointer, button and window-frame changes on the desktop. The constructor picks
 * the grabbed point and presses the button, each moveBy shifts the pointer and then the window,
 * and release lifts the button without touching the frame.
 */
#include "Platform/Simulated/UserWindowDrag.hpp"

#include "Platform/Simulated/Desktop.hpp"

namespace ovra::sim {
namespace {

constexpr double titleBarDepth = 10;
constexpr double edgeInset = 2;
constexpr std::uint32_t primaryButton = 1;

}  // namespace

UserWindowDrag::UserWindowDrag(Desktop& desktop, std::uint32_t windowNumber, Grip grip)
    : desktop_(desktop), windowNumber_(windowNumber), grip_(grip) {
    const auto window = desktop_.window(windowNumber_);
    const Rect frame = window ? window->frame : Rect();
    // For a window at (100, 100) of 400 by 300, the right edge is held at (498, 250) and the
    // corner at (498, 398).
    switch (grip_) {
        case Grip::titleBar: pointer_ = {frame.midX(), frame.minY() + titleBarDepth}; break;
        case Grip::rightEdge: pointer_ = {frame.maxX() - edgeInset, frame.midY()}; break;
        case Grip::bottomEdge: pointer_ = {frame.midX(), frame.maxY() - edgeInset}; break;
        case Grip::bottomRightCorner: pointer_ = {frame.maxX() - edgeInset, frame.maxY() - edgeInset}; break;
    }
    desktop_.movePointer(pointer_);
    desktop_.setPressedButtons(primaryButton);
}

void UserWindowDrag::moveBy(Point delta) {
    pointer_ = {pointer_.x + delta.x, pointer_.y + delta.y};
    desktop_.movePointer(pointer_);
    // The frame is read again at every step, so a move builds on whatever the desktop made of the
    // previous one.
    const auto window = desktop_.window(windowNumber_);
    if (!window) return;
    const Rect& frame = window->frame;
    const bool widens = grip_ == Grip::rightEdge || grip_ == Grip::bottomRightCorner;
    const bool lengthens = grip_ == Grip::bottomEdge || grip_ == Grip::bottomRightCorner;
    if (grip_ == Grip::titleBar) {
        desktop_.setWindowFrame(windowNumber_, frame.offsetBy(delta.x, delta.y));
        return;
    }
    // The top-left corner stays put. Moving by (50, 20) turns 400 by 300 into 450 by 300 at the
    // right edge and 450 by 320 at the corner.
    desktop_.setWindowFrame(windowNumber_, Rect(frame.minX(), frame.minY(), frame.width() + (widens ? delta.x : 0),
                                                frame.height() + (lengthens ? delta.y : 0)));
}

void UserWindowDrag::release() { desktop_.setPressedButtons(0); }

}  // namespace ovra::sim
