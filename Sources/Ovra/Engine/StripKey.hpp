#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace ovra {

// The key of one strip: a display, one of its Spaces and a workspace of that Space.
struct StripKey {
    std::string displayUUID;
    std::uint64_t space = 0;
    int workspace = 0;

    friend bool operator==(const StripKey&, const StripKey&) = default;
    friend auto operator<=>(const StripKey&, const StripKey&) = default;
};

}  // namespace ovra
