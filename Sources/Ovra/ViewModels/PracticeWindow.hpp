#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ovra {

// What the practice strip shows for one pretend window: its label and its symbol.
struct PracticeWindow {
    std::string name;
    std::string symbolName;

    // By window number, 1 to 6; a number without an entry is drawn as a generic window.
    static const std::map<std::uint32_t, PracticeWindow>& all();

    friend bool operator==(const PracticeWindow&, const PracticeWindow&) = default;
};

}  // namespace ovra
