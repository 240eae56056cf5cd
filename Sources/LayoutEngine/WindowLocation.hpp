#pragma once

namespace ovra {

// Where a window sits inside a strip.
struct WindowLocation {
    int columnIndex = 0;
    int windowIndex = 0;

    friend bool operator==(const WindowLocation&, const WindowLocation&) = default;
};

}  // namespace ovra
