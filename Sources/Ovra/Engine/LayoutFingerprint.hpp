#pragma once

#include <map>
#include <set>
#include <vector>

#include "LayoutEngine/Column.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/StripKey.hpp"

namespace ovra {

// What a client arranges, and so what the layout revision follows: the columns of every
// non-empty strip (without the widths windows accepted) and the windows that float outside the
// strips. Scrolling, focus within a strip and frames are not part of it.
struct LayoutFingerprint {
    std::map<StripKey, std::vector<Column>> columns;
    std::set<WindowIdentifier> floating;

    friend bool operator==(const LayoutFingerprint&, const LayoutFingerprint&) = default;
};

}  // namespace ovra
