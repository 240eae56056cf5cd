#pragma once

#include "Foundation/Geometry.hpp"

namespace ovra {

// How one window takes part in a change of the shown workspace: it leaves from where it was
// last put (global top-left coordinates), or it arrives with the newly shown workspace.
struct WorkspaceSlide {
    enum class Kind { departure, arrival };

    Kind kind = Kind::arrival;
    // The departure's starting origin; unused for an arrival.
    Point from;

    static WorkspaceSlide departure(Point from) { return {Kind::departure, from}; }
    static WorkspaceSlide arrival() { return {Kind::arrival, {}}; }

    friend bool operator==(const WorkspaceSlide&, const WorkspaceSlide&) = default;
};

}  // namespace ovra
