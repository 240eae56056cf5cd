/*
 * Starts a private Xvfb, reads from a pipe which display number it took, and launches further
 * programs with DISPLAY set to it. The constructor returns once the number has arrived or the
 * server has failed; after a failure display() is empty, which callers can test before they start
 * anything. The server and the later programs go through the same spawn helper and into one list,
 * in starting order, which the destructor walks backwards.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// An X server of the benchmark's own (Xvfb), with the programs the benchmark starts on it;
// every process is ended (SIGTERM, then SIGKILL) when it goes.
class BenchmarkX11Desktop {
public:
    BenchmarkX11Desktop() {
        int output[2];
        if (pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe, and "-displayfd 1" makes the server pick a
        // free display and write its number there.
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten",
                                              "tcp"};
        pid_t server = spawn(arguments, &actions);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end: otherwise the read below would never see end of
        // file if the server died without writing a number.
        close(output[1]);
        if (server > 0) processes_.push_back(server);
        std::string number;
        char character;
        while (read(output[0], &character, 1) == 1 && character != '\n') number += character;
        close(output[0]);
        if (!number.empty()) display_ = ":" + number;
    }

    ~BenchmarkX11Desktop() {
        // Backwards, so the programs are signalled before the server they draw on, which was
        // started first.
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) kill(*it, SIGTERM);
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            // Each process gets its own two seconds, counted from when its turn to be waited for
            // comes.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (waitpid(*it, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(*it, SIGKILL);
                    waitpid(*it, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    const std::string& display() const { return display_; }

    // Starts a program on the display; it ends with the desktop.
    void start(std::vector<std::string> arguments) {
        // A failed start gives -1 and must stay out of the list: kill(-1, ...) would signal every
        // process the user may signal.
        if (pid_t process = spawn(arguments, nullptr); process > 0) processes_.push_back(process);
    }

    // Polls `done` every 10 ms until it holds, at most `seconds`.
    template <typename Predicate>
    static bool waitUntil(double seconds, Predicate done) {
        // The condition is tested before the time, so it is tried at least once even when
        // `seconds` is 0.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    pid_t spawn(std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            // Only a leading match counts: "DISPLAY=:0" is dropped so that nothing lands on the
            // user's own screen, while "WAYLAND_DISPLAY=..." is kept.
            if (std::string(*entry).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*entry);
        }
        if (!display_.empty()) environment.push_back("DISPLAY=" + display_);
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Pointers are taken only once `environment` is complete, since a growing vector moves its
        // strings and would leave them dangling.
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        pid_t process = -1;
        if (posix_spawnp(&process, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
        return process;
    }

    std::string display_;
    std::vector<pid_t> processes_;
};
