#pragma once

#include <string_view>

namespace ovra::platform {

// Where the application's diagnostic lines go, handed to whatever has something to report.
// Callable from any thread; appending never waits for the line to be written.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void append(std::string_view message) = 0;
};

}  // namespace ovra::platform
