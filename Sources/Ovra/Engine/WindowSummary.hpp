#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/JsonParser.hpp"

namespace ovra {

// One line about one managed window, as window search answers it.
struct WindowSummary {
    enum class State {
        tiled,
        tiledOnAnotherSpace,
        tiledInHiddenWorkspace,
        backgroundTab,
        minimized,
        fullScreen,
        floating,
        notManaged,
    };

    // In declaration order: the client's schema lists their texts in this order.
    static constexpr std::array<State, 8> allStates{
        State::tiled,         State::tiledOnAnotherSpace, State::tiledInHiddenWorkspace, State::backgroundTab,
        State::minimized,     State::fullScreen,          State::floating,               State::notManaged,
    };
    static std::string text(State state);

    std::uint32_t id = 0;
    std::optional<std::string> app;
    std::string title;
    State state = State::notManaged;
    // The name of the strip's display, when it is connected.
    std::optional<std::string> display;
    std::optional<std::uint64_t> space;
    std::optional<int> workspace;  // 1-based
    std::optional<int> column;     // 1-based

    // Keys are the field names; absent values are left out, never null.
    Json toJson() const;
    friend bool operator==(const WindowSummary&, const WindowSummary&) = default;
};

}  // namespace ovra
