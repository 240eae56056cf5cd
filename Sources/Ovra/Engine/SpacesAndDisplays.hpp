#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/SpaceOrder.hpp"
#include "Ovra/Engine/DisconnectedDisplay.hpp"
#include "Ovra/WindowSystem/Display.hpp"

namespace ovra {

class WindowManagerEngine;

// The displays the engine knows and the Spaces on them: the connected displays, the Space each
// shows, the order of its Spaces, and the strips of displays that went away, kept until they
// return. Main thread only.
class SpacesAndDisplays {
public:
    explicit SpacesAndDisplays(WindowManagerEngine& engine);

    // Connected, as last read; kept across stops.
    const std::vector<Display>& displays() const { return displays_; }
    // Reads the connected displays, without adopting what changed.
    void readConnectedDisplays();
    // Adopts a changed arrangement of displays: strips of displays that went away are parked
    // and their windows spread over the others; returning displays get theirs back.
    void displaysDidChange();
    void returnWindowsToReconnectedDisplays();

    // Reads the Space shown on each display; the strips of removed Spaces go.
    void refreshActiveSpaces();
    void adoptActiveSpace();
    std::optional<std::uint64_t> activeSpace(const std::string& displayUUID) const;
    const std::map<std::string, std::uint64_t>& activeSpaces() const { return activeSpaces_; }
    // Null for a display without a recorded order.
    const SpaceOrder* spaceOrder(const std::string& displayUUID) const;
    const std::map<std::string, SpaceOrder>& spaceOrders() const { return spaceOrders_; }
    const std::map<std::string, DisconnectedDisplay>& disconnectedDisplays() const { return disconnectedDisplays_; }

    // What the Space beacons would report; for a scene that sets the Spaces up directly.
    void setActiveSpace(const std::string& displayUUID, std::uint64_t space);
    void setSpaceOrder(const std::string& displayUUID, SpaceOrder order);
    void parkDisconnectedDisplay(const std::string& displayUUID, DisconnectedDisplay parked);

    // Widths applications accepted are judged again on the next measurement.
    void forgetAcceptedWidths();

    // Every disconnected display is one that is not connected.
    std::vector<std::string> violatedInvariants() const;
    // Forgets the Spaces and the parked strips; the displays stay known.
    void end();

private:
    void redistributeWindowsFromUnavailableDisplays();

    WindowManagerEngine& engine_;
    std::vector<Display> displays_;
    std::map<std::string, std::uint64_t> activeSpaces_;
    std::map<std::string, SpaceOrder> spaceOrders_;
    std::map<std::string, DisconnectedDisplay> disconnectedDisplays_;
};

}  // namespace ovra
