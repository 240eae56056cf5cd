#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ovra {

// Checks JSON text without building a value, and finds the "id" members of JSON-RPC messages
// as they were written: decoding an id would turn a large integer into a rounded double. The
// scan is iterative, so no nesting depth can exhaust the stack.
class RawJsonScanner {
public:
    enum class Shape { object, array, scalar };

    // The ids are views into the scanned text.
    struct Result {
        Shape shape = Shape::scalar;
        // A top-level object: the text of its "id" member (the last one when repeated).
        std::optional<std::string_view> id;
        // A top-level array: the id texts of the elements that are objects with an "id", in
        // order.
        std::vector<std::string_view> elementIds;
        // Whether the text ended before the value did (only with `Ending::mayBeCut`).
        bool isCut = false;
    };

    enum class Ending {
        complete,  // the text is one whole JSON value with optional white space around it
        mayBeCut,  // the text is the start of one, cut anywhere; what was read is reported
    };

    // None when the text is not JSON (or, when it may be cut, not the start of JSON): bad
    // syntax, invalid UTF-8, control characters in strings, lone surrogate escapes.
    static std::optional<Result> scan(std::string_view text, Ending ending = Ending::complete);
};

}  // namespace ovra
