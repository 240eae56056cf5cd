/*
 * Writes a window summary as JSON, with its state spelled out as a phrase by `text`.
 */
#include "Ovra/Engine/WindowSummary.hpp"

namespace ovra {

std::string WindowSummary::text(State state) {
    // There is no default case, so compilers that check enum switches can point out a missing
    // state. The return below covers values outside the enumerators.
    switch (state) {
        case State::tiled: return "tiled";
        case State::tiledOnAnotherSpace: return "tiled on another Space";
        case State::tiledInHiddenWorkspace: return "tiled in a hidden workspace";
        case State::backgroundTab: return "background tab";
        case State::minimized: return "minimized";
        case State::fullScreen: return "full screen";
        case State::floating: return "floating";
        case State::notManaged: return "not managed";
    }
    return "not managed";
}

Json WindowSummary::toJson() const {
    Json result{{"id", id}, {"title", title}, {"state", text(state)}};
    // The id, title and state are written even when empty or zero; the rest only when set.
    if (app) result["app"] = *app;
    if (display) result["display"] = *display;
    if (space) result["space"] = *space;
    if (workspace) result["workspace"] = *workspace;
    if (column) result["column"] = *column;
    return result;
}

}  // namespace ovra
