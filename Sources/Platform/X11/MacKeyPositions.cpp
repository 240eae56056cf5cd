/*
 * Translates between numeric key codes and XKB key names through one constant table. Looking up a
 * name searches the table by halves and so depends on its ascending order, while looking up a code
 * walks it from the start. A second array, derived from the table during compilation, lets callers
 * iterate over the codes alone.
 */
#include "Platform/X11/MacKeyPositions.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace ovra::x11 {
namespace {

// One row of the table. The name views a string literal, so a view handed out by keyName stays
// valid for the whole run.
struct Position {
    std::uint32_t keyCode;
    std::string_view keyName;
};

// Ascending by key code. The ISO key beside the left shift is 10 on the keyboards the codes
// come from, the key left of "1" is 50.
constexpr std::array positions = {
    Position{0, "AC01"},   Position{1, "AC02"},   Position{2, "AC03"},   Position{3, "AC04"},
    Position{4, "AC06"},   Position{5, "AC05"},   Position{6, "AB01"},   Position{7, "AB02"},
    Position{8, "AB03"},   Position{9, "AB04"},   Position{10, "LSGT"},  Position{11, "AB05"},
    Position{12, "AD01"},  Position{13, "AD02"},  Position{14, "AD03"},  Position{15, "AD04"},
    Position{16, "AD06"},  Position{17, "AD05"},  Position{18, "AE01"},  Position{19, "AE02"},
    Position{20, "AE03"},  Position{21, "AE04"},  Position{22, "AE06"},  Position{23, "AE05"},
    Position{24, "AE12"},  Position{25, "AE09"},  Position{26, "AE07"},  Position{27, "AE11"},
    Position{28, "AE08"},  Position{29, "AE10"},  Position{30, "AD12"},  Position{31, "AD09"},
    Position{32, "AD07"},  Position{33, "AD11"},  Position{34, "AD08"},  Position{35, "AD10"},
    Position{36, "RTRN"},  Position{37, "AC09"},  Position{38, "AC07"},  Position{39, "AC11"},
    Position{40, "AC08"},  Position{41, "AC10"},  Position{42, "BKSL"},  Position{43, "AB08"},
    Position{44, "AB10"},  Position{45, "AB06"},  Position{46, "AB07"},  Position{47, "AB09"},
    Position{48, "TAB"},   Position{49, "SPCE"},  Position{50, "TLDE"},  Position{51, "BKSP"},
    Position{53, "ESC"},   Position{65, "KPDL"},  Position{67, "KPMU"},  Position{69, "KPAD"},
    Position{71, "NMLK"},  Position{75, "KPDV"},  Position{76, "KPEN"},  Position{78, "KPSU"},
    Position{81, "KPEQ"},  Position{82, "KP0"},   Position{83, "KP1"},   Position{84, "KP2"},
    Position{85, "KP3"},   Position{86, "KP4"},   Position{87, "KP5"},   Position{88, "KP6"},
    Position{89, "KP7"},   Position{91, "KP8"},   Position{92, "KP9"},   Position{96, "FK05"},
    Position{97, "FK06"},  Position{98, "FK07"},  Position{99, "FK03"},  Position{100, "FK08"},
    Position{101, "FK09"}, Position{103, "FK11"}, Position{105, "FK13"}, Position{107, "FK14"},
    Position{109, "FK10"}, Position{111, "FK12"}, Position{113, "FK15"}, Position{114, "INS"},
    Position{115, "HOME"}, Position{116, "PGUP"}, Position{117, "DELE"}, Position{118, "FK04"},
    Position{119, "END"},  Position{120, "FK02"}, Position{121, "PGDN"}, Position{122, "FK01"},
    Position{123, "LEFT"}, Position{124, "RGHT"}, Position{125, "DOWN"}, Position{126, "UP"},
};

// The codes sit between names in the table, so they are copied into an array of their own, over
// which begin and end can give plain pointers. It takes its length and order from the table, so a
// new row needs no change here.
constexpr auto codes = [] {
    std::array<std::uint32_t, positions.size()> result{};
    for (std::size_t index = 0; index < positions.size(); ++index) result[index] = positions[index].keyCode;
    return result;
}();

}  // namespace

// The search stops at the first code not below the wanted one, which need not be equal: 52 has no
// row and stops at 53. The comparison afterwards turns that into none, and the end check covers
// codes above 126.
std::optional<std::string_view> MacKeyPositions::keyName(std::uint32_t keyCode) {
    auto found = std::lower_bound(positions.begin(), positions.end(), keyCode,
                                  [](const Position& position, std::uint32_t code) { return position.keyCode < code; });
    if (found == positions.end() || found->keyCode != keyCode) return std::nullopt;
    return found->keyName;
}

// The table is not sorted by name, so this is a linear scan. The whole name must match exactly,
// including case.
std::optional<std::uint32_t> MacKeyPositions::keyCode(std::string_view keyName) {
    for (const auto& position : positions) {
        if (position.keyName == keyName) return position.keyCode;
    }
    return std::nullopt;
}

// The two pointers form a half-open range: end points one past the last code and must not be read.
const std::uint32_t* MacKeyPositions::begin() { return codes.data(); }
const std::uint32_t* MacKeyPositions::end() { return codes.data() + codes.size(); }

}  // namespace ovra::x11
