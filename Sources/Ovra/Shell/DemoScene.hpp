#pragma once

#include "Platform/Simulated/Desktop.hpp"

namespace ovra {

// What the simulated desktop shows when Ovra starts, so there is something to arrange: two
// displays, a browser with two native tabs, an editor, a terminal, a music player that cannot
// be narrower than 600 points and a dialog that floats.
struct DemoScene {
    static void open(sim::Desktop& desktop);
};

}  // namespace ovra
