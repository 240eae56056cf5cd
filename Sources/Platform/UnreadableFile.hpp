#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ovra::platform {

// A file of the user's that could not be read, moved out of the way so that the next save does
// not silently replace what the user may want back.
struct UnreadableFile {
    static constexpr const char* suffix = ".unreadable";

    enum class Outcome {
        setAside,         // renamed to its name plus ".unreadable"
        earlierCopyKept,  // a copy set aside before is there already; this file stays to be replaced
        failed,           // could not be renamed; `error` says why
    };

    std::filesystem::path file;
    std::string problem;
    Outcome outcome = Outcome::failed;
    std::string error;

    // Renames `file` beside itself, never over an earlier copy: the first damaged file is the
    // one that holds what the user had before things went wrong.
    static UnreadableFile setAside(std::filesystem::path file, std::string problem);

    std::filesystem::path asideFile() const;
    // The engine log's line, "The <what> could not be read (<problem>); it was set aside as
    // <name>.unreadable", or what happened instead.
    std::string logLine(std::string_view what) const;
};

}  // namespace ovra::platform
