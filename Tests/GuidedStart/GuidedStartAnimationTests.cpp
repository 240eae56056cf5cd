/*
 * Steps the guided start window through its animations on a simulated clock and checks the frames
 * in between as well as the final state. A test changes the step or a model, runs the loop until
 * idle so that posted work arrives, then advances the clock: a few hundredths of a second to catch
 * the movement underway, a full second to let it end. SymbolReplacement is also tested alone, on
 * its own loop. Replaced widgets are deleted through Qt's deferred deletion, so the tests flush
 * those events before they count or look for survivors.
 */
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"
#include "GuidedStart/Snapshot.hpp"
#include "Ovra/Interface/GuidedStart/FinishStepView.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartPageArea.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartWindow.hpp"
#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"
#include "Ovra/Interface/GuidedStart/SetupStepView.hpp"
#include "Ovra/Interface/GuidedStart/SymbolReplacement.hpp"
#include "Ovra/Interface/GuidedStart/WelcomeStepView.hpp"

namespace ovra {
namespace {

using Drawn = SymbolReplacement::Drawn;

class GuidedStartAnimationTests : public ::testing::Test, protected test::GuidedStartFixture {
protected:
    // Qt widgets need an application object first, so it is obtained here, before a test body can
    // call open().
    GuidedStartAnimationTests() { test::widgetApplication(); }

    std::unique_ptr<GuidedStartWindow> open() {
        auto window = std::make_unique<GuidedStartWindow>(environment(), [] {}, [] {});
        window->show();
        mac.loop.runUntilIdle();
        return window;
    }

    // Handles the posted work but does not advance the clock, so right after this call a page
    // change is still at its first frame: the coming page is a full width away with opacity 0.
    void go(GuidedStartWindow& window, int delta) {
        window.view().go(delta);
        mac.loop.runUntilIdle();
    }

    // The pages still alive in the page area once replaced pages are deleted.
    static int pagesLeft(GuidedStartWindow& window) {
        // deleteLater() takes effect only when its event is delivered, and no Qt event loop runs
        // in these tests, so the events are sent by hand. Only direct children are counted,
        // because the widgets inside a page are not pages.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(window.pageArea().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size());
    }

    // How far the page is drawn to the right of its place, in points.
    static int shift(GuidedStartWindow& window, const QWidget* page) {
        // Both rectangles are in the page area's coordinates; a negative result means the page is
        // to the left of its place.
        return page->geometry().left() - window.pageArea().restingFrame().left();
    }
};

TEST_F(GuidedStartAnimationTests, ThePagesSlideAndFadeTowardsTheLeadingEdgeForwardAndTheTrailingEdgeBack) {
    auto window = open();
    const int width = window->pageArea().width();
    struct Case {
        int delta;
        int comingFrom;  // +1 from the right (trailing), −1 from the left (leading)
        std::string picture;
    };
    // The order matters: the window opens on the first step, where going back does nothing.
    // Forward leads to the setup page, and back from there gives the welcome page checked after
    // the loop.
    for (const Case& each : std::vector<Case>{{1, 1, "forward"}, {-1, -1, "back"}}) {
        SCOPED_TRACE(each.picture);
        QWidget* old = window->page();
        go(*window, each.delta);
        QWidget* coming = window->page();
        ASSERT_NE(coming, old);
        ASSERT_EQ(window->pageArea().leavingPage(), old);
        EXPECT_EQ(shift(*window, coming), each.comingFrom * width);  // it starts outside, unseen
        EXPECT_EQ(GuidedStartPageArea::opacity(*coming), 0);

        mac.loop.advance(0.08);
        // Multiplying by the direction lets both cases share the same bounds. Going back, the page
        // starts at -width, which times -1 is width, so the distance left must again lie between 0
        // and width.
        const int comingShift = shift(*window, coming) * each.comingFrom;
        EXPECT_GT(comingShift, 0);
        EXPECT_LT(comingShift, width);
        EXPECT_GT(GuidedStartPageArea::opacity(*coming), 0);
        EXPECT_LT(GuidedStartPageArea::opacity(*coming), 1);
        // The old page leaves the other way.
        EXPECT_LT(shift(*window, old) * each.comingFrom, 0);
        EXPECT_GT(GuidedStartPageArea::opacity(*old), 0);
        EXPECT_LT(GuidedStartPageArea::opacity(*old), 1);
        test::snapshot(*window, "guided-start-transition-" + each.picture + "-underway");

        mac.loop.advance(1);
        EXPECT_FALSE(window->pageArea().isChanging());
        EXPECT_EQ(window->pageArea().leavingPage(), nullptr);
        EXPECT_EQ(window->page(), coming);
        EXPECT_EQ(coming->geometry(), window->pageArea().restingFrame());
        EXPECT_EQ(coming->graphicsEffect(), nullptr);  // drawn fully opaque
        EXPECT_EQ(pagesLeft(*window), 1);
        test::snapshot(*window, "guided-start-transition-" + each.picture + "-done");
    }
    // Going back builds a new welcome page instead of reusing the first one, as the ASSERT_NE in
    // the loop requires.
    EXPECT_NE(dynamic_cast<WelcomeStepView*>(window->page()), nullptr);
}

TEST_F(GuidedStartAnimationTests, ASecondStepDuringATransitionEndsOnTheRightPageWithNothingLeftOver) {
    auto window = open();
    // A QPointer turns null when its widget is destroyed, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<QWidget> welcome = window->page();
    go(*window, 1);
    mac.loop.advance(0.1);
    QWidget* setup = window->page();
    // Taken 0.1 seconds into the first change. The next go() does not advance the clock, so the
    // page must still be at exactly this shift when it turns from coming to leaving; a jump to its
    // resting place would show up here.
    const int setupShift = shift(*window, setup);
    go(*window, 1);
    // The page that was coming in leaves from where it was; the first one is gone at once.
    EXPECT_EQ(window->pageArea().leavingPage(), setup);
    EXPECT_EQ(shift(*window, setup), setupShift);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(welcome.isNull());

    mac.loop.advance(1);
    auto* lesson = dynamic_cast<LessonStepView*>(window->page());
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(lesson->model().lesson(), Lesson::focus);
    EXPECT_EQ(lesson->geometry(), window->pageArea().restingFrame());
    EXPECT_EQ(pagesLeft(*window), 1);

    // Closed in the middle of a change: the frames still due find nothing to move.
    go(*window, 1);
    mac.loop.advance(0.1);
    window.reset();
    mac.loop.advance(1);
}

TEST_F(GuidedStartAnimationTests, CapsulesGrowAndShrinkOnASpringAndAShorterListIsShownAtOnce) {
    auto window = open();
    StepCapsulesView& capsules = *window->capsules();
    // There is one capsule for each of the eight steps: the current one is 20 wide, the others 7.
    const std::vector<double> atRest = {20, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(capsules.widths(), atRest);
    go(*window, 1);
    mac.loop.advance(0.05);
    // Capsule 0 shrinks from 20 while capsule 1 grows from 7, so both must lie strictly between
    // the two widths. Capsule 2 takes no part and stays at exactly 7.
    const auto underway = capsules.widths();
    for (int index : {0, 1}) {
        EXPECT_GT(underway[index], 7) << index;
        EXPECT_LT(underway[index], 20) << index;
    }
    EXPECT_EQ(underway[2], 7);
    mac.loop.advance(1);
    EXPECT_EQ(capsules.widths(), (std::vector<double>{7, 20, 7, 7, 7, 7, 7, 7}));
    GuidedStartStyle style;
    EXPECT_EQ(capsules.colors()[1], style.accent());
    EXPECT_EQ(capsules.colors()[0], style.rule());

    // Swipes switched off on the finish page: one capsule fewer, none marked, and the page
    // stays where it is.
    while (window->view().stepIndex() < 7) window->view().go(1);
    mac.loop.runUntilIdle();
    // Lets the last capsule come to rest, so that the exact widths checked next come from the
    // shorter list and not from an animation still running.
    mac.loop.advance(1);
    store.change([](Preferences& preferences) { preferences.swipeFingerCount = 0; });
    mac.loop.runUntilIdle();
    // Seven capsules of width 7. The step index is still 7 while the capsules now run from 0 to 6,
    // so none is marked. The clock has not moved since the change, which shows that the shorter
    // list skips the animation.
    EXPECT_EQ(capsules.widths(), std::vector<double>(7, 7));
    EXPECT_FALSE(window->pageArea().isChanging());
    EXPECT_NE(dynamic_cast<FinishStepView*>(window->page()), nullptr);
    // Back from index 7 leads to index 6, the last of the seven capsules, which now grows like any
    // newly current one.
    go(*window, -1);
    mac.loop.advance(0.05);
    EXPECT_GT(capsules.widths()[6], 7);
    EXPECT_LT(capsules.widths()[6], 20);
}

TEST(SymbolReplacementTests, TheOldSymbolShrinksAndFadesAsTheNewOneGrowsIn) {
    test::widgetApplication();
    platform::ManualRunLoop loop;
    const QColor muted(Qt::gray);
    const QColor success(Qt::green);
    SymbolReplacement symbol(loop, SpringCurve{0.35, 0.825}, "circle", muted);
    // At rest the symbol is a single entry with full opacity and scale.
    EXPECT_EQ(symbol.drawn(), (std::vector<Drawn>{{"circle", muted, 1, 1}}));

    symbol.set("circle", success);  // a colour alone changes at once
    EXPECT_EQ(symbol.drawn(), (std::vector<Drawn>{{"circle", success, 1, 1}}));
    EXPECT_FALSE(symbol.animation().isRunning());

    symbol.set("checkmark.circle.fill", success);
    loop.advance(0.04);
    // While a replacement runs there are two entries, the old symbol first and the new one second.
    // The size is asserted because the checks below index both.
    const auto underway = symbol.drawn();
    ASSERT_EQ(underway.size(), 2u);
    EXPECT_EQ(underway[0].name, "circle");
    EXPECT_EQ(underway[1].name, "checkmark.circle.fill");
    EXPECT_LT(underway[0].opacity, 1);
    EXPECT_LT(underway[0].scale, 1);
    EXPECT_GT(underway[1].opacity, 0);
    EXPECT_LT(underway[1].scale, 1);
    loop.advance(1);
    EXPECT_EQ(symbol.drawn(), (std::vector<Drawn>{{"checkmark.circle.fill", success, 1, 1}}));
    EXPECT_EQ(loop.pendingCount(), 0u);  // the ticks end with the replacement
}

TEST_F(GuidedStartAnimationTests, CompletingALessonTurnsTheBandOnASpringAndReplacesTheTarget) {
    auto window = open();
    while (window->view().stepIndex() < 2) go(*window, 1);
    // Lets the page change end before the goal line is examined, so that the later frames show
    // only the lesson's completion.
    mac.loop.advance(1);
    auto* page = dynamic_cast<LessonStepView*>(window->page());
    ASSERT_NE(page, nullptr);
    LessonGoalLine& goal = *page->goalLine();
    GuidedStartStyle style;
    QColor accent = style.accent();
    // The band carries the accent colour at alpha 0.1 before completion and the success colour at
    // the same alpha afterwards; the animation runs between these two.
    accent.setAlphaF(0.1f);
    QColor success = style.success();
    success.setAlphaF(0.1f);
    EXPECT_EQ(goal.band(), accent);
    EXPECT_EQ(goal.symbol().name(), "target");

    // Four moves to the right complete the focus lesson. They go straight to the practice strip,
    // without the host that passes on hot keys.
    for (int press = 0; press < 4; ++press) window->view().practice().perform(Command::focusRight);
    mac.loop.runUntilIdle();
    ASSERT_TRUE(goal.isComplete());
    mac.loop.advance(0.05);
    // Being different from both end colours shows that the band is on its way, neither waiting nor
    // switched at once.
    EXPECT_NE(goal.band(), accent);
    EXPECT_NE(goal.band(), success);
    EXPECT_EQ(goal.symbol().drawn().size(), 2u);
    test::snapshot(*window, "guided-start-lesson-completing");
    mac.loop.advance(1);
    EXPECT_EQ(goal.band(), success);
    EXPECT_EQ(goal.symbol().drawn(), (std::vector<Drawn>{{"checkmark.circle.fill", style.success(), 1, 1}}));
}

TEST_F(GuidedStartAnimationTests, ACheckThatIsFixedKeepsItsRowReplacesItsSymbolAndMovesTheBar) {
    // Done before the window opens, so the setup page is built with the failing check and its
    // progress starts at rest on 6/7.
    refuseAccessibility();
    auto window = open();
    go(*window, 1);
    mac.loop.advance(1);
    auto* page = dynamic_cast<SetupStepView*>(window->page());
    ASSERT_NE(page, nullptr);
    // The title comes from the model because it is also the key for the row's object name and for
    // checkSymbol(); a text written out here would break both lookups when the wording changes.
    std::string title;
    for (const auto& check : page->model().checks()) {
        if (check.kind == SystemSetupCheck::Kind::accessibility) title = check.title;
    }
    ASSERT_FALSE(title.empty());
    QWidget* row = page->findChild<QWidget*>(QString::fromStdString(title));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(page->checkSymbol(title), nullptr);
    EXPECT_EQ(page->checkSymbol(title)->name(), "circle");
    EXPECT_DOUBLE_EQ(page->shownProgress(), 6.0 / 7.0);

    mac.desktop.setTrusted(true);
    // Granting the access changes only the simulated desktop. The monitor has to look again, and
    // the loop has to run, before the page learns of it.
    monitor.refresh();
    mac.loop.runUntilIdle();
    mac.loop.advance(0.05);
    // The same pointer proves that the row was updated in place. A rebuilt row would start with
    // the new symbol and have nothing to animate from.
    EXPECT_EQ(page->findChild<QWidget*>(QString::fromStdString(title)), row);
    EXPECT_EQ(page->checkSymbol(title)->drawn().size(), 2u);
    EXPECT_GT(page->shownProgress(), 6.0 / 7.0);
    EXPECT_LT(page->shownProgress(), 1);
    mac.loop.advance(1);
    EXPECT_EQ(page->checkSymbol(title)->drawn(),
              (std::vector<Drawn>{{"checkmark.circle.fill", GuidedStartStyle{}.success(), 1, 1}}));
    // An exact comparison: the bar must end on 1 itself, not merely close to it.
    EXPECT_EQ(page->shownProgress(), 1);
    // The fix button went with the failure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looks inside the surviving row, after the deferred deletions have been delivered, so a
    // button that was only hidden would still be found.
    EXPECT_EQ(row->findChild<QPushButton*>(), nullptr);
}

}  // namespace
}  // namespace ovra
