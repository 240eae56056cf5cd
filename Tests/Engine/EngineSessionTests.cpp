/*
 * Tests an engine session against a run loop whose clock moves when a test advances it, so delays
 * are checked without waiting. The first tests follow deferred work from scheduling to running, or
 * to its cancellation when the session ends or is destroyed. The next ones add and remove window
 * records and compare the window table with the lookups by process and by element. The last test
 * breaks a sound session in one way per case and compares the sentences the session reports. It
 * builds a new loop and session for each case, while the other tests use the fixture's.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Ovra/Engine/EngineSession.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Platform/ManualRunLoop.hpp"

namespace ovra {
namespace {

// The loop is declared before the session because the session is constructed with it. Members are
// destroyed in reverse order, so the fixture also lets go of the session before the loop
// disappears.
struct EngineSessionTests : ::testing::Test {
    platform::ManualRunLoop loop;
    std::shared_ptr<EngineSession> session = std::make_shared<EngineSession>(loop);
};

TEST_F(EngineSessionTests, DeferredWorkRunsOnceAtItsTimeAndForgetsItself) {
    int runs = 0;
    session->perform(0.3, [&] { ++runs; });
    EXPECT_EQ(session->pendingWorkCount(), 1u);
    // The two advances add up to the delay of 0.3: the first shows that the work is not early, the
    // second that it runs as soon as it is due.
    loop.advance(0.29);
    EXPECT_EQ(runs, 0);
    loop.advance(0.01);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(session->pendingWorkCount(), 0u);
    loop.advance(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(EngineSessionTests, EndingTheSessionCancelsEverythingItSetUp) {
    int runs = 0;
    session->perform(0.3, [&] { ++runs; });
    session->end();
    EXPECT_EQ(session->pendingWorkCount(), 0u);
    loop.advance(5);
    EXPECT_EQ(runs, 0);
    // The session's own count could be zero while a timer still waited in the loop, so the loop is
    // checked as well.
    EXPECT_EQ(loop.pendingCount(), 0u);
    // Nothing can be scheduled on an ended session.
    session->perform(0.1, [&] { ++runs; });
    loop.advance(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(EngineSessionTests, WorkOfADiscardedSessionNeverRuns) {
    int runs = 0;
    session->perform(0.1, [&] { ++runs; });
    // Drops the fixture's pointer without calling end(), so cancellation has to come from the
    // session's destruction. Scheduled work that kept the session alive could still run here.
    session.reset();
    loop.advance(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(EngineSessionTests, EndingAFreshSessionDoesNothing) {
    session->end();
    // The repeated call checks that ending a session twice is harmless.
    session->end();
    EXPECT_TRUE(session->hasEnded());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// The element is built from the process identifier and the element number alone. Two records with
// the same pair therefore stand for the same element even when their window identifiers differ,
// which the tests of outdated and stale entries rely on.
std::shared_ptr<ManagedWindow> windowRecord(std::uint32_t identifier, std::int32_t processIdentifier,
                                            std::uint64_t element) {
    return std::make_shared<ManagedWindow>(WindowIdentifier(identifier),
                                           AccessibilityElement{platform::AXUIElement({}, processIdentifier, element)},
                                           processIdentifier, std::string("com.example.App"), false, "Window");
}

TEST_F(EngineSessionTests, WindowsAreFoundByTheirProcessUntilRemoved) {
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
    // Window 2 is the only one of process 20, so the lookup for that process must come back empty.
    session->removeWindow(*session->windows().at(WindowIdentifier(2)));
    EXPECT_TRUE(session->windowsOfProcess(20).empty());
    EXPECT_TRUE(session->lookupsMatchWindows());
}

TEST_F(EngineSessionTests, RemovingAnOutdatedRecordLeavesTheWindowThatReplacedIt) {
    // The element was managed, let go and managed again under a new identifier.
    const auto outdated = windowRecord(1, 10, 101);
    session->addWindow(outdated);
    session->removeWindow(*outdated);
    session->addWindow(windowRecord(2, 10, 101));
    // The outdated record shares element 101 and process 10 with window 2 and differs in its
    // identifier. A removal that went by element alone would erase the entry that now belongs to
    // window 2.
    session->removeWindow(*outdated);
    EXPECT_EQ(session->identifiersByElement().at(outdated->element), WindowIdentifier(2));
    EXPECT_EQ(session->windowsOfProcess(10), (std::set{WindowIdentifier(2)}));
    EXPECT_EQ(session->windows().size(), 1u);
    EXPECT_TRUE(session->lookupsMatchWindows());
}

// A sound session of two managed windows, one tiled; each case breaks one invariant and the
// check says which in its own words.
TEST_F(EngineSessionTests, ViolatedInvariantsNameWhatIsBroken) {
    const StripKey key{"D1", 1, 0};
    const std::set<std::string> connected{"D1"};
    const auto tiled = [] (EngineSession& s) -> ManagedWindow& { return *s.windows().at(WindowIdentifier(1)); };
    // The membership's, which the session is checked against.
    std::vector<Vacancy> vacancies;
    // An empty list of violations means that the change must leave the session sound.
    struct Case {
        std::string name;
        std::function<void(EngineSession&)> breakIt;
        std::vector<std::string> violations;
    };
    const std::vector<Case> cases = {
        {"sound", [](EngineSession&) {}, {}},
        {"an unmanaged window in a strip",
         [&](EngineSession& s) { s.strips.insert(WindowIdentifier(9), key, InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::keepsFocus); },
         {"The strip of display D1, Space 1, workspace 0 holds the window 9, which is neither managed nor closing."}},
        {"a closing window keeps its slot",
         [&](EngineSession& s) {
             // Window 9 is never added to the session. Its vacancy alone makes it count as
             // closing, which permits both the slot in the strip and the focus; without a vacancy,
             // the previous case reports the same slot.
             const auto closed = windowRecord(9, 10, 109);
             vacancies.push_back({closed, Rect(0, 0, 100, 100)});
             s.strips.insert(WindowIdentifier(9), key, InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::keepsFocus);
             s.focus.focusedWindow = WindowIdentifier(9);
         },
         {}},
        {"a vacancy of a managed window",
         [&](EngineSession& s) { vacancies.push_back({s.windows().at(WindowIdentifier(2)), Rect(0, 0, 100, 100)}); },
         {"The window 2 left a vacancy but is still managed."}},
        {"a tiled background tab", [&](EngineSession& s) { tiled(s).isBackgroundTab = true; },
         {"The window 1 is tiled and a background tab."}},
        {"a tiled minimised window", [&](EngineSession& s) { tiled(s).isMinimized = true; },
         {"The window 1 is tiled and minimised."}},
        {"a minimised window being restored",
         [&](EngineSession& s) {
             tiled(s).isMinimized = true;
             // The transition is what makes the difference: the previous case sets the same
             // minimised flag without it and is reported.
             tiled(s).transition = ManagedWindow::Transition{WindowTransition::restoring, 5};
         },
         {}},
        {"a strip on a display that is gone",
         [&](EngineSession& s) { s.strips.setStrip({"D2", 1, 0}, Strip()); },
         {"The strip of display D2, Space 1, workspace 0 lies on a display that is not connected."}},
        {"focus on a forgotten window", [](EngineSession& s) { s.focus.focusedWindow = WindowIdentifier(7); },
         {"The focus names the window 7, which is neither managed nor closing."}},
        {"two windows with one number",
         [](EngineSession& s) {
             s.windows().at(WindowIdentifier(1))->windowNumber = 40;
             s.windows().at(WindowIdentifier(2))->windowNumber = 40;
         },
         {"The window 1 and the window 2 share the window number 40."}},
        {"a stale element lookup",
         [](EngineSession& s) { s.addWindow(windowRecord(3, 10, 101)); },
         {"The lookups by element and by process disagree with the window table."}},
        {"a broken strip",
         [&](EngineSession& s) { s.strips.edit(key, [](Strip& strip) { strip.focusedColumnIndex = 4; return true; }); },
         {"In the strip of display D1, Space 1, workspace 0: The focused index 4 lies outside the 1 columns."}},
    };
    for (const auto& c : cases) {
        platform::ManualRunLoop caseLoop;
        auto subject = std::make_shared<EngineSession>(caseLoop);
        subject->addWindow(windowRecord(1, 10, 101));
        subject->addWindow(windowRecord(2, 10, 102));
        // Tiles window 1 and leaves window 2 managed but untiled. The strip thus has one column,
        // which is why a focused index of 4 is out of range in the last case.
        subject->strips.insert(WindowIdentifier(1), key, InsertionPosition::end(), ColumnWidth::proportion(0.5), Focusing::takesFocus);
        subject->focus.focusedWindow = WindowIdentifier(1);
        // The cases capture this one list by reference, so it is emptied before each break;
        // otherwise a vacancy from one case would be checked in the next.
        vacancies.clear();
        c.breakIt(*subject);
        // Compares the whole list, so an additional violation fails the case just as a missing one
        // does.
        EXPECT_EQ(subject->violatedInvariants(connected, vacancies), c.violations) << c.name;
    }
}

}  // namespace
}  // namespace ovra
