#pragma once

namespace ovra {

// Where one column lies along the strip (strip coordinates start at the first column's left
// edge).
struct ColumnExtent {
    double origin = 0;
    double width = 0;

    double end() const { return origin + width; }
    double center() const { return origin + width * 0.5; }

    friend bool operator==(const ColumnExtent&, const ColumnExtent&) = default;
};

}  // namespace ovra
