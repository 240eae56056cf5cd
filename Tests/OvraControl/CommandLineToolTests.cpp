#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Paths.hpp"
#include "Platform/RunningApplicationLock.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/ToolProcess.hpp"

namespace ovra {
namespace {

using test::ToolProcess;

// Every title starts after 43 characters: two spaces and the longest identifier,
// "switch-focus-between-floating-and-tiled" (39), padded by two.
const std::string usage = R"(Usage: ovra <command>
Usage: ovra mcp-relay [address]

Commands:
  focus-left                               Focus the column on the left
  focus-right                              Focus the column on the right
  focus-up                                 Focus the window above
  focus-down                               Focus the window below
  focus-first                              Focus the first column
  focus-last                               Focus the last column
  focus-column-1                           Focus column 1
  focus-column-2                           Focus column 2
  focus-column-3                           Focus column 3
  focus-column-4                           Focus column 4
  focus-column-5                           Focus column 5
  focus-column-6                           Focus column 6
  focus-column-7                           Focus column 7
  focus-column-8                           Focus column 8
  focus-column-9                           Focus column 9
  move-left                                Move the column left
  move-right                               Move the column right
  move-up                                  Move the window up in its stack
  move-down                                Move the window down in its stack
  move-first                               Move the column to the start
  move-last                                Move the column to the end
  move-to-column-1                         Move the column to position 1
  move-to-column-2                         Move the column to position 2
  move-to-column-3                         Move the column to position 3
  move-to-column-4                         Move the column to position 4
  move-to-column-5                         Move the column to position 5
  move-to-column-6                         Move the column to position 6
  move-to-column-7                         Move the column to position 7
  move-to-column-8                         Move the column to position 8
  move-to-column-9                         Move the column to position 9
  move-to-next-display                     Send the window to the next display
  focus-workspace-up                       Show the workspace above
  focus-workspace-down                     Show the workspace below
  move-to-workspace-up                     Move the column to the workspace above
  move-to-workspace-down                   Move the column to the workspace below
  toggle-management                        Stop or start window management
  toggle-overview                          Show or hide the overview of the strip
  cycle-width                              Cycle through the preset widths
  toggle-full-width                        Make the column full width
  center-column                            Centre the column
  widen                                    Make the column wider
  narrow                                   Make the column narrower
  taller                                   Make the window taller
  shorter                                  Make the window shorter
  equalize-heights                         Equalize the heights in the stack
  equalize-widths                          Equalize the widths of the columns in view
  stack-into-left-column                   Stack the window into the left column
  stack-into-right-column                  Stack the window into the right column
  pop-out-left                             Pop the window out to the left
  pop-out-right                            Pop the window out to the right
  toggle-tabbed-column                     Switch the column between stacked and tabbed
  toggle-floating                          Float or tile the window
  switch-focus-between-floating-and-tiled  Switch focus between floating and tiled windows
)";

// A runtime folder of the test's own, as the program sees it through XDG_RUNTIME_DIR: the
// lock files and the notification sockets of "running instances" live there.
class CommandLineToolTests : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = folder.path() / "ovra";
        ASSERT_TRUE(platform::Paths::ensurePrivateDirectory(runtime));
    }

    ToolProcess::Environment environment() const { return {{"XDG_RUNTIME_DIR", folder.path().string()}}; }

    struct Ending {
        std::optional<int> status;
        std::string output;
        std::string errors;
    };

    Ending run(const std::vector<std::string>& arguments) const {
        ToolProcess tool(arguments, environment());
        EXPECT_TRUE(tool.started());
        const auto status = tool.finish();
        return {status, tool.output, tool.errors};
    }

    // An instance as the application is one: it holds the lock and observes the command.
    std::unique_ptr<platform::RunningApplicationLock> claimLock() const {
        return platform::RunningApplicationLock::claim(std::string(CommandChannel::bundleIdentifier), runtime).lock;
    }

    std::filesystem::path notificationDirectory() const {
        const auto directory = runtime / "notifications";
        EXPECT_TRUE(platform::Paths::ensurePrivateDirectory(directory));
        return directory;
    }

    test::TemporaryDirectory folder;
    std::filesystem::path runtime;
};

TEST_F(CommandLineToolTests, UsageHasFourHeadingLinesAndOneAlignedLinePerCommand) {
    const auto ending = run({});
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, usage);
    EXPECT_EQ(ending.errors, "");
}

TEST_F(CommandLineToolTests, DecidesByItsArguments) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    const std::vector<Case> cases{
        {{"help"}, 0, usage, ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"help", "me"}, 64, usage, ""},
        {{"Focus-Left"}, 64, "", "Unknown command: Focus-Left\n"},
        {{"focus-column-0"}, 64, "", "Unknown command: focus-column-0\n"},
        {{""}, 64, "", "Unknown command: \n"},
        // What could drive the terminal is written escaped; other text as it is.
        {{"\x1B]0;owned\x07\x1B[2Jfocus\x7F\r"}, 64, "", "Unknown command: \\x1B]0;owned\\x07\\x1B[2Jfocus\\x7F\\x0D\n"},
        {{"\xC2\x9B" "31m \x9B" "1m"}, 64, "", "Unknown command: \\xC2\\x9B31m \\x9B1m\n"},
        {{"fokus-links-\u00E4\u2192"}, 64, "", "Unknown command: fokus-links-\u00E4\u2192\n"},
        {{"mcp-relay", "a", "b"}, 64, usage, ""},
        {{"x", "mcp-relay"}, 64, usage, ""},
        {{"focus-left"}, 69, "", "Ovra is not running.\n"},
        {{"mcp-relay", "ftp://127.0.0.1/mcp"}, 64, "", "The address is not valid: ftp://127.0.0.1/mcp\n"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(::testing::PrintToString(testCase.arguments));
        const auto ending = run(testCase.arguments);
        EXPECT_EQ(ending.status, testCase.status);
        EXPECT_EQ(ending.output, testCase.output);
        EXPECT_EQ(ending.errors, testCase.errors);
    }
}

TEST_F(CommandLineToolTests, ARunningInstanceReceivesTheCommandExactlyOnce) {
    const auto lock = claimLock();
    ASSERT_TRUE(lock);
    platform::ManualRunLoop runLoop;
    platform::DistributedNotificationCenter center(runLoop, notificationDirectory());
    std::vector<Command> received;
    const auto subscription = CommandChannel::observe(center, [&](const Command& command) { received.push_back(command); });
    ASSERT_TRUE(center.isListening());

    const auto ending = run({"move-to-column-4"});
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.errors, "");
    runLoop.runUntilIdle();
    runLoop.runUntilIdle();
    EXPECT_EQ(received, std::vector<Command>{Command::moveToColumn(*ColumnNumber::make(4))});
}

TEST_F(CommandLineToolTests, WithoutTheLockNothingIsSentEvenToAListener) {
    platform::ManualRunLoop runLoop;
    platform::DistributedNotificationCenter center(runLoop, notificationDirectory());
    int received = 0;
    const auto subscription = CommandChannel::observe(center, [&](const Command&) { ++received; });

    const auto ending = run({"focus-left"});
    EXPECT_EQ(ending.status, 69);
    EXPECT_EQ(ending.errors, "Ovra is not running.\n");
    runLoop.runUntilIdle();
    EXPECT_EQ(received, 0);
}

// Starting and not yet listening, or just quit: the lock is held but nobody takes the
// notification, and the command is not reported as sent.
TEST_F(CommandLineToolTests, ACommandThatNoObserverTookIsNotRunning) {
    const auto lock = claimLock();
    ASSERT_TRUE(lock);
    notificationDirectory();

    const auto ending = run({"focus-left"});
    EXPECT_EQ(ending.status, 69);
    EXPECT_EQ(ending.output, "");
    EXPECT_EQ(ending.errors, "Ovra is not running.\n");
}

}  // namespace
}  // namespace ovra
