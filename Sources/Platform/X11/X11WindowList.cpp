/*
 * Builds the window list from the client registry alone. `copyWindowInfo` takes the root state
 * once, walks its windows front to back, looks each one up and turns those that pass the option
 * filters into entries in global coordinates. `layer` and `isOnScreen` decide from a client's
 * fields where it stands and whether it shows. A final stable sort puts layers before stacking
 * order.
 */
#include "Platform/X11/X11WindowList.hpp"

#include <algorithm>

namespace ovra::x11 {

X11WindowList::X11WindowList(std::shared_ptr<X11ClientRegistry> registry) : registry_(std::move(registry)) {}

// The window type is asked before `isAbove`, so a dock that is also kept above stays in the dock
// layer.
std::int64_t X11WindowList::layer(const X11Client& client) {
    if (client.type == X11WindowType::desktop) return platform::WindowLayer::desktop;
    if (client.type == X11WindowType::dock) return platform::WindowLayer::dock;
    if (client.isAbove) return platform::WindowLayer::floating;
    return platform::WindowLayer::normal;
}

bool X11WindowList::isOnScreen(const X11Client& client, std::uint32_t currentDesktop) {
    if (!client.isViewable || client.isHidden) return false;
    // A client that names no desktop counts as being on the current one. With desktop 2 current, a
    // client on desktop 1 is off screen unless it is on all desktops.
    return !client.desktop || client.isOnAllDesktops() || *client.desktop == currentDesktop;
}

std::optional<std::vector<platform::WindowListEntry>> X11WindowList::copyWindowInfo(std::uint32_t options) const {
    // None means that the registry has not loaded yet; an empty list means that it has and no
    // window passed the filters.
    if (!registry_->isLoaded()) return std::nullopt;
    const auto root = registry_->rootState();
    const Point origin = registry_->globalOrigin();
    // Front to back: the top of the stacking list first, then any client it lacks.
    std::vector<xcb_window_t> order(root.stacking.rbegin(), root.stacking.rend());
    // A client missing from the stacking list goes to the back, and the search keeps a window in
    // both lists from being entered twice.
    for (xcb_window_t window : root.clients) {
        if (std::find(order.begin(), order.end(), window) == order.end()) order.push_back(window);
    }
    std::vector<std::pair<std::int64_t, platform::WindowListEntry>> entries;
    for (xcb_window_t window : order) {
        const auto client = registry_->client(window);
        // The root state and the clients are fetched in separate calls, so a window named in the
        // first may have no client by now.
        if (!client) continue;
        const bool onScreen = isOnScreen(*client, root.currentDesktop);
        const std::int64_t clientLayer = layer(*client);
        if ((options & platform::WindowListOption::onScreenOnly) && !onScreen) continue;
        if ((options & platform::WindowListOption::excludeDesktopElements) &&
            clientLayer == platform::WindowLayer::desktop) {
            continue;
        }
        Rect bounds = client->frameRect();
        // From root to global coordinates: with an origin of (1920, 0), a frame at root x 2000 is
        // listed at x 80.
        bounds.origin = {bounds.origin.x - origin.x, bounds.origin.y - origin.y};
        platform::WindowListEntry entry;
        entry.number = client->window;
        entry.ownerProcessIdentifier = client->processIdentifier;
        entry.layer = clientLayer;
        entry.bounds = bounds;
        entry.isOnScreen = onScreen;
        entry.name = client->title;
        if (!client->className.empty()) entry.ownerName = client->className;
        entries.emplace_back(clientLayer, std::move(entry));
    }
    // Higher layers stand in front; within a layer the stacking order holds.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<platform::WindowListEntry> result;
    for (auto& [clientLayer, entry] : entries) result.push_back(std::move(entry));
    return result;
}

}  // namespace ovra::x11
