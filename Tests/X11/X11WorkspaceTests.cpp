// The running applications on a real X server and the workspace's notifications: launch and
// termination with the first and last client of an application, activation with the active
// window, the active Space with the current desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

using platform::RunningApplication;
using platform::WorkspaceNotification;

struct Heard {
    WorkspaceNotification notification;
    std::optional<std::int32_t> processIdentifier;
    std::optional<std::string> bundleIdentifier;
    friend bool operator==(const Heard&, const Heard&) = default;
};

class X11WorkspaceTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
        for (auto notification : {WorkspaceNotification::didLaunchApplication, WorkspaceNotification::didTerminateApplication,
                                  WorkspaceNotification::didActivateApplication, WorkspaceNotification::activeSpaceDidChange}) {
            subscriptions.add(x11.workspace->observe(notification, [this, notification](const auto& application) {
                heard.push_back({notification, application ? std::optional(application->processIdentifier) : std::nullopt,
                                 application ? application->bundleIdentifier : std::nullopt});
            }));
        }
    }

    bool hears(const Heard& expected) {
        return x11.waitUntil(5, [&] { return std::find(heard.begin(), heard.end(), expected) != heard.end(); });
    }

    X11Platform x11;
    platform::Subscription subscriptions;
    std::vector<Heard> heard;
};

TEST_F(X11WorkspaceTests, ApplicationsLaunchActivateAndTerminateWithTheirClients) {
    EXPECT_EQ(x11.workspace->currentProcessIdentifier(), getpid());
    auto first = x11.startClient({"--class", "FirstApp", "--dialog", "First dialog"});
    auto second = x11.startClient({"--class", "SecondApp"});
    ASSERT_TRUE(first && second);
    const pid_t firstPid = first->process->pid();
    const pid_t secondPid = second->process->pid();
    EXPECT_TRUE(hears({WorkspaceNotification::didLaunchApplication, firstPid, "FirstApp"}));
    EXPECT_TRUE(hears({WorkspaceNotification::didLaunchApplication, secondPid, "SecondApp"}));
    // One application for the window and its dialog, in the order they appeared.
    const auto running = x11.workspace->runningApplications();
    ASSERT_EQ(running.size(), 2u);
    EXPECT_EQ(running[0].processIdentifier, firstPid);
    EXPECT_EQ(running[1].processIdentifier, secondPid);
    EXPECT_EQ(running[0].activationPolicy, platform::ActivationPolicy::regular);

    // Openbox focuses every new window: the second is in front now.
    ASSERT_TRUE(x11.waitUntil(5, [&] { return x11.workspace->frontmostApplication()->processIdentifier == secondPid; }));
    heard.clear();
    x11.desktop.askWindowManager(first->windows[0], "_NET_ACTIVE_WINDOW", {2});
    EXPECT_TRUE(hears({WorkspaceNotification::didActivateApplication, firstPid, "FirstApp"}));
    EXPECT_EQ(x11.workspace->frontmostApplication()->processIdentifier, firstPid);

    // Closing one of two windows ends nothing; the application goes with its last window.
    heard.clear();
    x11.desktop.stop(second->process);
    EXPECT_TRUE(hears({WorkspaceNotification::didTerminateApplication, secondPid, "SecondApp"}));
    EXPECT_FALSE(x11.workspace->runningApplication(secondPid));
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const Heard& h) { return h.notification == WorkspaceNotification::didTerminateApplication; }),
              1);
}

TEST_F(X11WorkspaceTests, ANewCurrentDesktopIsAnActiveSpaceChange) {
    x11.desktop.askWindowManager(x11.desktop.root(), "_NET_CURRENT_DESKTOP", {1});
    EXPECT_TRUE(hears({WorkspaceNotification::activeSpaceDidChange, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace ovra::test
