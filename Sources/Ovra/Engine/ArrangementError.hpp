#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace ovra {

// Why a client's request was refused: the one English sentence that the client reads, passed
// on unchanged. There are no error codes.
class ArrangementError : public std::runtime_error {
public:
    explicit ArrangementError(const std::string& errorDescription) : std::runtime_error(errorDescription) {}
    std::optional<std::string> errorDescription() const { return std::string(what()); }
};

}  // namespace ovra
