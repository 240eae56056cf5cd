#pragma once

#include <string_view>

namespace ovra::StandardStreams {

// Writes all bytes to the descriptor, unbuffered, in as few writes as the kernel allows (one
// for anything a pipe takes at once). False when the reader has gone or writing fails.
bool writeAll(int fd, std::string_view bytes);

inline bool writeOutput(std::string_view bytes) { return writeAll(1, bytes); }
inline bool writeError(std::string_view bytes) { return writeAll(2, bytes); }

}  // namespace ovra::StandardStreams
