#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "OvraControl/Support/ToolProcess.hpp"
#include "Platform/RunningApplicationLock.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {
namespace {

constexpr const char* bundleIdentifier = "com.tolvanix.Ovra";

// A user of its own: runtime, settings, data and log folders in a temporary folder.
class ApplicationProcessTests : public ::testing::Test {
protected:
    ApplicationProcessTests() {
        for (const char* folder : {"run", "config", "data", "state"}) {
            std::filesystem::create_directories(home.path() / folder);
            ::chmod((home.path() / folder).c_str(), 0700);
        }
        environment = {{"XDG_RUNTIME_DIR", (home.path() / "run").string()},
                       {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                       {"XDG_DATA_HOME", (home.path() / "data").string()},
                       {"XDG_STATE_HOME", (home.path() / "state").string()},
                       {"QT_QPA_PLATFORM", "offscreen"}};
    }

    std::unique_ptr<ToolProcess> startApplication(std::vector<std::string> arguments = {"--headless"}) {
        return ToolProcess::program(OVRA_APPLICATION, std::move(arguments), environment);
    }
    std::optional<int> runTool(const std::string& command) {
        ToolProcess tool({command}, environment);
        return tool.finish();
    }
    std::optional<pid_t> runningInstance() {
        return platform::RunningApplicationLock::holder(bundleIdentifier, home.path() / "run" / "ovra");
    }

    std::vector<std::string> logMessages() {
        std::ifstream file(home.path() / "state" / "Ovra" / "engine.log");
        std::vector<std::string> messages;
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(' ');
            messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return messages;
    }
    std::size_t count(const std::string& message) {
        const auto messages = logMessages();
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), message));
    }
    // Waits, at most 20 s, until the log holds the message `times` times.
    bool waitForLog(const std::string& message, std::size_t times = 1) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (count(message) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TemporaryDirectory home;
    ToolProcess::Environment environment;
};

TEST_F(ApplicationProcessTests, EveryTerminationSignalQuitsInOrderWithStatus0) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const auto started = count("Engine started");
        const auto stopped = count("Engine stopped");
        auto application = startApplication();
        ASSERT_TRUE(application->started());
        ASSERT_TRUE(waitForLog("Engine started", started + 1));
        const auto pid = runningInstance();
        ASSERT_TRUE(pid.has_value());
        ASSERT_EQ(::kill(*pid, signal), 0);
        EXPECT_EQ(application->finish(20), 0) << application->errors;
        // Stopped in order, not killed where it stood.
        EXPECT_EQ(count("Engine stopped"), stopped + 1);
        EXPECT_FALSE(runningInstance().has_value());
    }
}

TEST_F(ApplicationProcessTests, CommandsFromTheToolReachTheRunningInstance) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    EXPECT_EQ(runTool("focus-right"), 0);
    // Read back through the engine log: stopping and starting are the commands it tells of.
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(waitForLog("Engine stopped"));
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(waitForLog("Engine started", 2));
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

TEST_F(ApplicationProcessTests, ASecondStartForwardsItsAddressAndExits0) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    const auto first = runningInstance();

    auto second = startApplication({"--headless", "ovra://toggle-management"});
    EXPECT_EQ(second->finish(20), 0) << second->errors;
    EXPECT_TRUE(waitForLog("Engine stopped"));
    // The first instance still runs, undisturbed.
    EXPECT_EQ(runningInstance(), first);
    EXPECT_EQ(count("Engine started"), 1u);

    ::kill(*first, SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

TEST_F(ApplicationProcessTests, TwoLaunchesAtOnceStartOneInstance) {
    auto one = startApplication();
    auto other = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The loser exits 0 by itself; the winner runs until it is told to quit.
    const auto winner = runningInstance();
    ASSERT_TRUE(winner.has_value());
    ::kill(*winner, SIGTERM);
    EXPECT_EQ(one->finish(20), 0);
    EXPECT_EQ(other->finish(20), 0);
    EXPECT_EQ(count("Engine started"), 1u);
}

TEST_F(ApplicationProcessTests, RegistersTheOvraScheme) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    std::ifstream entry(home.path() / "data" / "applications" / "com.tolvanix.Ovra.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(text.str().find("x-scheme-handler/ovra"), std::string::npos) << text.str();
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

}  // namespace
}  // namespace ovra::test
