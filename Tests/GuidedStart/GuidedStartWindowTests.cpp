/*
 * Drives the guided start window and its drawn parts with a simulated clock, so animations are
 * stopped at exact moments and no test waits for real time. The window tests share a fixture that
 * stores known bindings, opens the window with counting callbacks, and moves through the steps by
 * buttons, by Return or directly through the view. Work the window queues runs only when the loop
 * is run, so the helpers drain it before anything is checked. The strip and keycap tests need no
 * window: each makes a view of its own and, where motion matters, its own loop. Snapshots are
 * written for people to look at, and a few pixels of them are checked.
 */
#include "Ovra/Interface/GuidedStart/GuidedStartWindow.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedStart/GuidedStartFixture.hpp"
#include "GuidedStart/Snapshot.hpp"
#include "Ovra/Interface/GuidedStart/KeycapRowView.hpp"
#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"
#include "Ovra/Interface/GuidedStart/PracticeStripView.hpp"

namespace ovra {
namespace {

QString labelText(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QString("<no %1>").arg(name);
}

class GuidedStartWindowTests : public ::testing::Test, protected test::GuidedStartFixture {
protected:
    GuidedStartWindowTests() {
        test::widgetApplication();
        store.change([](Preferences& preferences) {
            // Two modifiers and a key make three keycaps, the number the lesson page test counts
            // for this row.
            preferences.bindings["focus-left"] = {KeyCombination{123, ModifierFlags::control | ModifierFlags::option}};
            preferences.bindings["focus-right"] = {KeyCombination{124, ModifierFlags::control | ModifierFlags::option}};
            // All four modifiers and a key give the longest row of caps, while the empty list
            // below gives a command without any shortcut.
            preferences.bindings["cycle-width"] = {KeyCombination{15, ModifierFlags::control | ModifierFlags::option |
                                                                          ModifierFlags::shift | ModifierFlags::command}};
            preferences.bindings["pop-out-right"] = {};
        });
        // Delivers the change before a test opens its window, so the first page is already built
        // from these bindings.
        mac.loop.runUntilIdle();
    }

    // Both callbacks capture the fixture, so the window must be destroyed before it. The tests
    // ensure this by keeping the window in a local variable.
    std::unique_ptr<GuidedStartWindow> open(Appearance appearance = Appearance::light()) {
        auto window = std::make_unique<GuidedStartWindow>(
            environment(),
            [this] {
                // What the window presenter does.
                store.change([](Preferences& preferences) { preferences.hasCompletedGuidedStart = true; });
                // Counts calls, so a test can tell finishing once from finishing twice, which the
                // stored flag alone would not show.
                ++finishes;
            },
            [this] { ++shortcutOpenings; }, appearance);
        mac.loop.runUntilIdle();
        return window;
    }

    // sendEvent delivers the key at once and leaves the event with the caller, so it can live on
    // the stack. Work that the key queues runs in the drain that follows.
    void press(QWidget& widget, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
        mac.loop.runUntilIdle();
    }

    // Goes to the step and lets the pages and capsules come to rest.
    void stepTo(GuidedStartWindow& window, int index) {
        while (window.view().stepIndex() < index) window.view().go(1);
        while (window.view().stepIndex() > index) window.view().go(-1);
        // Queued work comes first, because it may start the motions that the simulated second then
        // finishes. Qt's own posted events are handled last, so the widgets are up to date when a
        // test reads or draws them.
        mac.loop.runUntilIdle();
        mac.loop.advance(1);
        QApplication::processEvents();
    }

    int finishes = 0;
    int shortcutOpenings = 0;
};

// Every page in the light and the dark appearance, for people to look at.
TEST_F(GuidedStartWindowTests, EveryPageIsDrawnInBothAppearances) {
    // Set before the first window opens, so the light and the dark pictures show the same state.
    refuseAccessibility();
    // The position in this list is the step index, so the order must match the order of the steps:
    // "lesson-move" is step 3 and "finish" is step 7.
    const std::vector<std::string> names = {"welcome", "setup",    "lesson-focus",    "lesson-move",
                                            "lesson-width", "lesson-stack", "lesson-trackpad", "finish"};
    for (const auto& [appearance, suffix] :
         std::vector<std::pair<Appearance, std::string>>{{Appearance::light(), "light"}, {Appearance::dark(), "dark"}}) {
        auto window = open(appearance);
        GuidedStartStyle style{appearance};
        for (int index = 0; index < static_cast<int>(names.size()); ++index) {
            stepTo(*window, index);
            if (names[index] == "lesson-move") {
                // The move is made only after stepTo has let everything settle. A tenth of a
                // second later the picture catches both the sliding column and the lit keycap,
                // which the lesson test below finds dark after 0.22 seconds.
                window->view().practice().perform(Command::moveLeft);  // lit for a moment, on its way
                mac.loop.advance(0.1);
            }
            const QImage image = test::snapshot(*window, "guided-start-" + names[index] + "-" + suffix);
            // The image is measured in device pixels: at a ratio of 2 the 760 points become 1520.
            // A wrong size ends the test here, before pixels are read from an image of the wrong
            // shape.
            ASSERT_EQ(image.width(), 760 * image.devicePixelRatio());
            // The paper background at a corner.
            EXPECT_EQ(test::pixel(image, 3, 3), style.paper()) << names[index];
            // Titles and names are never taken for markup.
            for (QLabel* label : window->findChildren<QLabel*>()) {
                // QLabel starts out as AutoText, which guesses from the content whether it is rich
                // text, so each label must have had its format set explicitly.
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }
}

TEST_F(GuidedStartWindowTests, TheNavigationBarFollowsTheSteps) {
    auto window = open();
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_EQ(window->primaryButton()->text(), "Get Started");
    EXPECT_TRUE(window->primaryButton()->isDefault());
    press(*window, Qt::Key_Return);
    EXPECT_EQ(window->view().stepIndex(), 1);
    EXPECT_TRUE(window->backButton()->isEnabled());
    EXPECT_EQ(window->primaryButton()->text(), "Continue");
    window->primaryButton()->click();
    mac.loop.runUntilIdle();
    // Step 2 is a lesson whose goal is not reached yet. The button then offers to skip and is no
    // longer the default; reaching the goal brings back "Continue", as the next test shows.
    EXPECT_EQ(window->primaryButton()->text(), "Skip");
    EXPECT_FALSE(window->primaryButton()->isDefault());
    EXPECT_EQ(labelText(*window->page(), "title"), "Move between windows");
    window->backButton()->click();
    mac.loop.runUntilIdle();
    EXPECT_EQ(window->view().stepIndex(), 1);
}

TEST_F(GuidedStartWindowTests, ALessonPageShowsItsGoalKeysAndCompletion) {
    auto window = open();
    stepTo(*window, 2);
    // The cast proves that step 2 is built as a lesson page. The pointer is not used after Return
    // is pressed below, since that moves the window to another page.
    auto* page = dynamic_cast<LessonStepView*>(window->page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(labelText(*page, "goalText"), "Focus the Notes window at the end of the strip.");
    ASSERT_EQ(page->keycaps().size(), 2u);
    EXPECT_EQ(page->keycaps()[0]->row().keyNames().size(), 3u);
    // The commands enter through the host, not through the strip's view, so the way from host to
    // page is covered as well. The counter hides the press helper only inside this loop; the later
    // call means the helper again.
    for (int press = 0; press < 4; ++press) host.current->perform(Command::focusRight);
    mac.loop.runUntilIdle();
    // Draining the loop lets no time pass, so the cap is still lit here and goes dark only once
    // the clock is advanced by 0.22 seconds.
    EXPECT_TRUE(page->keycaps()[1]->row().isLit);
    EXPECT_EQ(labelText(*page, "goalText"), "Well done.");
    EXPECT_EQ(window->primaryButton()->text(), "Continue");
    mac.loop.advance(0.22);
    EXPECT_FALSE(page->keycaps()[1]->row().isLit);
    press(*window, Qt::Key_Return);
    EXPECT_EQ(window->view().shownStep(), GuidedStartStep::lessonStep(Lesson::move));
}

TEST_F(GuidedStartWindowTests, FinishingRecordsTheGuidedStartAsDone) {
    auto window = open();
    stepTo(*window, 7);
    EXPECT_EQ(window->primaryButton()->text(), "Start Using Ovra");
    EXPECT_FALSE(store->preferences().hasCompletedGuidedStart);
    // The flag is written by the callback given in open(), not by the window. What is proved is
    // that Return on the last step calls the finish callback exactly once, and not the one for
    // shortcuts.
    press(*window, Qt::Key_Return);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(store->preferences().hasCompletedGuidedStart);
    EXPECT_EQ(shortcutOpenings, 0);
}

TEST_F(GuidedStartWindowTests, ClosingDuringALessonHandsBackTheHotKeysWithoutFinishing) {
    auto window = open();
    stepTo(*window, 3);
    ASSERT_NE(host.current, nullptr);
    window->close();
    // Checked without running the loop and while the window object still exists, so the practice
    // must end inside close() itself, not in queued work or in the destructor.
    EXPECT_EQ(host.current, nullptr);
    EXPECT_EQ(host.calls.back(), "register");
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(store->preferences().hasCompletedGuidedStart);
}

TEST(PracticeStripViewTests, TheStripFitsItsAreaAndHalvesItsWindowsAt320Points) {
    test::widgetApplication();
    platform::ManualRunLoop loop;
    PracticeStrip practice(5, 0.5, 0);
    PracticeStripView view(practice, loop, GuidedStartStyle{});
    // The area keeps a ratio of 512 to 240. A width of 320 allows a height of 320 * 240 / 512 =
    // 150, placed at the top; a height of 240 allows a width of 512, centred at (800 - 512) / 2 =
    // 144.
    EXPECT_EQ(PracticeStripView::fittedArea(QRectF(0, 0, 320, 400)), QRectF(0, 0, 320, 150));
    EXPECT_EQ(PracticeStripView::fittedArea(QRectF(0, 0, 800, 240)), QRectF(144, 0, 512, 240));
    const auto windows = view.windows(QRectF(0, 0, 320, 150));
    ASSERT_EQ(windows.size(), 5u);
    // Two windows of half width fill the area exactly: 5 + 153 + 4 + 153 + 5 = 320. The second one
    // therefore starts at 5 + 153 + 4 = 162.
    EXPECT_EQ(windows[0].frame, QRectF(5, 5, 153, 140));
    EXPECT_EQ(windows[1].frame.left(), 5 + 157);
    EXPECT_TRUE(windows[0].isFocused);
    EXPECT_FALSE(windows[1].isFocused);
    EXPECT_EQ(windows[0].label->name, "Browser");
}

TEST(PracticeStripViewTests, OnlyTheFocusedWindowIsMarkedAndAnUnknownWindowHasNoLabel) {
    test::widgetApplication();
    platform::ManualRunLoop loop;
    PracticeStrip practice(7, 0.3, 1);
    practice.perform(Command::stackIntoLeftColumn);
    // Window numbers start at 1, so the last of seven windows is number 7, one that has no label.
    // Focusing it covers the unlabelled and the focused case in one window.
    practice.perform(Command::focusLast);
    PracticeStripView view(practice, loop, GuidedStartStyle{});
    view.resize(512, 240);
    const auto windows = view.windows(QRectF(0, 0, 512, 240));
    int focused = 0;
    // Each bool adds 0 or 1, so the sum is the number of windows marked as focused.
    for (const auto& window : windows) focused += window.isFocused;
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(windows.back().window, 7u);
    EXPECT_FALSE(windows.back().label.has_value());
    EXPECT_TRUE(windows.back().isFocused);
    const QImage image = test::snapshot(view, "practice-strip-stacked-and-unknown");
    // The focused window's outline is the accent.
    const QRectF frame = windows.back().frame;
    // The point lies one unit above the bottom edge, within the outline. Frame and picture
    // coordinates agree because the view was resized to the same 512 by 240 that windows() was
    // asked for.
    EXPECT_EQ(test::pixel(image, static_cast<int>(frame.center().x()), static_cast<int>(frame.bottom() - 1)),
              GuidedStartStyle{}.accent());
}

TEST(PracticeStripViewTests, AMovedColumnSlidesToItsPlaceOnASpringAndASwipeMovesAllTogether) {
    test::widgetApplication();
    platform::ManualRunLoop loop;
    PracticeStrip practice(4, 0.4, 2);
    PracticeStripView view(practice, loop, GuidedStartStyle{});
    const QRectF area(0, 0, 640, 300);
    // Asks the view anew on each call, so it returns the frame at the loop's present time. An
    // unknown window gives an empty rectangle, which fails the comparisons below.
    const auto frameOf = [&](std::uint32_t window) {
        for (const auto& drawn : view.windows(area)) {
            if (drawn.window == window) return drawn.frame;
        }
        return QRectF();
    };
    const QRectF before = frameOf(3);
    // The strip starts with the third window focused, which is number 3, so this moves it from the
    // third column to the second, placements()[1].
    practice.perform(Command::moveLeft);
    EXPECT_EQ(frameOf(3), before);  // it starts where it was
    loop.advance(0.1);
    const QRectF underway = frameOf(3);
    EXPECT_LT(underway.left(), before.left());
    // At 640 points wide the strip's own coordinates apply unscaled: the margin is 10 here and 5
    // at 320 points. That is why origin.x can be used as it is.
    const QRectF target(practice.placements()[1].frame.origin.x, 10, before.width(), before.height());
    // A spring may run past its target, so up to 10 points of overshoot are allowed.
    EXPECT_GT(underway.left(), target.left() - 10);
    loop.advance(1);
    EXPECT_EQ(frameOf(3), target);
    EXPECT_EQ(loop.pendingCount(), 0u);  // the ticks end with the motion

    // A swipe changes only the view offset: every window moves by the same distance.
    const QRectF first = frameOf(1);
    const QRectF last = frameOf(4);
    practice.scroll(0.25);
    loop.advance(0.05);
    EXPECT_DOUBLE_EQ(first.left() - frameOf(1).left(), last.left() - frameOf(4).left());
    EXPECT_GT(first.left() - frameOf(1).left(), 0);
    loop.advance(1);
    // A quarter of the 640 point width is 160, the whole distance of the swipe.
    EXPECT_DOUBLE_EQ(first.left() - frameOf(1).left(), 160);
}

TEST(KeycapRowViewTests, CapsAreSquareForOneCharacterAndWiderForNames) {
    test::widgetApplication();
    // The command sign is one character but three bytes in UTF-8, so the square shape must not
    // depend on the byte count.
    EXPECT_EQ(KeycapRowView::keycapSize("⌘"), QSizeF(28, 28));
    EXPECT_EQ(KeycapRowView::keycapSize("A"), QSizeF(28, 28));
    EXPECT_EQ(KeycapRowView::keycapSize("Tab").width(), 28 + 12);
    EXPECT_GT(KeycapRowView::keycapSize("Space Bar").width(), 28 + 12);

    KeycapRowView none(KeycapRow{std::nullopt, false}, GuidedStartStyle{});
    // No layout surrounds the view, so it has to be given its preferred size before it is drawn.
    none.resize(none.sizeHint());
    test::snapshot(none, "keycaps-no-shortcut");
    KeycapRowView lit(KeycapRow{KeyCombination{49, ModifierFlags::control | ModifierFlags::command}, true},
                      GuidedStartStyle{});
    lit.resize(lit.sizeHint());
    const QImage image = test::snapshot(lit, "keycaps-lit");
    // Half the cap's height of 28 and close to its left edge, where the fill shows clear of the
    // symbol in the middle.
    EXPECT_EQ(test::pixel(image, 4, 14), GuidedStartStyle{}.accent());
}

TEST(KeycapRowViewTests, TheLightFadesInOverAFractionOfASecond) {
    test::widgetApplication();
    platform::ManualRunLoop loop;
    const KeyCombination combination{49, ModifierFlags::command};
    KeycapRowView view(KeycapRow{combination, false}, GuidedStartStyle{}, &loop);
    // A row that changes to lit while shown starts its fade from 0, whereas the view above that
    // was made lit has the accent at once. The whole fade takes 0.075 + 0.075 = 0.15 seconds.
    view.setRow(KeycapRow{combination, true});
    EXPECT_EQ(view.light(), 0);
    loop.advance(0.075);
    EXPECT_GT(view.light(), 0.5);  // eased out: most of the way at half the time
    EXPECT_LT(view.light(), 1);
    loop.advance(0.075);
    EXPECT_EQ(view.light(), 1);
    EXPECT_EQ(view.fill(view.light()), GuidedStartStyle{}.accent());
    // Leaves room for a tick that was still scheduled when the fade reached its end.
    loop.advance(0.02);
    EXPECT_EQ(loop.pendingCount(), 0u);  // the ticks end with the fade
    view.setRow(KeycapRow{combination, false});
    loop.advance(0.2);
    EXPECT_EQ(view.light(), 0);
}

}  // namespace
}  // namespace ovra
