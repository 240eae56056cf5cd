#pragma once

namespace ovra {

// Where a new column goes in a strip.
struct InsertionPosition {
    enum class Kind { index, afterFocusedColumn, end };

    Kind kind = Kind::end;
    int indexValue = 0;  // only meaningful for `index`

    // Before the column now at `i` (clamped into the columns and one past them).
    static constexpr InsertionPosition index(int i) { return {Kind::index, i}; }
    static constexpr InsertionPosition afterFocusedColumn() { return {Kind::afterFocusedColumn, 0}; }
    static constexpr InsertionPosition end() { return {Kind::end, 0}; }

    friend constexpr bool operator==(const InsertionPosition& a, const InsertionPosition& b) {
        return a.kind == b.kind && (a.kind != Kind::index || a.indexValue == b.indexValue);
    }
};

}  // namespace ovra
