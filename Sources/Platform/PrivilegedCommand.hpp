#pragma once

#include <string>
#include <vector>

namespace ovra::platform {

struct PrivilegedCommandResult {
    enum class Outcome {
        // The command ran; see its exit status.
        finished,
        // The user dismissed the system's authorisation dialog.
        dismissed,
        // The authorisation agent could not be started at all.
        couldNotStart,
    };
    Outcome outcome = Outcome::finished;
    int exitStatus = 0;
    // What the command or the agent wrote to its error output, cut to a sane length.
    std::string errorOutput;
};

// Runs one program with administrator rights through pkexec, which asks the user for the
// password. `arguments` is the argument vector, an absolute program path first; no shell sees
// it, so every path arrives as exactly one argument. Blocks until the command has finished.
PrivilegedCommandResult runAsAdministrator(const std::vector<std::string>& arguments);

}  // namespace ovra::platform
