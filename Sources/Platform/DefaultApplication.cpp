#include "Platform/DefaultApplication.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace ovra::platform {

void DefaultApplication::open(const std::string& target, std::function<void(int)> completion) {
    auto finish = [&completion](int status) {
        if (completion) completion(status);
    };
    if (target.empty() || target.front() == '-') {
        finish(-1);
        return;
    }
    std::string program = "xdg-open";
    std::string argument = target;
    std::vector<char*> arguments{program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        finish(-1);
        return;
    }
    // Reaped on a thread of its own: the opener may run for as long as the application it
    // starts, and the caller never waits.
    std::thread([child, completion = std::move(completion)] {
        int status = 0;
        pid_t reaped = 0;
        do {
            reaped = ::waitpid(child, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        if (!completion) return;
        completion(reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }).detach();
}

}  // namespace ovra::platform
