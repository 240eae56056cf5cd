#pragma once

#include "CommandInterface/Command.hpp"
#include "Foundation/Geometry.hpp"
#include "LayoutEngine/LayoutConfiguration.hpp"
#include "LayoutEngine/Strip.hpp"

namespace ovra {

// The strip operation of a strip command, applied to `strip` shown in `area`; false for a command
// that is not one (workspace, display, management, overview and floating commands), which leaves
// the strip as it is. Revealing the focused column afterwards is the caller's.
bool applyStripCommand(const Command& command, Strip& strip, const LayoutConfiguration& configuration,
                       const Rect& area);

}  // namespace ovra
