#pragma once

#include <cstddef>
#include <string>

namespace ovra {

// Reads lines from a file descriptor without ever holding more than one line's worth of
// bytes: a line longer than the limit is reported by its beginning and the rest of it is
// skipped as it arrives.
class InputLineReader {
public:
    enum class Kind { line, tooLong, end };

    struct Result {
        Kind kind = Kind::end;
        // The line without "\n" or "\r\n"; for a line too long, its first `limit` bytes.
        std::string text;
    };

    InputLineReader(int fd, std::size_t limit) : fd_(fd), limit_(limit) {}

    // The next line. A last line without a line feed is a line too; the end of input (or an
    // error reading it) is `end`.
    Result next();

private:
    // Reads more into the buffer; false at the end of input.
    bool fill();

    int fd_;
    std::size_t limit_;
    std::string buffer_;
    bool atEnd_ = false;
};

}  // namespace ovra
