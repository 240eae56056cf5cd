#pragma once

#include <memory>

#include "Foundation/Geometry.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"

namespace ovra {

// The slot a just-closed tiled window left, held briefly so that a window its application opens
// in its stead takes the same column instead of a new one.
struct Vacancy {
    std::shared_ptr<ManagedWindow> window;
    Rect frame;
};

}  // namespace ovra
