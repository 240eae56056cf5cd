/*
 * Starts a helper program with its standard output connected to a pipe, and lets a test read that
 * output, send signals and collect the exit status. The constructor spawns the child and reports
 * no error itself: after a failure the process id stays -1 and the later calls give no result.
 * Reading and waiting each take a time limit in seconds. Once the exit status has been collected,
 * neither kill() nor the destructor touches the process id again.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is passed on so that the child inherits the
// test's environment.
extern char** environ;

namespace ovra::platform::testing {

// The test helper program as a child process whose standard output the test reads line by
// line. Every wait is bounded; the destructor kills what is still running.
class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), OVRA_PLATFORM_TEST_HELPER);
        std::vector<char*> argv;
        // The pointers refer into the strings, so the vector must not change after this; the
        // program path was inserted beforehand for that reason.
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both pipe ends close on exec, but the copy made by dup2 does not carry that flag, so the
        // child keeps only its standard output.
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end, or read() would never report the end of output
        // after the child exits.
        close(output[1]);
        output_ = output[0];
    }

    ~HelperProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            // Reaps the killed child so that it does not remain as a zombie.
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line without its line feed; none at the end of output or after `seconds`.
    std::optional<std::string> readLine(double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            // One read may bring several lines, or part of one. The buffer is searched before
            // polling, so a line that is already here is returned without waiting.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            // The rest is cut to whole milliseconds, so less than 1 ms counts as expired. This
            // also keeps a negative value from poll(), which would wait without limit.
            if (left.count() <= 0) return std::nullopt;
            pollfd descriptor{output_, POLLIN, 0};
            if (poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[256];
            const ssize_t length = read(output_, chunk, sizeof chunk);
            if (length <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(length));
        }
    }

    void kill(int signal) {
        // After wait() has reaped the child, the system may give its id to another process, which
        // must not get the signal.
        if (pid_ > 0 && !exited_) ::kill(pid_, signal);
    }

    // The raw wait status once the process has ended; none after `seconds`.
    std::optional<int> wait(double seconds = 10) {
        if (pid_ <= 0) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The status is checked before the deadline, so even wait(0) notices a child that has
        // already ended.
        do {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

}  // namespace ovra::platform::testing
