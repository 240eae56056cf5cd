#include "Ovra/WindowSystem/SpaceBeacons.hpp"

#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

SpaceBeacons::SpaceBeacons(platform::OwnWindows& ownWindows, const platform::DisplayList& displays,
                           std::uint64_t nextSpace)
    : ownWindows_(ownWindows), displays_(displays), nextSpace_(nextSpace) {}

SpaceBeacons::~SpaceBeacons() { removeAll(); }

SpaceBeacons::ActiveSpace SpaceBeacons::activeSpace(const Display& display) {
    std::vector<std::size_t> onActiveSpace;
    for (std::size_t index = 0; index < beacons_.size(); ++index) {
        const auto& beacon = beacons_[index];
        if (beacon.displayUUID == display.uuid && beacon.window->isOnActiveSpace()) onActiveSpace.push_back(index);
    }
    if (onActiveSpace.empty()) return {addBeacon(display), {}};

    ActiveSpace result{beacons_[onActiveSpace.front()].space, {}};
    // Later beacons on the same Space are duplicates (the system moves the windows of a Space
    // that goes away onto another one): keep the first.
    for (std::size_t position = 1; position < onActiveSpace.size(); ++position) {
        auto& duplicate = beacons_[onActiveSpace[position]];
        duplicate.window->close();
        duplicate.window.reset();
        result.removed.push_back(duplicate.space);
    }
    std::erase_if(beacons_, [](const Beacon& beacon) { return !beacon.window; });
    return result;
}

std::uint64_t SpaceBeacons::addBeacon(const Display& display) {
    platform::OwnWindowConfiguration configuration;
    // One point at the display's top-left corner; it must not join all Spaces, or it would be
    // on every Space at once.
    configuration.frame =
        CoordinateSpace::accessibilityRect(Rect(display.frame.minX(), display.frame.minY(), 1, 1), displays_);
    configuration.joinsAllSpaces = false;
    configuration.ignoresMouseEvents = true;
    auto window = ownWindows_.makeWindow(configuration);
    window->orderFrontRegardless();

    const std::uint64_t space = nextSpace_++;
    beacons_.push_back({space, display.uuid, std::move(window)});
    return space;
}

void SpaceBeacons::removeAll() {
    for (auto& beacon : beacons_) beacon.window->close();
    beacons_.clear();
}

}  // namespace ovra
