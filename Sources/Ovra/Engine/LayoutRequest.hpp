#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutEngine/ColumnArrangement.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// A requested arrangement: the columns of some strips, the floating windows and the window to
// focus. The engine checks it completely before applying any of it.
struct LayoutRequest {
    struct StripRequest {
        std::optional<std::string> displayUUID;  // none: the only display
        std::optional<std::uint64_t> space;      // none: the active Space
        std::optional<std::int64_t> workspace;   // 0-based; none: the shown workspace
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
