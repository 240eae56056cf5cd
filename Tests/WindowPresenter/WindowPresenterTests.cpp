/*
 * Tests how the presenter creates, reuses, replaces and deletes the settings and guided start
 * windows. A closed settings window is kept for the next time, but asking for a particular pane
 * replaces an open one; a closed guided start is forgotten at once. A window that is dropped is
 * hidden first and deleted later, so tests hold it in a QPointer, check that it is hidden, call
 * settle() and expect the pointer to be null. The fixture builds the presenter last and destroys
 * it before the services it was given.
 */
#include "Ovra/Interface/WindowPresenter.hpp"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"
#include "Ovra/System/CommandLineTool.hpp"
#include "Ovra/System/LoginItem.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"
#include "Settings/SettingsFixture.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

using Pane = SettingsView::Pane;

// Qt allows one application object per process and keeps referring to argc and argv, so all of
// them are static. The object is never deleted, which keeps it out of the destruction of statics
// at exit.
QApplication& presenterApplication() {
    static int argc = 1;
    static char name[] = "WindowPresenterTests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The simulated Mac, the store, the hot key host and environment() are inherited from
// GuidedStartFixture.
class WindowPresenterTests : public ::testing::Test, protected test::GuidedStartFixture {
protected:
    WindowPresenterTests() {
        // No widget can be created before the application object exists, so this comes before the
        // presenter.
        presenterApplication();
        mac.desktop.addDisplay({"Built-in Retina Display", Rect{0, 0, 1512, 982}, "37D8832A-2D66-02CA-B9F7-8F30A301B230"});
        // Finishes whatever work the new display queued before the presenter is built.
        mac.loop.runUntilIdle();
        presenter = std::make_unique<WindowPresenter>(
            SettingsEnvironment{*store, updater, loginItem, commandLineTool, "1.4.2", *mac.desktop.displayList(),
                                *mac.desktop.workspace(), recordingHost},
            environment());
    }
    ~WindowPresenterTests() override {
        // Reset by hand so that clean-up the presenter left on the loop can run while the
        // fixture's other members still exist.
        presenter.reset();
        mac.loop.runUntilIdle();
    }

    // Windows depend on two queues, Qt's events and the simulated run loop. Qt goes first, so loop
    // work that its events queue is done in the same call.
    void settle() {
        QApplication::processEvents();
        mac.loop.runUntilIdle();
    }

    // The index of the first step of that kind in the guided start's sequence.
    static int stepIndex(GuidedStartView& view, GuidedStartStep::Kind kind) {
        const auto steps = view.steps();
        for (std::size_t index = 0; index < steps.size(); ++index) {
            if (steps[index].kind == kind) return static_cast<int>(index);
        }
        // Not in the sequence. Callers must check for this, since stepTo() would silently do
        // nothing with it.
        return -1;
    }
    // Moves forwards only; an index at or before the current step changes nothing. The index must
    // exist in the sequence, because reaching it is what ends the loop.
    static void stepTo(GuidedStartView& view, int index) {
        while (view.stepIndex() < index) view.go(1);
    }

    test::TemporaryDirectory directory;
    // The empty weak pointer gives an updater without a delegate.
    sim::SimulatedSoftwareUpdater updater{std::weak_ptr<const platform::UpdaterDelegate>()};
    LoginItem loginItem{std::make_shared<test::FakeLoginAgentService>(), test::discardedLog()};
    CommandLineTool commandLineTool{directory.path() / "Ovra.app", directory.path() / "bin" / "ovra"};
    test::RecordingHost recordingHost;
    std::unique_ptr<WindowPresenter> presenter;
};

TEST_F(WindowPresenterTests, SettingsWindowIsReusedAndShownAgainOnThePaneItLastShowed) {
    presenter->showSettings();
    SettingsWindow* window = presenter->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view().selection(), Pane::general);
    // With this attribute Qt would delete the window on closing, and the presenter could not show
    // it again.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

    presenter->showSettings();
    EXPECT_EQ(presenter->settingsWindow(), window);

    // A pane other than the initial one, so that a window that started over would be noticed
    // below.
    window->view().select(Pane::rules);
    window->close();
    // Gives a pending deletion the chance to run, so the check below means kept, not merely still
    // waiting to be deleted.
    settle();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(presenter->settingsWindow(), window) << "a closed settings window is kept";

    presenter->showSettings();
    EXPECT_EQ(presenter->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view().selection(), Pane::rules);
    EXPECT_NE(window->paneWidget(), nullptr) << "the pane is built again when shown again";
}

TEST_F(WindowPresenterTests, SettingsOnAPaneReplacesTheOpenWindowByANewOne) {
    presenter->showSettings();
    presenter->settingsWindow()->view().select(Pane::layout);
    // A QPointer becomes null when its window is deleted, where a plain pointer would dangle.
    QPointer<SettingsWindow> old = presenter->settingsWindow();

    presenter->showSettings(Pane::shortcuts);
    SettingsWindow* replacement = presenter->settingsWindow();
    ASSERT_NE(replacement, nullptr);
    // The old window still exists at this point, so the new one cannot have been given the same
    // address.
    EXPECT_NE(replacement, old.data());
    // The new window starts on the requested pane: neither the general pane nor the earlier layout
    // pane is in its history.
    EXPECT_EQ(replacement->view().history(), std::vector<Pane>{Pane::shortcuts});
    EXPECT_TRUE(replacement->isVisible());
    ASSERT_FALSE(old.isNull());
    EXPECT_FALSE(old->isVisible()) << "the old window is closed at once";

    settle();
    EXPECT_TRUE(old.isNull()) << "and deleted on the next turn of the run loop";
    EXPECT_EQ(presenter->settingsWindow(), replacement);
}

TEST_F(WindowPresenterTests, GuidedStartGivesWayToTheShortcutsPaneAndComesBackWhereItWas) {
    presenter->showGuidedStart();
    GuidedStartWindow* guidedStart = presenter->guidedStartWindow();
    ASSERT_NE(guidedStart, nullptr);
    EXPECT_TRUE(guidedStart->isVisible());
    EXPECT_EQ(guidedStart->windowTitle(), "Welcome to Ovra");
    EXPECT_TRUE(presenter->isObservingGuidedStart());
    // Any step but the first would do: it tells a window that was kept from one that started again
    // at 0.
    stepTo(guidedStart->view(), 2);
    settle();

    presenter->showSettings();
    // Opened beforehand so that the guided start's request meets an open settings window and has
    // to replace it.
    QPointer<SettingsWindow> earlier = presenter->settingsWindow();
    guidedStart->view().showShortcuts();
    settle();
    ASSERT_NE(presenter->settingsWindow(), nullptr);
    EXPECT_EQ(presenter->settingsWindow()->view().selection(), Pane::shortcuts);
    EXPECT_TRUE(presenter->settingsWindow()->isVisible());
    EXPECT_TRUE(earlier.isNull()) << "the earlier settings window was replaced";
    EXPECT_EQ(QApplication::activeWindow(), presenter->settingsWindow());

    presenter->showGuidedStart();
    settle();
    EXPECT_EQ(presenter->guidedStartWindow(), guidedStart) << "an open guided start is only brought forward";
    EXPECT_EQ(guidedStart->view().stepIndex(), 2);
    EXPECT_TRUE(guidedStart->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), guidedStart);
    EXPECT_TRUE(presenter->settingsWindow()->isVisible());
}

TEST_F(WindowPresenterTests, ClosingTheGuidedStartInALessonClearsThePracticeStripAndForgetsTheWindow) {
    presenter->showGuidedStart();
    QPointer<GuidedStartWindow> guidedStart = presenter->guidedStartWindow();
    const int lesson = stepIndex(guidedStart->view(), GuidedStartStep::Kind::lesson);
    ASSERT_GE(lesson, 0);
    stepTo(guidedStart->view(), lesson);
    settle();
    ASSERT_NE(host.current, nullptr) << "the lesson's strip receives the hot keys";
    // Leaves only the calls made by closing, so that the positions checked below count from there.
    host.calls.clear();

    guidedStart->close();
    // Checked without settle(): the strip must be gone by the time close() returns, not when the
    // window is deleted.
    EXPECT_EQ(host.current, nullptr);
    ASSERT_GE(host.calls.size(), 2u);
    // Only the first two calls are fixed; others may follow, which is why the last one is checked
    // separately. The size check above keeps begin() + 2 within the list.
    EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + 2),
              (std::vector<std::string>{"none", "register"}));
    EXPECT_EQ(host.calls.back(), "register") << "the hot keys are registered again last";
    EXPECT_EQ(presenter->guidedStartWindow(), nullptr);
    EXPECT_FALSE(presenter->isObservingGuidedStart());
    settle();
    EXPECT_TRUE(guidedStart.isNull());

    presenter->showGuidedStart();
    ASSERT_NE(presenter->guidedStartWindow(), nullptr);
    EXPECT_EQ(presenter->guidedStartWindow()->view().stepIndex(), 0) << "a fresh guided start from its first step";
    EXPECT_TRUE(presenter->isObservingGuidedStart());
}

TEST_F(WindowPresenterTests, FinishingRecordsTheGuidedStartAsDoneAndClosesIt) {
    ASSERT_FALSE(store->preferences().hasCompletedGuidedStart);
    presenter->showGuidedStart();
    QPointer<GuidedStartWindow> guidedStart = presenter->guidedStartWindow();
    GuidedStartView& view = guidedStart->view();
    stepTo(view, static_cast<int>(view.steps().size()) - 1);
    settle();
    ASSERT_EQ(view.shownStep().kind, GuidedStartStep::Kind::finish);

    // The finish page's own button: the window closes under the call.
    view.pressPrimary();
    EXPECT_TRUE(store->preferences().hasCompletedGuidedStart);
    EXPECT_EQ(presenter->guidedStartWindow(), nullptr);
    EXPECT_EQ(host.current, nullptr);
    // The button's call was still running inside the view when the window closed, so the window
    // has to outlive it. Deletion waits for settle().
    ASSERT_FALSE(guidedStart.isNull());
    EXPECT_FALSE(guidedStart->isVisible());
    settle();
    EXPECT_TRUE(guidedStart.isNull());
}

TEST_F(WindowPresenterTests, WindowsClosedJustBeforeThePresenterGoesAreDeletedWithIt) {
    presenter->showGuidedStart();
    QPointer<GuidedStartWindow> guidedStart = presenter->guidedStartWindow();
    presenter->showSettings();
    // Replaces the settings window just shown. With the guided start closed next and no settle()
    // in between, both old windows are still waiting to be deleted when the presenter goes.
    presenter->showSettings(Pane::setup);
    guidedStart->close();
    presenter.reset();
    // Already null although the loop has not run, so the presenter's destructor deletes waiting
    // windows itself.
    EXPECT_TRUE(guidedStart.isNull());
    mac.loop.runUntilIdle();  // the pending clean-up finds no presenter and does nothing
}

}  // namespace
}  // namespace ovra
