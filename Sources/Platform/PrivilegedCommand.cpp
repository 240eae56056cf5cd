/*
 * Starts a command through pkexec and waits for it, turning the way it ended into an outcome and
 * an exit status. The child gets /dev/null for input and output, while its error output comes back
 * through a pipe. That pipe is read to its end before the child is reaped.
 */
#include "Platform/PrivilegedCommand.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace ovra::platform {
namespace {

constexpr std::size_t maximumErrorOutput = 4096;
// pkexec's exit status when the user dismissed its dialog.
constexpr int dismissedStatus = 126;

}  // namespace

PrivilegedCommandResult runAsAdministrator(const std::vector<std::string>& arguments) {
    PrivilegedCommandResult result;
    // Set up front, so each early return below reports it without further work.
    result.outcome = PrivilegedCommandResult::Outcome::couldNotStart;
    if (arguments.empty()) return result;

    // The entries point into `arguments` and are not copies, so they are valid only while that
    // vector is unchanged. The list must end in a null pointer.
    std::vector<char*> argv;
    static char agent[] = "pkexec";
    argv.push_back(agent);
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int errorPipe[2];
    // Close-on-exec removes both pipe ends from the child; the duplicate made on its standard
    // error lacks the flag and survives.
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, agent, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    if (spawned != 0) {
        ::close(errorPipe[0]);
        return result;
    }

    // Read to the end, so a talkative command never blocks on a full pipe; keep the start.
    char buffer[1024];
    // The read reports the end only when no process holds the write end, so the parent's own copy
    // had to be closed first.
    for (;;) {
        const ssize_t count = ::read(errorPipe[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        // With 4000 bytes kept and 1024 just read, room is 96, so 96 are appended. After that room
        // is 0 and the loop only drains.
        const std::size_t room = maximumErrorOutput - std::min(maximumErrorOutput, result.errorOutput.size());
        result.errorOutput.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    }
    ::close(errorPipe[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (!WIFEXITED(status)) {
        result.outcome = PrivilegedCommandResult::Outcome::finished;
        // A death by signal is reported the way shells do: signal 9 gives 137.
        result.exitStatus = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return result;
    }
    result.exitStatus = WEXITSTATUS(status);
    result.outcome = result.exitStatus == dismissedStatus ? PrivilegedCommandResult::Outcome::dismissed
                                                          : PrivilegedCommandResult::Outcome::finished;
    return result;
}

}  // namespace ovra::platform
