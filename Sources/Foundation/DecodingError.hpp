#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ovra {

// The error every strict JSON reader throws. `what()` is the English description; the coding
// path names where in the document the problem lies.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, std::vector<std::string> codingPath, const std::string& description);

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    // The coding path joined with "." ("columns.Index 2.width"); empty at the top level.
    std::string codingPathText() const;

private:
    Kind kind_;
    std::vector<std::string> codingPath_;
};

// Thrown when a value cannot be written as JSON (a non-finite number).
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ovra
