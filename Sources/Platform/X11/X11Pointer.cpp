/*
 * Reads and warps the pointer, converting between root coordinates and those relative to the
 * primary display. location() and pressedButtons() each ask the server anew through state(), so
 * two calls in a row may describe different moments; state() gives both from one.
 */
#include "Platform/X11/X11Pointer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ovra::x11 {

X11Pointer::X11Pointer(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay)
    : connection_(std::move(connection)), primaryDisplay_(std::move(primaryDisplay)) {}

Rect X11Pointer::primary() const { return primaryDisplay_ ? primaryDisplay_() : Rect(); }

std::optional<X11Pointer::State> X11Pointer::state() const {
    auto* reply = xcb_query_pointer_reply(connection_->raw(), xcb_query_pointer(connection_->raw(), connection_->root()),
                                          nullptr);
    if (!reply) return std::nullopt;
    const Rect display = primary();
    State state;
    state.location = {reply->root_x - display.minX(), reply->root_y - display.minY()};
    // Bit 0 the primary button, bit 1 the secondary (X's third), bit 2 the middle one.
    if (reply->mask & XCB_BUTTON_MASK_1) state.buttons |= 1;
    if (reply->mask & XCB_BUTTON_MASK_3) state.buttons |= 2;
    if (reply->mask & XCB_BUTTON_MASK_2) state.buttons |= 4;
    std::free(reply);
    return state;
}

// Only y is flipped: on a display 1080 high, y 100 becomes 980. The display's origin is already
// taken off in global coordinates.
Point X11Pointer::screenLocation(Point global) const { return {global.x, primary().height() - global.y}; }

Point X11Pointer::location() const {
    const auto current = state();
    return current ? screenLocation(current->location) : Point{};
}

std::uint32_t X11Pointer::pressedButtons() const {
    const auto current = state();
    return current ? current->buttons : 0;
}

void X11Pointer::warp(Point location) {
    // Rounding NaN or infinity to an integer has no defined value, so the clamp below could not
    // catch them.
    if (!std::isfinite(location.x) || !std::isfinite(location.y)) return;
    const Rect display = primary();
    auto coordinate = [](double value) {
        // The request carries 16-bit coordinates: 40000 becomes 32767 instead of wrapping to a
        // negative number.
        return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
    };
    // With no source window, the warp applies wherever the pointer is now.
    xcb_warp_pointer(connection_->raw(), XCB_NONE, connection_->root(), 0, 0, 0, 0,
                     coordinate(display.minX() + location.x), coordinate(display.minY() + location.y));
    connection_->flush();
}

}  // namespace ovra::x11
