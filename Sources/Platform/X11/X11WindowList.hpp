#pragma once

#include <memory>

#include "Platform/WindowList.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"

namespace ovra::x11 {

// The window server's list on X11: the managed clients in _NET_CLIENT_LIST_STACKING order,
// front to back, numbered by their client window id. A window is on screen when it is mapped
// and on the current desktop (or on all of them). Docks, windows kept above and desktop
// windows get the layers of the dock, of floating windows and of the desktop. Answers from
// the client registry: callable from any thread, never waits.
class X11WindowList final : public platform::WindowList {
public:
    explicit X11WindowList(std::shared_ptr<X11ClientRegistry> registry);
    std::optional<std::vector<platform::WindowListEntry>> copyWindowInfo(std::uint32_t options) const override;

    static std::int64_t layer(const X11Client& client);
    static bool isOnScreen(const X11Client& client, std::uint32_t currentDesktop);

private:
    std::shared_ptr<X11ClientRegistry> registry_;
};

}  // namespace ovra::x11
