/*
 * Checks how the command-line tool's symbolic link is read, installed and removed, both directly
 * and through pkexec. Each test works in its own temporary directory, where a shell script named
 * pkexec stands first on PATH and appends the arguments it receives to a record. Marker files
 * beside that record choose what the script does next, so a test sets the agent's behaviour before
 * the call and reads the recorded invocations after it. The tool's answer is then compared with
 * what really lies at the link location.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Ovra/System/CommandLineTool.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using Status = CommandLineToolStatus;
using Invocation = std::vector<std::string>;

// A pkexec of our own, first on the search path: it records every argument vector it gets
// and then runs it, or plays the user dismissing the dialog, or fails.
class FakeAdministratorAgent {
public:
    explicit FakeAdministratorAgent(const fs::path& directory) : directory_(directory) {
        fs::create_directories(directory_ / "bin");
        const fs::path script = directory_ / "bin" / "pkexec";
        // The script first changes into its own directory, so `record` and the marker files are
        // found wherever the tool starts it. It ends each argument with a zero byte and each call
        // with a newline, and records before it looks at a marker, so refused calls are counted
        // too. With several markers present, `dismiss` wins over `fail`, and `fail` over
        // `pretend`. The unnamed stream closes at the end of this statement, so the script is
        // complete before anything can run it.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "cd '" << directory_.string() << "' || exit 1\n"
                                 "for argument in \"$@\"; do printf '%s\\0' \"$argument\" >> record; done\n"
                                 "printf '\\n' >> record\n"
                                 "if [ -e dismiss ]; then echo 'Error executing command as another user: Request dismissed' >&2; exit 126; fi\n"
                                 "if [ -e fail ]; then cat fail >&2; exit 1; fi\n"
                                 "if [ -e pretend ]; then exit 0; fi\n"
                                 "exec \"$@\"\n";
        // A new file has no execute permission. Without it the search along PATH would pass over
        // this script and could reach the system's pkexec.
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied before setenv runs, because the pointer from getenv need not stay valid once the
        // variable changes.
        savedPath_ = path ? path : "";
        setenv("PATH", ((directory_ / "bin").string() + ":" + savedPath_).c_str(), 1);
    }
    ~FakeAdministratorAgent() { setenv("PATH", savedPath_.c_str(), 1); }

    // The marker stays, so every later call in the same test is dismissed as well.
    void dismiss() { std::ofstream(directory_ / "dismiss"); }
    // Opening the file empties it, so a second call replaces the earlier message. An empty message
    // still leaves the file there: the script then fails without printing anything.
    void fail(const std::string& message) { std::ofstream(directory_ / "fail") << message; }
    // Answers success without doing anything.
    void pretend() { std::ofstream(directory_ / "pretend"); }
    // No agent anywhere on the search path, not even the system's own.
    void uninstall() {
        fs::remove(directory_ / "bin" / "pkexec");
        // The saved value is left alone, so the destructor still restores the full search path for
        // the next test.
        setenv("PATH", (directory_ / "bin").c_str(), 1);
    }

    // Splits the record back into calls, oldest first. When the script was never run there is no
    // file, the text stays empty and so does the result.
    std::vector<Invocation> invocations() const {
        std::ifstream file(directory_ / "record", std::ios::binary);
        std::stringstream stream;
        stream << file.rdbuf();
        const std::string text = stream.str();
        std::vector<Invocation> result;
        Invocation current;
        std::string argument;
        for (std::size_t index = 0; index < text.size(); ++index) {
            // A newline ends a call only directly after a zero byte, when no argument is under
            // way; elsewhere it belongs to the argument. The bytes `-f`, zero, `a`, newline, `b`,
            // zero, newline therefore give one call with the two arguments `-f` and `a\nb`.
            if (argument.empty() && text[index] == '\n') {
                result.push_back(current);
                current.clear();
            } else if (text[index] == '\0') {
                current.push_back(argument);
                argument.clear();
            } else {
                argument += text[index];
            }
        }
        return result;
    }

private:
    fs::path directory_;
    std::string savedPath_;
};

// Members are built in the order they are declared and destroyed in reverse: the directory must
// exist before the agent writes its script there, and PATH is restored before the directory goes.
class CommandLineToolTests : public ::testing::Test {
protected:
    // By default the tool tries to change the link itself. Passing `skip` sends it straight to the
    // agent, which a test needs because the temporary directory is writable and the direct attempt
    // would succeed.
    CommandLineTool tool(CommandLineTool::DirectAttempt attempt = CommandLineTool::DirectAttempt::tryFirst) const {
        return CommandLineTool(bundle, link, attempt);
    }

    // Passes only for a CommandLineToolError with exactly this message. An exception of another
    // type is not caught here and fails the test through the framework.
    void expectError(const std::function<void()>& action, const std::string& message) {
        try {
            action();
            ADD_FAILURE() << "no error, expected: " << message;
        } catch (const CommandLineToolError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }

    test::TemporaryDirectory temporary;
    FakeAdministratorAgent agent{temporary.path() / "agent"};
    // Every character a shell would take apart.
    fs::path bundle = temporary.path() / "Apps \"quoted\" it's a\\b" / "Ovra.app";
    fs::path link = temporary.path() / "usr local" / "bin" / "ovra";
    // Nothing creates this file, so a link to it dangles. Being installed therefore depends on the
    // text stored in the link, not on whether its target exists.
    std::string toolPath = (bundle / "Contents/Helpers/ovra").string();
    static constexpr auto skip = CommandLineTool::DirectAttempt::skip;
};

TEST_F(CommandLineToolTests, TheStatusReadsWhatIsAtTheLinkLocation) {
    EXPECT_EQ(tool().toolLocation(), toolPath);
    EXPECT_EQ(tool().status(), Status::notInstalled());
    fs::create_directories(link.parent_path());

    fs::create_symlink(toolPath, link);
    EXPECT_EQ(tool().status(), Status::installed());
    fs::remove(link);

    fs::create_symlink("/Applications/Old/Ovra.app/Contents/Helpers/ovra", link);
    EXPECT_EQ(tool().status(), Status::linkedElsewhere("/Applications/Old/Ovra.app/Contents/Helpers/ovra"));
    fs::remove(link);

    // The same file written differently counts as elsewhere.
    const auto relative = fs::relative(toolPath, link.parent_path());
    // The link now holds a path that starts with `../../Apps` and leads to the same place as
    // `toolPath`. The status compares the stored text and does not resolve it.
    fs::create_symlink(relative, link);
    EXPECT_EQ(tool().status(), Status::linkedElsewhere(relative.string()));
    fs::remove(link);

    std::ofstream(link) << "#!/bin/sh\n";
    // A plain file has no target to report, so the status names the link location itself; the same
    // goes for the folder below.
    EXPECT_EQ(tool().status(), Status::linkedElsewhere(link.string()));
    fs::remove(link);

    fs::create_directory(link);
    EXPECT_EQ(tool().status(), Status::linkedElsewhere(link.string()));
}

TEST_F(CommandLineToolTests, InstallingDirectlyCreatesTheFolderAndReplacesWhatWasThere) {
    // The parent folder does not exist yet, so this first call has to make it as well.
    EXPECT_EQ(tool().install(), Status::installed());
    EXPECT_EQ(fs::read_symlink(link), toolPath);

    fs::remove(link);
    fs::create_symlink("/Applications/Old/ovra", link);
    EXPECT_EQ(tool().install(), Status::installed());
    // Opening the link for writing would follow it to its target, so it is removed before a plain
    // file takes its place.
    fs::remove(link);
    std::ofstream(link) << "an old copy";
    EXPECT_EQ(tool().install(), Status::installed());
    EXPECT_TRUE(agent.invocations().empty()) << "no password was needed";

    EXPECT_EQ(tool().remove(), Status::notInstalled());
    // `symlink_status` looks at the link itself. A plain `exists` follows it and would answer
    // false for a dangling link that had been left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    std::ofstream(link) << "a file";
    EXPECT_EQ(tool().remove(), Status::notInstalled());
    EXPECT_TRUE(agent.invocations().empty());
}

TEST_F(CommandLineToolTests, AFolderAtTheLinkLocationIsNeverReplacedNorEmptied) {
    fs::create_directories(link);
    std::ofstream(link / "keep") << "the user's file";
    // Both routes must refuse in the same words. As the agent records no call even with `skip`,
    // the folder is noticed before a password is asked for.
    for (auto attempt : {CommandLineTool::DirectAttempt::tryFirst, skip}) {
        expectError([&] { tool(attempt).install(); },
                    "The command was not installed: " + link.string() + " is a folder.");
        expectError([&] { tool(attempt).remove(); }, "The command was not removed: " + link.string() + " is a folder.");
    }
    EXPECT_TRUE(fs::exists(link / "keep"));
    EXPECT_TRUE(agent.invocations().empty());
}

TEST_F(CommandLineToolTests, TheAdministratorPathGetsEveryPathAsOneArgument) {
    EXPECT_EQ(tool(skip).install(), Status::installed());
    EXPECT_EQ(fs::read_symlink(link), toolPath);
    // The missing parent folder costs a command of its own, which must come before the link. The
    // blanks, quotes and backslash in the paths arrive unchanged because no shell takes the
    // command line apart.
    EXPECT_EQ(agent.invocations(), (std::vector<Invocation>{
                                       {"/bin/mkdir", "-p", "--", link.parent_path().string()},
                                       {"/bin/ln", "-sfnT", "--", toolPath, link.string()},
                                   }));

    // With the folder in place one command, one password, does it; an older link is replaced.
    fs::remove(link);
    fs::create_symlink("/Applications/Old/ovra", link);
    EXPECT_EQ(tool(skip).install(), Status::installed());
    // Two calls from the first installation and one from this one; a second mkdir would make it
    // four.
    EXPECT_EQ(agent.invocations().size(), 3u);
    EXPECT_EQ(agent.invocations().back()[0], "/bin/ln");

    EXPECT_EQ(tool(skip).remove(), Status::notInstalled());
    EXPECT_EQ(agent.invocations().back(), (Invocation{"/bin/rm", "-f", "--", link.string()}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    // Removing when nothing is there succeeds without effect.
    EXPECT_EQ(tool(skip).remove(), Status::notInstalled());
}

TEST_F(CommandLineToolTests, DismissingTheDialogChangesNothing) {
    // With the folder already there, the request that gets dismissed is the one for the link
    // itself.
    fs::create_directories(link.parent_path());
    fs::create_symlink("/Applications/Old/ovra", link);
    agent.dismiss();
    expectError([&] { tool(skip).install(); }, CommandLineTool::dismissedMessage);
    expectError([&] { tool(skip).remove(); }, CommandLineTool::dismissedMessage);
    EXPECT_EQ(tool().status(), Status::linkedElsewhere("/Applications/Old/ovra"));
}

TEST_F(CommandLineToolTests, AFailedAdministratorCommandReportsTheSystemsMessageOrOurs) {
    // The agent prints this text whichever command it is given. Of the two lines only the last
    // comes back, without its newline.
    agent.fail("ln: something\nln: failed to create symbolic link: Read-only file system\n");
    expectError([&] { tool(skip).install(); }, "ln: failed to create symbolic link: Read-only file system");
    agent.fail("");
    expectError([&] { tool(skip).install(); }, CommandLineTool::notInstalledMessage);
    EXPECT_EQ(tool().status(), Status::notInstalled());
}

TEST_F(CommandLineToolTests, SuccessIsOnlyReportedWhenTheLinkIsReallyThere) {
    agent.pretend();
    // The agent answers 0 here but has made no link, so the exit status alone must not count as
    // success.
    expectError([&] { tool(skip).install(); }, CommandLineTool::notInstalledMessage);
    fs::create_directories(link.parent_path());
    std::ofstream(link) << "a file";
    // The file is still there after the supposed removal, and this failure is reported with the
    // same message as a failed installation.
    expectError([&] { tool(skip).remove(); }, CommandLineTool::notInstalledMessage);

    // Without any administrator agent on the system.
    agent.uninstall();
    // The `pretend` marker still exists but no script is left to read it, so this error comes from
    // pkexec not being found.
    expectError([&] { tool(skip).install(); }, CommandLineTool::notInstalledMessage);
}

}  // namespace
}  // namespace ovra
