// How fast `ovra focus-left` runs as a whole process, against /bin/true, with a listening
// instance: the tool is bound to keys and called from scripts, so its start-up is what users
// feel. Reports the medians and their ratio (the goal is at most 1.5).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Paths.hpp"
#include "Platform/RunningApplicationLock.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program to its end; its duration in seconds, or a negative number when it failed.
double runOnce(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void OvraFocusLeftAgainstTrue(benchmark::State& state) {
    // A listening instance in a runtime folder of our own, which the child processes inherit.
    std::string folder = (std::filesystem::temp_directory_path() / "ovra-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    const auto runtime = ovra::platform::Paths::runtimeDirectory();
    auto claim = ovra::platform::RunningApplicationLock::claim(std::string(ovra::CommandChannel::bundleIdentifier));
    if (!runtime || !claim.lock) {
        state.SkipWithError("no lock");
        return;
    }
    ovra::platform::ManualRunLoop runLoop;
    ovra::platform::DistributedNotificationCenter center(runLoop);
    std::size_t received = 0;
    const auto subscription = ovra::CommandChannel::observe(center, [&](const ovra::Command&) { ++received; });

    std::vector<double> trueTimes;
    std::vector<double> ovraTimes;
    for (auto _ : state) {
        const double trueTime = runOnce({"/bin/true"});
        const double ovraTime = runOnce({OVRA_TOOL, "focus-left"});
        if (trueTime < 0 || ovraTime < 0) {
            state.SkipWithError("a program failed");
            break;
        }
        trueTimes.push_back(trueTime);
        ovraTimes.push_back(ovraTime);
        state.SetIterationTime(ovraTime);
        // Taking the notification keeps the receiver's queue empty, as the application does.
        runLoop.runUntilIdle();
    }
    const double trueMedian = median(trueTimes);
    const double ovraMedian = median(ovraTimes);
    state.counters["true_us"] = trueMedian * 1e6;
    state.counters["ovra_us"] = ovraMedian * 1e6;
    state.counters["ratio"] = trueMedian > 0 ? ovraMedian / trueMedian : 0;
    state.counters["received"] = static_cast<double>(received);
    std::filesystem::remove_all(folder);
}

BENCHMARK(OvraFocusLeftAgainstTrue)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
