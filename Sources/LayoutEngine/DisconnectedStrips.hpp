#pragma once

#include <map>
#include <optional>

#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripRegistry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// The strips of a display that went away, kept to be given back when it returns, and where each
// of their windows was sent meanwhile.
template <typename Key>
class DisconnectedStrips {
public:
    DisconnectedStrips() = default;

    // Strips without columns are not kept.
    explicit DisconnectedStrips(const std::map<Key, Strip>& strips) {
        for (const auto& [key, strip] : strips) {
            if (!strip.isEmpty()) strips_.insert_or_assign(key, strip);
        }
    }

    const std::map<Key, Strip>& strips() const { return strips_; }

    // Remembers which strip holds the window now; a window in no strip has no destination.
    void recordDestination(WindowIdentifier window, const StripRegistry<Key>& registry) {
        if (const auto key = registry.key(window)) {
            destinations_.insert_or_assign(window, *key);
        } else {
            destinations_.erase(window);
        }
    }

    // The kept strips without the windows that closed or were moved on since they were sent
    // away; strips left without columns are dropped.
    std::map<Key, Strip> returningStrips(const StripRegistry<Key>& registry) const {
        std::map<Key, Strip> result;
        for (const auto& [key, kept] : strips_) {
            Strip strip = kept;
            for (const auto window : kept.windows()) {
                const auto current = registry.key(window);
                const auto destination = destinations_.find(window);
                const bool movedOn = destination != destinations_.end() &&
                                     current.has_value() && !(*current == destination->second);
                if (!current || movedOn) strip.remove(window);
            }
            if (!strip.isEmpty()) result.insert_or_assign(key, std::move(strip));
        }
        return result;
    }

    friend bool operator==(const DisconnectedStrips&, const DisconnectedStrips&) = default;

private:
    std::map<Key, Strip> strips_;
    std::map<WindowIdentifier, Key> destinations_;
};

}  // namespace ovra
