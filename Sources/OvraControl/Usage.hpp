#pragma once

#include <string>

namespace ovra::Usage {

// The usage of `ovra`: two usage lines, an empty line, "Commands:" and one line for every
// command, its identifier padded so that all titles start in one column.
std::string text();

}  // namespace ovra::Usage
