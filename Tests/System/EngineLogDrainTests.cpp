/*
 * Checks that lines given to the engine log reach its file before a drain returns or the process
 * exits, and that neither waits for ever on a log that cannot write. Draining is tested within
 * this process, on a real worker thread and on a queue the test runs by hand. Exiting needs a
 * process of its own, so the test program starts itself again, filtered to one child test, and
 * passes the log's path in an environment variable. The parent waits for that child and then
 * judges its exit status and the file.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/EngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

// POSIX leaves it to the program to declare this variable. It must stand outside the namespaces to
// name the C library's own.
extern char** environ;

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::EngineLog;

constexpr const char* childFileVariable = "OVRA_ENGINE_LOG_CHILD_FILE";
constexpr int childLines = 500;

// A file that cannot be opened gives an empty list, so callers check the size before they use
// `back()`.
std::vector<std::string> lines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

// Runs this test program again as a process that logs and exits; answers its exit status.
int runChild(const fs::path& logFile) {
    // The link gives the absolute path of the running program, so the child starts whatever the
    // working directory is.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {self, "--gtest_filter=EngineLogTerminationChildTests.*"};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back(std::string(childFileVariable) + "=" + logFile.string());
    // These pointers lead into the strings above, so both vectors must stay unchanged until the
    // child is spawned. Each array ends with a null pointer, which posix_spawn needs to find its
    // end.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child's own test report out of the parent's output; its error output still shows.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    // A child ended by a signal has no exit status and gives -1, which no ordinary exit can
    // produce.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's part: many lines on a real worker thread, then an ordinary exit.
TEST(EngineLogTerminationChildTests, LogsAndExits) {
    const char* file = std::getenv(childFileVariable);
    if (!file) GTEST_SKIP() << "runs only as the child of the termination tests";
    const auto log = std::make_shared<EngineLog>(file, platform::SystemClock::shared(),
                                                 std::make_unique<platform::ThreadSerialQueue>("log"));
    // The child never calls `drain` itself, so lines still queued when the test ends depend on
    // this registration.
    EngineLog::drainWhenTheProcessExits(log);
    for (int index = 0; index < childLines; ++index) log->append("line " + std::to_string(index));
}

TEST(EngineLogDrainTests, DrainingWaitsForTheLinesAppendedBefore) {
    test::TemporaryDirectory directory;
    EngineLog log(directory.path() / "engine.log", std::make_shared<platform::VirtualClock>(),
                  std::make_unique<platform::ThreadSerialQueue>("log"));
    for (int index = 0; index < 200; ++index) log.append("line " + std::to_string(index));
    // The 60 seconds are a limit, not a delay: the call returns as soon as the earlier lines are
    // written.
    EXPECT_TRUE(log.drain(60));
    const auto written = lines(directory.path() / "engine.log");
    ASSERT_EQ(written.size(), 200u);
    EXPECT_EQ(written.back(), "2027-01-15T08:00:00Z line 199");
}

TEST(EngineLogDrainTests, DrainingGivesUpWhenTheQueueDoesNotRun) {
    test::TemporaryDirectory directory;
    auto queue = std::make_unique<platform::ManualSerialQueue>();
    // The log takes ownership of the queue, so this plain pointer is good only while `log` lives.
    auto* manual = queue.get();
    EngineLog log(directory.path() / "engine.log", std::make_shared<platform::VirtualClock>(), std::move(queue));
    log.append("stuck");
    // Nothing runs the queue until `runAll`, so both waits must end by their limits, the second
    // without any waiting time.
    EXPECT_FALSE(log.drain(0.01));
    EXPECT_FALSE(log.drain(0));
    // The queue runs later; the jobs of the waits that gave up are harmless.
    manual->runAll();
    EXPECT_EQ(lines(directory.path() / "engine.log").size(), 1u);
}

TEST(EngineLogDrainTests, TheLastLinesAreWrittenWhenTheProcessExits) {
    test::TemporaryDirectory directory;
    const fs::path file = directory.path() / "engine.log";
    // A child that skipped its test would also exit with 0, so the number of lines below is what
    // proves it logged.
    ASSERT_EQ(runChild(file), 0);
    const auto written = lines(file);
    ASSERT_EQ(written.size(), static_cast<std::size_t>(childLines));
    // The child uses the real clock, so the stamp up to the first blank is cut off before
    // comparing.
    EXPECT_EQ(written.back().substr(written.back().find(' ') + 1), "line 499");
}

TEST(EngineLogDrainTests, AStuckDiskHoldsUpTheExitForAtMostTheTimeout) {
    test::TemporaryDirectory directory;
    // Nobody ever reads this pipe, so the log's worker blocks for good opening it.
    const fs::path file = directory.path() / "engine.log";
    // Only the exit status is checked afterwards: reading the pipe here would block in turn, as no
    // writer is left.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Without the bound the child would never exit and this wait would not return.
    EXPECT_EQ(runChild(file), 0);
}

}  // namespace
}  // namespace ovra
