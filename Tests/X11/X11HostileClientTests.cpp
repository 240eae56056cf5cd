// Clients that misbehave: a 1 MB title, a title that is not UTF-8, absurd geometry, a pid of
// someone else, a window that moves itself back, a client (or a window manager) that stops
// answering. None of it may crash, and the main run loop must keep turning throughout.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>

#include "Foundation/Utf8Validation.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Platform/X11/X11ApplicationIdentity.hpp"
#include "Platform/X11/X11ClientReader.hpp"
#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

using Clock = std::chrono::steady_clock;

class X11HostileClientTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x11.isReady()) << x11.failure();
        ASSERT_TRUE(x11.start());
        // A timer every 10 ms: the longest gap between two of its firings is the longest the
        // main run loop was held up.
        lastTick = Clock::now();
        x11.onClientStarted = [this] { lastTick = Clock::now(); };
        ticker = x11.runLoop.scheduleTimer(0.01, true, platform::TimerModes::common, [this] {
            const auto now = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastTick).count());
            lastTick = now;
        });
    }
    void TearDown() override {
        if (ticker) ticker->cancel();
    }

    AccessibilityElement window(xcb_window_t id) { return {x11.element(id)}; }

    // Long enough for a loaded machine, far below a blocked loop's seconds.
    static constexpr double tolerableGap = 0.25;

    X11Platform x11;
    std::shared_ptr<platform::Cancellable> ticker;
    Clock::time_point lastTick;
    double longestGap = 0;
};

TEST_F(X11HostileClientTests, HugeAndInvalidTitlesAreCutAndMended) {
    auto huge = x11.startClient({"--title-bytes", "1048576"});
    auto invalid = x11.startClient({"--title", "Caf\xc3\xa9", "--invalid-utf8"});
    ASSERT_TRUE(huge && invalid);
    const auto hugeTitle = window(huge->windows[0]).title();
    ASSERT_TRUE(hugeTitle);
    EXPECT_EQ(hugeTitle->size(), x11::X11ClientReader::maximumTitleBytes);
    EXPECT_EQ(*hugeTitle, std::string(x11::X11ClientReader::maximumTitleBytes, 'x'));
    const auto invalidTitle = window(invalid->windows[0]).title();
    ASSERT_TRUE(invalidTitle);
    EXPECT_TRUE(isValidUtf8(*invalidTitle));
    EXPECT_EQ(*invalidTitle, replacingInvalidUtf8("Caf\xc3\xa9 \xff\xfe\xc3 end"));
    EXPECT_LT(longestGap, tolerableGap);
}

TEST_F(X11HostileClientTests, AbsurdGeometryIsReadAsTheServerHasItAndFramesStayInRange) {
    auto far = x11.startClient({"--position", "-30000,-30000", "--size", "200x100"});
    auto huge = x11.startClient({"--size", "32000x32000"});
    ASSERT_TRUE(far && huge);
    for (xcb_window_t id : {far->windows[0], huge->windows[0]}) {
        const auto element = window(id);
        const auto frame = element.frame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isFinite());
        // Coordinates beyond what X can hold are clamped, not wrapped round.
        element.setFrame(Rect(1e12, -1e12, 1e12, 1e12), FrameChange::moveAndResize);
    }
    // Openbox keeps a corner of such a window on the screen; whatever it made of it, the
    // window is still there and reads as a frame within what X can hold.
    x11.turn(0.3);
    for (xcb_window_t id : {far->windows[0], huge->windows[0]}) {
        const auto state = window(id).state();
        ASSERT_TRUE(state && state->exists && state->frame);
        EXPECT_TRUE(state->frame->isFinite());
        EXPECT_LE(std::abs(state->frame->origin.x), 32768);
        EXPECT_LE(state->frame->size.width, 65535);
    }
    EXPECT_LT(longestGap, tolerableGap);
}

struct UntrustedPid {
    std::vector<std::string> arguments;
    const char* why;
};

TEST_F(X11HostileClientTests, APidThatIsNotOneOfOurLiveProcessesIsNotBelieved) {
    const UntrustedPid cases[] = {
        {{"--pid-of-other-user"}, "a live process of another user"},
        {{"--pid", "4194000"}, "no process at all"},
        {{"--pid", "4294967295"}, "beyond any pid"},
    };
    for (const auto& test : cases) {
        auto arguments = test.arguments;
        arguments.insert(arguments.end(), {"--class", "Untrusted"});
        auto client = x11.startClient(arguments);
        ASSERT_TRUE(client) << test.why;
        const auto record = x11.client(client->windows[0]);
        EXPECT_FALSE(record->verifiedProcessIdentifier) << test.why;
        EXPECT_TRUE(x11::X11ApplicationIdentity::isGroup(record->processIdentifier)) << test.why;
        x11.desktop.stop(client->process);
    }
}

TEST_F(X11HostileClientTests, AWindowThatMovesItselfBackIsReadWhereItEnds) {
    auto client = x11.startClient({"--moves-back", "--position", "200,150"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    const Rect home = *element.frame();
    // The manager moves it, it moves back. Reads of a burst are merged, so whether the way
    // there is ever read depends on timing; what counts is that it reads as home once it has
    // settled, as the engine's measurement then finds it (and stops re-sending after two tries).
    element.setFrame(Rect(600, 400, home.size.width, home.size.height), FrameChange::move);
    x11.turn(0.5);
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame()->origin == home.origin; }));
    x11.turn(0.3);
    EXPECT_EQ(element.frame()->origin, home.origin);
    EXPECT_LT(longestGap, tolerableGap);
}

TEST_F(X11HostileClientTests, AStoppedClientIsStillArrangedByTheServerAndItsManager) {
    auto client = x11.startClient({"--title", "Stopped"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    ::kill(client->process->pid(), SIGSTOP);

    const auto begin = Clock::now();
    const auto state = element.state();
    const std::chrono::duration<double> readTook = Clock::now() - begin;
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->exists);
    EXPECT_LT(readTook.count(), 0.05);
    // The manager moves and minimises the frame without the client's help.
    const Rect wanted(40, 30, 500, 400);
    element.setFrame(wanted, FrameChange::moveAndResize);
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame() == wanted; }));
    element.element.setAttributeValue(platform::AXAttribute::minimized, platform::AXValue::boolean(true));
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.isMinimized(); }));
    EXPECT_LT(longestGap, tolerableGap);
    ::kill(client->process->pid(), SIGCONT);
}

TEST_F(X11HostileClientTests, AStoppedWindowManagerDelaysChangesButBlocksNothing) {
    auto client = x11.startClient({"--title", "Waiting"});
    ASSERT_TRUE(client);
    const auto element = window(client->windows[0]);
    const Rect before = *element.frame();
    const pid_t manager = static_cast<pid_t>(x11.desktop.cardinals(x11.desktop.root(), "_OPENBOX_PID").value().at(0));
    ::kill(manager, SIGSTOP);
    const Rect wanted(before.origin.x + 100, before.origin.y + 50, before.size.width, before.size.height);
    element.setFrame(wanted, FrameChange::move);
    x11.turn(0.3);
    // Nobody moved it; every call still answered at once from what was read.
    EXPECT_EQ(element.frame(), before);
    ::kill(manager, SIGCONT);
    EXPECT_TRUE(x11.waitUntil(5, [&] { return element.frame() == wanted; }));
    EXPECT_LT(longestGap, tolerableGap);
}

}  // namespace
}  // namespace ovra::test
