#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace ovra {

// A refused request: the one English sentence that a client reads.
class ArrangementError : public std::runtime_error {
public:
    explicit ArrangementError(const std::string& errorDescription) : std::runtime_error(errorDescription) {}
    std::optional<std::string> errorDescription() const { return std::string(what()); }
};

}  // namespace ovra
