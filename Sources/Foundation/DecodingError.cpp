/*
 * Implements an exception that hands its description to std::runtime_error and keeps a kind and a
 * coding path, which can be joined into dotted text.
 */
#include "Foundation/DecodingError.hpp"

namespace ovra {

DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath,
                             const std::string& description)
    : std::runtime_error(description), kind_(kind), codingPath_(std::move(codingPath)) {}

std::string DecodingError::codingPathText() const {
    std::string text;
    for (const auto& component : codingPath_) {
        // {"a", "b"} gives "a.b"; an empty path gives empty text.
        if (!text.empty()) text += '.';
        text += component;
    }
    return text;
}

}  // namespace ovra
