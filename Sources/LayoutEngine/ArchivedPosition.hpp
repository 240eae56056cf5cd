#pragma once

#include <cstdint>
#include <vector>

namespace ovra {

// The remembered place of a window: a key naming its column (columns are ordered by comparing
// keys lexicographically) and its index within the column (only the order matters).
struct ArchivedPosition {
    std::vector<std::int64_t> columnKey;
    std::int64_t windowIndex = 0;

    friend bool operator==(const ArchivedPosition&, const ArchivedPosition&) = default;
};

}  // namespace ovra
