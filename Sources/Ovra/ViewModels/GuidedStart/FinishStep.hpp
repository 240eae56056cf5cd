#pragma once

#include <array>
#include <string>

#include "CommandInterface/Command.hpp"

namespace ovra {

// The last page's suggestions, each with the shortcut of its command.
struct FinishStep {
    struct Feature {
        std::string symbol;
        std::string title;
        std::string text;
        Command command;
    };

    static constexpr const char* title = "You’re ready";
    static constexpr const char* text =
        "Ovra now arranges your windows. Here are a few more things to try when you are comfortable.";
    static constexpr const char* shortcutsLink = "Change the shortcuts in Settings…";

    static const std::array<Feature, 4>& features();
};

}  // namespace ovra
