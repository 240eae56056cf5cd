/*
 * Tests how commands travel as notifications between senders and observers, first inside one
 * process and then from a separate sender program. Two notification centres that share a directory
 * stand for the application and the tool. Sending reports how many observers were reached, while
 * the observer's callback runs only when the ManualRunLoop is run, so each test sends first, then
 * calls runUntilIdle, then looks at what was received.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

extern char** environ;

namespace ovra {

// Defined once in CommandTests.cpp, so both files must be linked into the same test program.
// GoogleTest finds it by argument lookup, which is why it stands in the namespace of Command and
// not in the unnamed one.
void PrintTo(const Command& command, std::ostream* out);

namespace {

using platform::DistributedNotificationCenter;
using platform::ManualRunLoop;

// Throws std::bad_optional_access for a number outside 1 to 9.
ColumnNumber column(std::int64_t value) { return ColumnNumber::make(value).value(); }


// Points the runtime folder at a temporary one for the test's life, so the default
// notification directory is private to the test and its child processes.
class TemporaryRuntimeDirectory {
public:
    TemporaryRuntimeDirectory() {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) previous_ = previous;
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    }
    ~TemporaryRuntimeDirectory() {
        // A variable that was not set before is removed again, not left empty. This runs before
        // folder_ is destroyed, so the environment never names a deleted folder.
        if (previous_) setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

private:
    test::TemporaryDirectory folder_;
    std::optional<std::string> previous_;
};

// Runs the sender program with one argument; its exit status, or none if it did not end.
std::optional<int> runSender(const std::string& argument) {
    std::string program = OVRA_COMMAND_SENDER;
    // argv takes pointers to mutable characters, hence the copies.
    std::string copy = argument;
    char* argv[] = {program.data(), copy.data(), nullptr};
    pid_t pid = -1;
    // Handing over environ lets the child see the XDG_RUNTIME_DIR set by this process, and so find
    // the same default directory.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Polls instead of blocking, so a sender that hangs costs ten seconds at most. One ended
        // by a signal has no exit status and gives none.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

TEST(CommandChannelTests, Constants) {
    EXPECT_EQ(CommandChannel::bundleIdentifier, "com.tolvanix.Ovra");
    EXPECT_EQ(CommandChannel::urlScheme, "ovra");
    EXPECT_EQ(CommandChannel::notificationName, "com.tolvanix.Ovra.command");
}

TEST(CommandChannelTests, ReadsTheCommandOfANotificationObject) {
    struct Case {
        std::optional<std::string> object;
        std::optional<Command> command;
    };
    // The match is exact: another letter case, a trailing space or the URL form gives no command.
    // The last text is one character over the maximum length.
    const Case cases[] = {
        {"cycle-width", Command::cycleWidth},
        {"focus-column-9", Command::focusColumn(column(9))},
        {std::nullopt, std::nullopt},
        {"3", std::nullopt},
        {"", std::nullopt},
        {"Cycle-Width", std::nullopt},
        {"cycle-width ", std::nullopt},
        {"ovra://cycle-width", std::nullopt},
        {std::string(CommandChannel::maximumObjectLength + 1, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandChannel::commandFromNotification(c.object), c.command) << c.object.value_or("(none)");
    }
}

TEST(CommandChannelTests, DeliversSentCommandsAndIgnoresEverythingElse) {
    test::TemporaryDirectory folder;
    ManualRunLoop runLoop;
    DistributedNotificationCenter application(runLoop, folder.path());
    DistributedNotificationCenter tool(runLoop, folder.path());
    std::vector<Command> received;
    const auto subscription = CommandChannel::observe(application, [&](const Command& command) {
        received.push_back(command);
    });
    ASSERT_TRUE(application.isListening());

    const std::string name(CommandChannel::notificationName);
    EXPECT_EQ(CommandChannel::send(Command::toggleOverview, tool), 1u);
    // Four posts that must not reach the callback: no object, an unknown command, the wrong letter
    // case, and a valid command under another notification name.
    tool.post(name, std::nullopt);
    tool.post(name, "no-such-command");
    tool.post(name, "FOCUS-LEFT");
    tool.post("com.tolvanix.Ovra.other", "focus-left");
    CommandChannel::send(Command::moveToColumn(column(4)), tool);
    runLoop.runUntilIdle();

    // Also checks the order: the two valid commands arrive as they were sent, with the ignored
    // ones between them.
    EXPECT_EQ(received, (std::vector<Command>{Command::toggleOverview, Command::moveToColumn(column(4))}));
}

TEST(CommandChannelTests, AnEndedSubscriptionHearsNothing) {
    test::TemporaryDirectory folder;
    ManualRunLoop runLoop;
    DistributedNotificationCenter application(runLoop, folder.path());
    DistributedNotificationCenter tool(runLoop, folder.path());
    int received = 0;
    auto subscription = CommandChannel::observe(application, [&](const Command&) { ++received; });
    CommandChannel::send(Command::widen, tool);
    // Cancelled after the send but before the loop runs, so even a notification already on its way
    // must not be delivered.
    subscription.cancel();
    runLoop.runUntilIdle();
    EXPECT_EQ(received, 0);
}

TEST(CommandChannelTests, AnotherProcessSendsThroughTheUsersDefaultDirectory) {
    // Has to come before defaultDirectory and the first sender, which would otherwise use the real
    // runtime folder.
    TemporaryRuntimeDirectory runtime;
    ManualRunLoop runLoop;
    const auto directory = DistributedNotificationCenter::defaultDirectory();
    ASSERT_FALSE(directory.empty());

    // Sent while nobody observes: lost, not kept for a later observer, and the sender knows.
    ASSERT_EQ(runSender("focus-left"), 69);
    EXPECT_EQ(CommandChannel::send(Command::focusLeft), 0u);

    DistributedNotificationCenter application(runLoop, directory);
    std::vector<Command> received;
    const auto subscription = CommandChannel::observe(application, [&](const Command& command) {
        received.push_back(command);
    });
    runLoop.runUntilIdle();
    // The loop has run with an observer in place, so the two earlier commands would have shown up
    // by now.
    EXPECT_TRUE(received.empty());

    EXPECT_EQ(CommandChannel::send(Command::focusRight), 1u);
    ASSERT_EQ(runSender("switch-focus-between-floating-and-tiled"), 0);
    ASSERT_EQ(runSender("move-to-column-7"), 0);
    runLoop.runUntilIdle();
    EXPECT_EQ(received, (std::vector<Command>{Command::focusRight, Command::switchFocusBetweenFloatingAndTiled,
                                              Command::moveToColumn(column(7))}));
}

}  // namespace
}  // namespace ovra
