#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"

namespace ovra {

// The heading of a guided-start page: an optional caption, the title in a large serif, and an
// optional text that wraps onto as many lines as it needs.
struct StepHeader {
    std::optional<std::string> caption;
    std::string title;
    std::optional<std::string> text;

    QWidget* make(const GuidedStartStyle& style) const;
};

}  // namespace ovra
