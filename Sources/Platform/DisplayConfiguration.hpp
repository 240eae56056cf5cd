#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"

namespace ovra::platform {

// How long a completed display configuration lasts, numbered as the window server numbers it.
enum class DisplayConfigurationOption : std::uint32_t { forThisApplicationOnly = 0, forSession = 1, permanently = 2 };

// The window server's own view of the displays: their real arrangement, which a configuration
// can change. Display bounds are in global coordinates, origin at the top-left of the main
// display, y downwards. Main thread only.
class DisplayConfiguration {
public:
    // One configuration being put together: the origins set on it take effect together when
    // it is completed. Dropping it uncompleted cancels it.
    class Change {
    public:
        virtual ~Change() = default;
        virtual void setOrigin(std::uint32_t display, std::int32_t x, std::int32_t y) = 0;
        // The window server's error code; 0 when the configuration took effect.
        virtual std::int32_t complete(DisplayConfigurationOption option) = 0;
    };

    virtual ~DisplayConfiguration() = default;
    // The identifiers of the active displays, at most `capacity`; none when they cannot be read.
    virtual std::optional<std::vector<std::uint32_t>> activeDisplays(std::uint32_t capacity) const = 0;
    // Whether the display shows another display's picture.
    virtual bool mirrorsAnotherDisplay(std::uint32_t display) const = 0;
    // Upper-case 8-4-4-4-12 hexadecimal; none for a display that is not connected.
    virtual std::optional<std::string> displayUUID(std::uint32_t display) const = 0;
    // An empty rectangle for a display that is not connected.
    virtual Rect bounds(std::uint32_t display) const = 0;
    // None when no configuration can be begun now.
    virtual std::unique_ptr<Change> beginConfiguration() = 0;
    // Every display goes back to its origin in the user's permanent arrangement.
    virtual void restorePermanentConfiguration() = 0;
};

}  // namespace ovra::platform
