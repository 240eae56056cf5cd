#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/WindowSystem/Display.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/OwnWindows.hpp"

namespace ovra {

// Tells which Space each display shows, with public window facilities only: one tiny
// invisible window of our own per Space seen, numbered by us. A window that does not join all
// Spaces stays on the Space where it was made, so the beacon of a display that is on the
// active Space names that display's current Space. Main thread only.
class SpaceBeacons {
public:
    struct ActiveSpace {
        std::uint64_t space = 0;
        // Spaces found to be the same as `space` (their beacons were closed): forget them.
        std::vector<std::uint64_t> removed;

        friend bool operator==(const ActiveSpace&, const ActiveSpace&) = default;
    };

    // Numbers start at `nextSpace` and are never given twice while this object lives.
    SpaceBeacons(platform::OwnWindows& ownWindows, const platform::DisplayList& displays,
                 std::uint64_t nextSpace = 1);
    ~SpaceBeacons();
    SpaceBeacons(const SpaceBeacons&) = delete;
    SpaceBeacons& operator=(const SpaceBeacons&) = delete;

    // The number of the display's active Space; a Space not seen before gets a new beacon.
    ActiveSpace activeSpace(const Display& display);

    // Closes every beacon; numbering goes on where it was.
    void removeAll();

    std::size_t count() const { return beacons_.size(); }
    std::uint64_t nextSpace() const { return nextSpace_; }

private:
    struct Beacon {
        std::uint64_t space = 0;
        std::string displayUUID;
        std::unique_ptr<platform::OwnWindow> window;
    };

    std::uint64_t addBeacon(const Display& display);

    platform::OwnWindows& ownWindows_;
    const platform::DisplayList& displays_;
    std::vector<Beacon> beacons_;
    std::uint64_t nextSpace_;
};

}  // namespace ovra
