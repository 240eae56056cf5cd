/*
 * Lets DefaultApplication::open find a fake opener through PATH, which writes its arguments to a
 * file and exits with 3. Each test narrows PATH, opens a target, then compares the exit status and
 * the recorded arguments.
 */
#include "Platform/DefaultApplication.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

// A real child process: a stand-in xdg-open on PATH that writes down its arguments.
class DefaultApplicationTests : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied at once, because a later setenv may invalidate the pointer that getenv gave.
        savedPath = path ? path : "";
        const auto script = folder.path() / "xdg-open";
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // it is run.
        std::ofstream(script) << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \""
                              << (folder.path() / "arguments").string() << "\"\nexit 3\n";
        chmod(script.c_str(), 0700);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    int openAndWait(const std::string& target) {
        std::promise<int> status;
        auto finished = status.get_future();
        DefaultApplication::open(target, [&status](int code) { status.set_value(code); });
        // A timeout gives -2, which differs from the script's 3 and from the -1 of a refusal.
        if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return -2;
        return finished.get();
    }

    std::string arguments() const {
        std::ifstream stream(folder.path() / "arguments");
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    test::TemporaryDirectory folder;
    std::string savedPath;
};

TEST_F(DefaultApplicationTests, TheTargetIsTheOpenersOneArgumentWithoutAShell) {
    setenv("PATH", folder.path().c_str(), 1);
    EXPECT_EQ(openAndWait("/logs/engine log; rm -rf $HOME"), 3);
    // The script writes one line per argument; a shell would have split the target at the spaces
    // and the semicolon.
    EXPECT_EQ(arguments(), "/logs/engine log; rm -rf $HOME\n");
}

TEST_F(DefaultApplicationTests, RefusedTargetsAndAMissingOpenerReportMinusOne) {
    setenv("PATH", folder.path().c_str(), 1);
    EXPECT_EQ(openAndWait(""), -1);
    EXPECT_EQ(openAndWait("--help"), -1);
    // No file was written, so the script did not run for either target.
    EXPECT_EQ(arguments(), "");
    setenv("PATH", (folder.path() / "nowhere").c_str(), 1);
    EXPECT_EQ(openAndWait("/logs/engine.log"), -1);
}

}  // namespace
}  // namespace ovra::platform
