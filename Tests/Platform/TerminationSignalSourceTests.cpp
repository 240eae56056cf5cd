#include "Platform/TerminationSignalSource.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "Platform/ManualRunLoop.hpp"

namespace ovra::platform {
namespace {

// Real signals to this process. raise() runs the handler on this thread before it returns,
// so what the run loop sees afterwards is deterministic.
class TerminationSignalSourceTests : public ::testing::Test {
protected:
    // The tests change dispositions; each test starts and ends with the defaults.
    void SetUp() override { resetDispositions(); }
    void TearDown() override { resetDispositions(); }

    static void resetDispositions() {
        for (int signal : TerminationSignalSource::signals) std::signal(signal, SIG_DFL);
    }

    static void (*disposition(int signal))(int) {
        struct sigaction current = {};
        sigaction(signal, nullptr, &current);
        return current.sa_handler;
    }

    ManualRunLoop loop;
    std::vector<int> received;
};

TEST_F(TerminationSignalSourceTests, EachTerminationSignalReachesTheHandlerOnTheRunLoop) {
    TerminationSignalSource source(loop, [this](int signal) { received.push_back(signal); });
    ASSERT_TRUE(source.isActive());
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM}) {
        ASSERT_EQ(raise(signal), 0);
    }
    // The process lives on, and nothing runs until the loop turns.
    EXPECT_TRUE(received.empty());
    loop.runUntilIdle();
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT, SIGHUP, SIGTERM}));
    loop.runUntilIdle();
    EXPECT_EQ(received.size(), 4u);
}

TEST_F(TerminationSignalSourceTests, DestroyingTheSourcePutsBackTheDispositionsItFound) {
    std::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignalSource source(loop, [this](int signal) { received.push_back(signal); });
        EXPECT_NE(disposition(SIGHUP), SIG_IGN);
        EXPECT_NE(disposition(SIGTERM), SIG_DFL);
    }
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
    EXPECT_EQ(disposition(SIGINT), SIG_DFL);
    // Ignored again, as before: this would end the test program if it were not.
    ASSERT_EQ(raise(SIGHUP), 0);
    loop.runUntilIdle();
    EXPECT_TRUE(received.empty());
}

TEST_F(TerminationSignalSourceTests, OnlyOneSourceIsActiveAtATime) {
    std::vector<int> second;
    TerminationSignalSource first(loop, [this](int signal) { received.push_back(signal); });
    {
        TerminationSignalSource other(loop, [&](int signal) { second.push_back(signal); });
        EXPECT_FALSE(other.isActive());
        ASSERT_EQ(raise(SIGINT), 0);
        loop.runUntilIdle();
    }
    // The inactive one took nothing over and gave nothing back.
    ASSERT_EQ(raise(SIGTERM), 0);
    loop.runUntilIdle();
    EXPECT_EQ(received, (std::vector<int>{SIGINT, SIGTERM}));
    EXPECT_TRUE(second.empty());
}

TEST_F(TerminationSignalSourceTests, HandlerMayDestroyTheSource) {
    std::unique_ptr<TerminationSignalSource> source;
    source = std::make_unique<TerminationSignalSource>(loop, [&](int signal) {
        received.push_back(signal);
        source.reset();
    });
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    loop.runUntilIdle();
    // The second signal was in the pipe when the source went; it goes with it.
    EXPECT_EQ(received, (std::vector<int>{SIGTERM}));
    EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
}

}  // namespace
}  // namespace ovra::platform
