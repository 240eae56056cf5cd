#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/ColumnArrangement.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// A requested arrangement: the columns of some strips, the windows to float and the window to
// focus. The engine checks all of it before applying any of it.
struct LayoutRequest {
    struct StripRequest {
        std::optional<std::string> displayUUID;  // none: the only managed display
        std::optional<std::uint64_t> space;      // none: the display's active Space
        // 0-based; none: the shown workspace (on another Space: 0). Wide, so that no number a
        // client sends is cut before it is checked.
        std::optional<std::int64_t> workspace;
        std::vector<ColumnArrangement> columns;

        friend bool operator==(const StripRequest&, const StripRequest&) = default;
    };

    std::vector<StripRequest> strips;
    // None leaves the floating windows as they are.
    std::optional<std::vector<WindowIdentifier>> floating;
    std::optional<WindowIdentifier> windowToFocus;

    friend bool operator==(const LayoutRequest&, const LayoutRequest&) = default;
};

}  // namespace ovra
