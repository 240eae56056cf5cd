#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ovra::platform {

// What reading a whole file gave: its bytes, or why there are none.
struct FileContents {
    enum class Status { read, missing, unreadable };

    Status status = Status::missing;
    std::string bytes;    // when read
    std::string problem;  // when unreadable: a short reason for the log, such as "not a regular file"

    // Reads the file at `path` whole, never waiting: it is opened without blocking (a FIFO
    // would wait for a writer for ever, a device might never answer) and read only when the
    // opened file is a regular one, checked on the descriptor so that nothing can be swapped in
    // after the check. A symbolic link is followed: in the user's own folders it is the user's
    // choice, and what it points to is checked like anything else. Missing when nothing is at
    // the path; unreadable for every other failure, a file larger than `maximumBytes` among them.
    static FileContents read(const std::filesystem::path& path, std::size_t maximumBytes);
};

}  // namespace ovra::platform
