#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace ovra::test {

// The real `ovra` program as a child process, with pipes for its standard input, output and
// error. Every wait is bounded; the destructor kills what still runs.
class ToolProcess {
public:
    using Environment = std::map<std::string, std::string>;

    explicit ToolProcess(std::vector<std::string> arguments, const Environment& overrides = {})
        : ToolProcess(OVRA_TOOL, std::move(arguments), overrides, 0) {}

    // Another program, such as a client that starts `ovra` itself.
    static std::unique_ptr<ToolProcess> program(std::string path, std::vector<std::string> arguments,
                                                const Environment& overrides = {}) {
        return std::unique_ptr<ToolProcess>(new ToolProcess(std::move(path), std::move(arguments), overrides, 0));
    }

private:
    ToolProcess(std::string path, std::vector<std::string> arguments, const Environment& overrides, int) {
        // A child that ends early must not take the test down with it when we write.
        ::signal(SIGPIPE, SIG_IGN);
        arguments.insert(arguments.begin(), std::move(path));
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view variable(*entry);
            if (!overrides.count(std::string(variable.substr(0, variable.find('='))))) variables.emplace_back(variable);
        }
        for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);

        int input[2], output[2], errors[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        // A bare name is looked up on PATH, as a shell would.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        ::close(errors[1]);
        input_ = input[1];
        output_ = output[0];
        errors_ = errors[0];
        if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }

public:

    ~ToolProcess() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {output_, errors_, pidfd_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid_ > 0 && pidfd_ >= 0; }
    pid_t pid() const { return pid_; }

    // Writes to the program's standard input; false once it no longer reads.
    bool write(std::string_view bytes) {
        while (!bytes.empty() && input_ >= 0) {
            const ssize_t written = ::write(input_, bytes.data(), bytes.size());
            if (written <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return bytes.empty();
    }

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // The next line of standard output without its line feed; none at its end or after
    // `seconds`.
    std::optional<std::string> readLine(double seconds = 10) {
        const auto deadline = deadlineAfter(seconds);
        for (;;) {
            if (const auto end = output.find('\n'); end != std::string::npos) {
                std::string line = output.substr(0, end);
                output.erase(0, end + 1);
                return line;
            }
            if (outputEnded_ || !readSome(deadline)) return std::nullopt;
        }
    }

    // Closes standard input, reads both outputs to their end and waits for the exit status;
    // none when the program did not exit normally within `seconds`.
    std::optional<int> finish(double seconds = 10) {
        closeInput();
        const auto deadline = deadlineAfter(seconds);
        while (!outputEnded_ || !errorsEnded_) {
            if (!readSome(deadline)) break;
        }
        if (pid_ <= 0 || pidfd_ < 0) return std::nullopt;
        pollfd exit{pidfd_, POLLIN, 0};
        if (::poll(&exit, 1, millisecondsLeft(deadline)) <= 0) return std::nullopt;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        exited_ = true;
        if (!WIFEXITED(status)) return std::nullopt;
        return WEXITSTATUS(status);
    }

    // What has been read and not yet taken by `readLine`.
    std::string output;
    std::string errors;

private:
    using Clock = std::chrono::steady_clock;

    static Clock::time_point deadlineAfter(double seconds) {
        return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    static int millisecondsLeft(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

    // Reads what either output has; false after the deadline or when both have ended.
    bool readSome(Clock::time_point deadline) {
        pollfd descriptors[2] = {{outputEnded_ ? -1 : output_, POLLIN, 0}, {errorsEnded_ ? -1 : errors_, POLLIN, 0}};
        if (outputEnded_ && errorsEnded_) return false;
        if (::poll(descriptors, 2, millisecondsLeft(deadline)) <= 0) return false;
        readFrom(descriptors[0], output, outputEnded_);
        readFrom(descriptors[1], errors, errorsEnded_);
        return true;
    }

    static void readFrom(const pollfd& descriptor, std::string& into, bool& ended) {
        if (descriptor.fd < 0 || !(descriptor.revents & (POLLIN | POLLHUP | POLLERR))) return;
        char chunk[65536];
        const ssize_t length = ::read(descriptor.fd, chunk, sizeof chunk);
        if (length > 0) into.append(chunk, static_cast<std::size_t>(length));
        else ended = true;
    }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool exited_ = false;
    bool outputEnded_ = false;
    bool errorsEnded_ = false;
};

}  // namespace ovra::test
