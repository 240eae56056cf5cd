/*
 * Checks how the engine keeps up with windows and applications: first through the notifications of
 * a simulated desktop, then through the periodic reconciliation that catches what went unreported.
 * A test starts the engine, changes the desktop, lets pending work run with settle() or moves the
 * clock with advance(), and reads the result from the session, the strips or
 * ApplicationObservation. Many expected times rest on one schedule: the first reconciliation comes
 * two seconds after the start, and the spacing then doubles to eight seconds while nothing
 * happens. Changing that schedule therefore shifts the waits throughout these tests.
 */
#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using Columns = std::vector<std::vector<std::uint32_t>>;

class ObservationTests : public EngineFixture {
protected:
    // The engine is not started here, so a test can still launch another application or make
    // observer creation fail before it calls start().
    ObservationTests() {
        editor = application("com.example.Editor")
                     .window("Notes", Rect(100, 100, 600, 500), notes)
                     .window("Drafts", Rect(200, 100, 600, 500), drafts)
                     .activate();
    }

    ApplicationObservation& observation() { return engine().applicationObservation(); }

    // The times at which a reconciliation read the application's window list.
    std::vector<double> reconciliationTimes(double until, double step = 0.25) {
        std::vector<double> times;
        const double begin = clock->monotonicTime();
        std::size_t seen = windowListReads();
        // The tolerance keeps rounding in the summed steps from adding one step too many when the
        // elapsed time falls just short of the limit.
        while (clock->monotonicTime() - begin < until - 1e-9) {
            advance(step);
            // A time is the end of the step in which the count rose, so with the default step a
            // read at 2.1 s would be listed as 2.25. Several reads within one step give a single
            // entry.
            if (const auto reads = windowListReads(); reads != seen) {
                times.push_back(clock->monotonicTime() - begin);
                seen = reads;
            }
        }
        return times;
    }
    std::size_t windowListReads() const {
        std::size_t count = 0;
        for (const auto& request : desktop.requests()) {
            // Reconciliation is recognised by a read that asks for the window list and nothing
            // else. Adding another attribute to that request would make the count stay at zero.
            if (request.kind == sim::RequestKind::read && request.processIdentifier == editor &&
                request.names == std::vector<std::string>{platform::AXAttribute::windows}) {
                ++count;
            }
        }
        return count;
    }

    std::int32_t editor = 0;
    std::uint32_t notes = 0;
    std::uint32_t drafts = 0;
};

TEST_F(ObservationTests, ACreatedWindowIsAdmittedFiftyMillisecondsLater) {
    // Of an application in the background: the frontmost one's focused window is adopted at once.
    const auto terminal = launch("com.example.Terminal");
    start();
    advance(1);
    const auto later = open(terminal, "Later", Rect(300, 100, 600, 500));
    // The two waits, 49 ms and 1 ms, pin the delay from both sides: still unknown just before 50
    // ms, admitted and tiled at 50 ms.
    advance(0.049);
    EXPECT_FALSE(managed(later));
    advance(0.001);
    ASSERT_TRUE(managed(later));
    EXPECT_TRUE(engine().isTiled(*managed(later)));
}

TEST_F(ObservationTests, ADestroyedWindowIsForgotten) {
    start();
    // The record is fetched while the window is still known, because its identifier is needed for
    // the lookup after the closing.
    const auto record = managed(notes);
    desktop.closeWindow(notes);
    settle();
    EXPECT_EQ(session().windows().count(record->identifier), 0u);
    advance(StripMembership::vacancyGracePeriod);  // its place is held that long
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
}

TEST_F(ObservationTests, MinimisingAndRestoringTakeAWindowOutOfItsStripAndBack) {
    start();
    desktop.setMinimized(notes, true);
    settle();
    const auto record = managed(notes);
    EXPECT_FALSE(engine().isTiled(*record));
    EXPECT_TRUE(record->isMinimized);
    EXPECT_EQ(record->minimizedSince, clock->monotonicTime());
    advance(1);
    desktop.setMinimized(notes, false);
    settle();
    EXPECT_TRUE(engine().isTiled(*record));
    EXPECT_FALSE(record->isMinimized);
}

TEST_F(ObservationTests, HidingAnApplicationTakesAllItsWindowsOutAndShowingBringsThemBack) {
    start();
    desktop.setApplicationHidden(editor, true);
    settle();
    // The columns are empty without any wait for the vacancy grace period, unlike after a closing,
    // where the place is held for a while.
    EXPECT_TRUE(activeColumns().empty());
    desktop.setApplicationHidden(editor, false);
    settle();
    EXPECT_EQ(activeColumns().size(), 2u);
}

TEST_F(ObservationTests, AFocusChangeOfTheSystemBecomesTheEnginesFocus) {
    start();
    // The focus is moved to one window and then to the other, so the test cannot pass merely
    // because one of them had it from the start.
    desktop.focusWindow(notes);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(notes));
    desktop.focusWindow(drafts);
    settle();
    EXPECT_EQ(session().focus.focusedWindow, identifier(drafts));
}

TEST_F(ObservationTests, ReconciliationBacksOffWhileNothingHappens) {
    start();
    // The gaps are 2, 4, 8, 8 and 8 seconds: the interval doubles after a quiet reconciliation
    // until it reaches eight.
    EXPECT_EQ(reconciliationTimes(31), (std::vector<double>{2, 6, 14, 22, 30}));
}

TEST_F(ObservationTests, ANotificationBringsALongReconciliationIntervalBackToTwoSeconds) {
    start();
    advance(10);  // reconciled at 2 and 6; the next one is due at 14
    desktop.setWindowFrame(notes, Rect(120, 100, 600, 500));
    // Times count from the tenth second, so these are seconds 12 and 16. The pending run at 14 is
    // replaced by one two seconds after the move, and the gap then doubles to four again.
    EXPECT_EQ(reconciliationTimes(7), (std::vector<double>{2, 6}));
}

TEST_F(ObservationTests, ANotificationWhileTheIntervalIsTwoSecondsLeavesTheCountdownAlone) {
    start();
    advance(1.5);
    desktop.setWindowFrame(notes, Rect(120, 100, 600, 500));
    // The run due at second 2 still comes, half a second after the move at 1.5. Restarting the
    // countdown would put it at 3.5, outside the one second watched here, and a stream of
    // notifications could then postpone it indefinitely.
    EXPECT_EQ(reconciliationTimes(1), (std::vector<double>{0.5}));
}

TEST_F(ObservationTests, ReconciliationForgetsAWindowWhoseClosingWentUnreported) {
    start();
    desktop.setDropsNotification(editor, platform::AXNotification::elementDestroyed, true);
    const auto record = managed(notes);
    desktop.closeWindow(notes);
    settle();
    // With the notification dropped, the engine still lists the closed window. The reconciliation
    // at two seconds finds it gone, and its slot in the strip is then held for the grace period as
    // usual.
    EXPECT_EQ(session().windows().count(record->identifier), 1u);
    advance(2);
    EXPECT_EQ(session().windows().count(record->identifier), 0u);
    advance(StripMembership::vacancyGracePeriod);
    EXPECT_EQ(activeColumns(), (Columns{{drafts}}));
}

TEST_F(ObservationTests, ReconciliationReadsTitles) {
    start();
    desktop.setWindowTitle(notes, "Renamed");
    advance(2);
    EXPECT_EQ(managed(notes)->title, "Renamed");
}

TEST_F(ObservationTests, ATiledWindowOffScreenInTwoReconciliationsBecomesABackgroundTab) {
    // The old tab leaves the screen too late for the new one to take its slot at once.
    desktop.setTabSwitchLag(editor, 1.0);
    start();
    advance(0.2);
    const auto tab = desktop.addTab(drafts, window("Second tab", Rect(200, 100, 600, 500)));
    advance(2);  // first reconciliation: the hidden tab stays tiled
    const auto hidden = managed(drafts);
    EXPECT_TRUE(engine().isTiled(*hidden));
    EXPECT_EQ(hidden->consecutiveOffScreenObservations, 1);
    // One observation off screen is not enough to untile a window; the second one, within these
    // four seconds, turns it into a background tab.
    advance(4);
    EXPECT_TRUE(hidden->isBackgroundTab);
    EXPECT_FALSE(engine().isTiled(*hidden));
    ASSERT_TRUE(managed(tab));
    EXPECT_TRUE(engine().isTiled(*managed(tab)));

    desktop.selectTab(drafts);
    // Eight seconds is the longest gap between reconciliations, so at least one has run since the
    // tab was selected.
    advance(8);
    EXPECT_FALSE(hidden->isBackgroundTab);
    EXPECT_EQ(hidden->consecutiveOffScreenObservations, 0);
}

TEST_F(ObservationTests, AnApplicationInTransitionIsLeftAlone) {
    start();
    desktop.focusWindow(drafts);
    settle();
    // The transition is set on one window but holds back the whole application. The 0.1 s wait
    // below is past the 50 ms admission delay and well before the 1.2 s deadline, so the new
    // window would otherwise have been admitted.
    managed(notes)->transition = ManagedWindow::Transition{WindowTransition::minimizing, clock->monotonicTime() + 1.2};
    desktop.focusWindow(notes);
    const auto later = open(editor, "Later", Rect(300, 100, 600, 500));
    advance(0.1);
    EXPECT_EQ(session().focus.focusedWindow, identifier(drafts));
    EXPECT_FALSE(managed(later));
    // Its miniaturisation still reaches the engine.
    desktop.setMinimized(drafts, true);
    settle();
    EXPECT_FALSE(engine().isTiled(*managed(drafts)));
}

TEST_F(ObservationTests, ATerminatedApplicationIsForgotten) {
    start();
    desktop.terminateApplication(editor);
    settle();
    EXPECT_TRUE(session().windows().empty());
    EXPECT_TRUE(observation().observedApplications().empty());
    advance(StripMembership::vacancyGracePeriod);
    EXPECT_TRUE(activeColumns().empty());
    EXPECT_FALSE(engine().applicationRequests.contains(editor));
}

TEST_F(ObservationTests, OnlyRegularApplicationsAreObserved) {
    start();
    const auto helper = launch("com.example.Helper", platform::ActivationPolicy::accessory);
    const auto player = launch("com.example.Player");
    settle();
    EXPECT_EQ(observation().observedApplications().count(helper), 0u);
    EXPECT_EQ(observation().applicationsAwaitingObservation().count(helper), 0u);
    EXPECT_EQ(observation().observedApplications().count(player), 1u);
}

TEST_F(ObservationTests, AnApplicationThatCannotBeObservedYetIsRetriedAtEveryReconciliation) {
    // The failure has to be in place before the start, which makes the first attempt to observe
    // the application.
    desktop.setObserverCreationFailure(editor, platform::AXError::cannotComplete);
    start();
    EXPECT_EQ(observation().applicationsAwaitingObservation().count(editor), 1u);
    EXPECT_FALSE(managed(notes));
    desktop.setObserverCreationFailure(editor, std::nullopt);
    advance(2);
    EXPECT_EQ(observation().applicationsAwaitingObservation().count(editor), 0u);
    EXPECT_EQ(observation().observedApplications().count(editor), 1u);
    EXPECT_TRUE(managed(notes));
}

TEST_F(ObservationTests, AReconciliationAnswerForAnApplicationNoLongerObservedIsDropped) {
    start();
    auto& requests = queue(editor);
    requests.hold();
    advance(2);  // the read is queued and waits
    ASSERT_GT(requests.heldCount(), 0u);
    // The termination arrives while the application still answers.
    observation().forget(editor);
    // The answer now arrives for a forgotten application. Accepting it would bring its windows
    // back into the session, and leaving the read marked as running would show in the last check.
    requests.release();
    settle();
    EXPECT_TRUE(session().windows().empty());
    EXPECT_TRUE(observation().applicationsBeingReconciled().empty());
}

TEST_F(ObservationTests, TheMouseMonitorsFollowTheSessionAndTheFocusFollowsMouseSetting) {
    start();
    EXPECT_EQ(observation().pointerButtonMonitorCount(), 2u);  // left button down and up
    EXPECT_FALSE(observation().monitorsPointerMovement());
    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = true; });
    settle();
    EXPECT_TRUE(observation().monitorsPointerMovement());
    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = false; });
    settle();
    EXPECT_FALSE(observation().monitorsPointerMovement());
    // The setting is switched on again so that stop() itself has to remove the movement monitor;
    // otherwise the check after it would hold already.
    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = true; });
    settle();
    engine().stop();
    EXPECT_EQ(observation().pointerButtonMonitorCount(), 0u);
    EXPECT_FALSE(observation().monitorsPointerMovement());
}

TEST_F(ObservationTests, WithoutGlobalMonitorsTheEngineRunsWithoutThem) {
    desktop.setEventMonitorsAvailable(false);
    changePreferences([](Preferences& preferences) { preferences.focusFollowsMouse = true; });
    start();
    EXPECT_TRUE(engine().isRunning);
    EXPECT_TRUE(observation().pointerButtonMonitorCount() == 0);
    EXPECT_FALSE(observation().monitorsPointerMovement());
}

TEST_F(ObservationTests, ASlowApplicationHasAtMostOneReadInFlight) {
    start();
    auto& requests = queue(editor);
    requests.hold();
    advance(2);
    // One read may queue more than one request, so the later count is compared with this one
    // instead of with a fixed number.
    const auto queued = requests.heldCount();
    ASSERT_GT(queued, 0u);
    advance(12);  // the reconciliations at 6 and 14 s find the first read still waiting
    EXPECT_EQ(requests.heldCount(), queued);
    EXPECT_EQ(observation().applicationsBeingReconciled().count(editor), 1u);
    requests.release();
    settle();
    EXPECT_TRUE(observation().applicationsBeingReconciled().empty());
}

TEST_F(ObservationTests, AReconciliationAnswerAfterAStopIsDropped) {
    start();
    queue(editor).hold();
    advance(2);
    engine().stop();
    start();
    // The count is taken after the restart and before the release, so a late answer from the
    // earlier run that still had an effect would show as a difference.
    const auto windows = session().windows().size();
    queue(editor).release();
    settle();
    EXPECT_TRUE(observation().applicationsBeingReconciled().empty());
    EXPECT_EQ(session().windows().size(), windows);
}

}  // namespace
}  // namespace ovra::test
