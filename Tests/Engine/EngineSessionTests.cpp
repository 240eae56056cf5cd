#include <gtest/gtest.h>

#include <memory>

#include "Ovra/Engine/EngineSession.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Platform/ManualRunLoop.hpp"

namespace ovra {
namespace {

struct EngineSessionTest : ::testing::Test {
    platform::ManualRunLoop loop;
    std::shared_ptr<EngineSession> session = std::make_shared<EngineSession>(loop);
};

TEST_F(EngineSessionTest, deferredWorkRunsOnceAtItsTimeAndForgetsItself) {
    int runs = 0;
    session->perform(0.3, [&] { ++runs; });
    EXPECT_EQ(session->pendingWorkCount(), 1u);
    loop.advance(0.29);
    EXPECT_EQ(runs, 0);
    loop.advance(0.01);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(session->pendingWorkCount(), 0u);
    loop.advance(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(EngineSessionTest, endingTheSessionCancelsEverythingItSetUp) {
    int runs = 0;
    session->perform(0.3, [&] { ++runs; });
    session->reconciliationTimer = loop.scheduleTimer(2, false, platform::TimerModes::common, [&] { ++runs; });
    session->archiveTimer = loop.scheduleTimer(1, false, platform::TimerModes::defaultOnly, [&] { ++runs; });
    bool observationReleased = false;
    session->workspaceObservations.emplace_back(
        std::shared_ptr<void>(nullptr, [&](void*) { observationReleased = true; }));
    session->end();
    EXPECT_TRUE(observationReleased);
    EXPECT_TRUE(session->workspaceObservations.empty());
    EXPECT_EQ(session->reconciliationTimer, nullptr);
    EXPECT_EQ(session->pendingWorkCount(), 0u);
    loop.advance(5);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(loop.pendingCount(), 0u);
    // Nothing can be scheduled on an ended session.
    session->perform(0.1, [&] { ++runs; });
    loop.advance(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(EngineSessionTest, workOfADiscardedSessionNeverRuns) {
    int runs = 0;
    session->perform(0.1, [&] { ++runs; });
    session.reset();
    loop.advance(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(EngineSessionTest, endingAFreshSessionDoesNothing) {
    session->end();
    session->end();
    EXPECT_TRUE(session->hasEnded());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

std::shared_ptr<ManagedWindow> windowRecord(std::uint32_t identifier, std::int32_t processIdentifier,
                                            std::uint64_t element) {
    return std::make_shared<ManagedWindow>(WindowIdentifier(identifier),
                                           AccessibilityElement{platform::AXUIElement({}, processIdentifier, element)},
                                           processIdentifier, std::string("com.example.App"), false, "Window");
}

TEST_F(EngineSessionTest, windowsAreFoundByTheirProcessUntilRemoved) {
    const auto third = windowRecord(3, 10, 103);
    session->addWindow(third);
    session->addWindow(windowRecord(2, 20, 202));
    session->addWindow(windowRecord(1, 10, 101));
    EXPECT_EQ(session->windowsOfProcess(10), (std::set{WindowIdentifier(1), WindowIdentifier(3)}));
    EXPECT_EQ(session->windowsOfProcess(20), (std::set{WindowIdentifier(2)}));
    EXPECT_TRUE(session->windowsOfProcess(30).empty());
    EXPECT_TRUE(session->lookupsMatchWindows());

    session->removeWindow(*third);
    EXPECT_EQ(session->windowsOfProcess(10), (std::set{WindowIdentifier(1)}));
    session->removeWindow(*session->windows.at(WindowIdentifier(2)));
    EXPECT_TRUE(session->windowsOfProcess(20).empty());
    EXPECT_TRUE(session->lookupsMatchWindows());
}

TEST_F(EngineSessionTest, removingAnOutdatedRecordLeavesTheWindowThatReplacedIt) {
    // The element was managed, let go and managed again under a new identifier.
    const auto outdated = windowRecord(1, 10, 101);
    session->addWindow(outdated);
    session->removeWindow(*outdated);
    session->addWindow(windowRecord(2, 10, 101));
    session->removeWindow(*outdated);
    EXPECT_EQ(session->identifiersByElement.at(outdated->element), WindowIdentifier(2));
    EXPECT_EQ(session->windowsOfProcess(10), (std::set{WindowIdentifier(2)}));
    EXPECT_EQ(session->windows.size(), 1u);
    EXPECT_TRUE(session->lookupsMatchWindows());
}

}  // namespace
}  // namespace ovra
