// The test desktop itself: a server of the asked size, openbox owning it, real clients shown
// and every process gone afterwards, also a stopped one.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {
namespace {

// Signal 0 delivers nothing and only checks that the process exists. A process that has ended but
// was not yet waited for still exists, so this also requires that it was reaped.
bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(X11DesktopTests, ShowsRealClientsUnderOpenboxAndEndsEveryProcess) {
    // Declared outside the block so that the pids outlast the desktop, whose destructor runs at
    // the end of that block and must end the processes.
    std::vector<pid_t> started;
    {
        X11Desktop desktop({.width = 1024, .height = 600});
        ASSERT_TRUE(desktop.isReady()) << desktop.failure();
        const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(desktop.connection())).data;
        EXPECT_EQ(screen->width_in_pixels, 1024);
        EXPECT_EQ(screen->height_in_pixels, 600);

        auto* client = desktop.startTestClient({"--title", "Harness client", "--class", "HarnessClient"});
        ASSERT_NE(client, nullptr);
        const auto line = client->readLine(10);
        ASSERT_TRUE(line && line->rfind("window 0x", 0) == 0) << line.value_or("(nothing)") << client->errors;
        auto* xlogo = desktop.start("xlogo");
        auto* xterm = desktop.start("xterm", {"-e", "cat"});
        ASSERT_TRUE(xlogo && xterm);
        // The pids are copied now, because the process pointers are not used once the desktop is
        // gone.
        for (auto* process : {client, xlogo, xterm}) started.push_back(process->pid());

        // All three must be managed before the windows are looked up, since a process can be
        // running well before its window is known.
        const bool managed = X11Desktop::waitUntil(X11Desktop::deadlineAfter(10), [&] {
            return desktop.clientOfProcess(client->pid()) && desktop.clientOfClass("XLogo") &&
                   desktop.clientOfClass("XTerm");
        });
        ASSERT_TRUE(managed) << "clients: " << desktop.clients().size();
        const auto window = desktop.clientOfProcess(client->pid());
        EXPECT_EQ(desktop.text(*window, "_NET_WM_NAME"), "Harness client");
        // Skips the seven characters of "window " and reads the rest as hexadecimal, where the 0x
        // prefix is accepted.
        EXPECT_EQ(*window, std::stoul(line->substr(7), nullptr, 16));

        // A stopped client must be ended as well.
        ::kill(xterm->pid(), SIGSTOP);
    }
    for (pid_t pid : started) EXPECT_TRUE(isGone(pid)) << pid;
}

TEST(X11DesktopTests, RunsWithoutAWindowManagerWhenAsked) {
    X11Desktop desktop({.startsWindowManager = false});
    ASSERT_TRUE(desktop.isReady()) << desktop.failure();
    // A running manager announces itself with this property on the root window, so its absence
    // shows that none was started.
    EXPECT_FALSE(desktop.cardinals(desktop.root(), "_NET_SUPPORTING_WM_CHECK"));
    EXPECT_TRUE(desktop.clients().empty());
}

}  // namespace
}  // namespace ovra::test
