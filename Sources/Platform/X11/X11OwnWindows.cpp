/*
 * Creates one context and shares it with each window it makes. The windows hold it too, so it
 * lives until the last of them is gone, even when this factory goes first.
 */
#include "Platform/X11/X11OwnWindows.hpp"

#include "Platform/X11/X11OwnWindow.hpp"

namespace ovra::x11 {

X11OwnWindows::X11OwnWindows(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay,
                             X11OwnWindowContext::Log log)
    : context_(std::make_shared<X11OwnWindowContext>(std::move(connection), std::move(primaryDisplay), std::move(log))) {}

std::unique_ptr<platform::OwnWindow> X11OwnWindows::makeWindow(const platform::OwnWindowConfiguration& configuration) {
    return std::make_unique<X11OwnWindow>(context_, configuration);
}

}  // namespace ovra::x11
