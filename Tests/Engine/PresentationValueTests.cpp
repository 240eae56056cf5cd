/*
 * Checks that the values describing overlays compare by content, and that the recording
 * coordinator keeps what it is given. Each comparison starts from equal values and changes one
 * thing, so a field left out of the equality shows up as a failure. The coordinator test presents
 * many values in a row and then looks at the last one, the number kept and the counters.
 */
#include <gtest/gtest.h>

#include "Ovra/Engine/RecordingOverlayCoordinator.hpp"
#include "Ovra/Engine/Presentation/MinimapPresentation.hpp"
#include "Ovra/Engine/Presentation/TabBarPresentation.hpp"
#include "Ovra/Engine/Presentation/WindowOutline.hpp"
#include "Ovra/Engine/Presentation/OverviewPresentation.hpp"

namespace ovra {
namespace {

// Builds a new value at each call, so a case can change its copy without affecting the next. The
// second column has a tile with a process and one without, which lets a case fill in the missing
// process.
MinimapPresentation minimap() {
    MinimapPresentation value;
    value.key = {"display-1", 3, 0};
    value.displayFrame = {0, 25, 1440, 875};
    value.columns = {{WindowIdentifier(1), 0, 700, {{std::int32_t{40}, 1.0}}},
                     {WindowIdentifier(2), 708, 500, {{std::int32_t{41}, 0.5}, {std::nullopt, 0.5}}}};
    value.focusedColumnIndex = 1;
    value.viewOffset = 120;
    value.viewportWidth = 1424;
    return value;
}

TEST(PresentationValueTests, OutlinesCompareNumbersAndFrames) {
    const Rect frame{10, 20, 300, 400};
    EXPECT_EQ((WindowOutline{std::nullopt, frame}), (WindowOutline{std::nullopt, frame}));
    EXPECT_EQ((WindowOutline{7u, frame}), (WindowOutline{7u, frame}));
    // A missing number is a value of its own: it equals another missing one but no actual number.
    EXPECT_NE((WindowOutline{std::nullopt, frame}), (WindowOutline{7u, frame}));
    EXPECT_NE((WindowOutline{7u, frame}), (WindowOutline{8u, frame}));
    EXPECT_NE((WindowOutline{7u, frame}), (WindowOutline{7u, frame.offsetBy(1, 0)}));
}

// Each case applies one change to a fresh minimap, so a failure points to the single field named
// in its trace.
TEST(PresentationValueTests, MinimapDiffersOnAnyField) {
    EXPECT_EQ(minimap(), minimap());
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything and work only on
        // the minimap passed to them. One of them adds 1e-9 to an offset of 120, which a
        // comparison with a tolerance would miss.
        void (*change)(MinimapPresentation&);
    };
    const Case cases[] = {
        {"the smallest scroll", [](MinimapPresentation& m) { m.viewOffset += 1e-9; }},
        {"another workspace", [](MinimapPresentation& m) { m.key.workspace = 1; }},
        {"the focused column", [](MinimapPresentation& m) { m.focusedColumnIndex = 0; }},
        {"a column's width", [](MinimapPresentation& m) { m.columns[0].width = 701; }},
        {"a tile's share", [](MinimapPresentation& m) { m.columns[1].tiles[1].heightShare = 0.4; }},
        {"an unknown tile's process", [](MinimapPresentation& m) { m.columns[1].tiles[1].processIdentifier = 41; }},
        {"the viewport", [](MinimapPresentation& m) { m.viewportWidth = 1400; }},
        {"the display", [](MinimapPresentation& m) { m.displayFrame.size.height = 900; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MinimapPresentation changed = minimap();
        c.change(changed);
        // The process case sets 41, which the neighbouring tile already has, so the difference
        // must be seen tile by tile.
        EXPECT_NE(changed, minimap());
    }
}

TEST(PresentationValueTests, TabBarsCompareTabsInOrder) {
    const TabBarPresentation bar{{0, 25, 500, 26}, {0, 25, 400, 26},
                                 {{WindowIdentifier(1), "Inbox"}, {WindowIdentifier(2), ""}}, WindowIdentifier(2)};
    TabBarPresentation swapped = bar;
    // The same two tabs with the same active window: only their order differs.
    std::swap(swapped.tabs[0], swapped.tabs[1]);
    TabBarPresentation otherActive = bar;
    otherActive.activeWindow = WindowIdentifier(1);
    EXPECT_EQ(bar, bar);
    EXPECT_NE(swapped, bar);
    EXPECT_NE(otherActive, bar);
}

TEST(PresentationValueTests, RecordingCoordinatorKeepsTheLatestPresentations) {
    RecordingOverlayCoordinator overlays;
    // Before anything is presented there is no last entry, and the result is null rather than an
    // empty presentation.
    EXPECT_EQ(overlays.last(), nullptr);
    for (int pass = 0; pass < 100; ++pass) {
        OverlayPresentation presentation;
        // Marks the final pass alone, so the check below can tell the newest entry from the older
        // ones.
        presentation.revealsMinimap = pass == 99;
        overlays.present(presentation, Preferences());
    }
    // Hiding is counted separately and leaves the recorded presentations in place, as the checks
    // after it show.
    overlays.hideAll();
    EXPECT_EQ(overlays.presentationCount(), 100u);
    // The list is cut to its limit while the count goes on to 100, so use presentationCount() to
    // learn how often something was presented.
    EXPECT_EQ(overlays.presented().size(), RecordingOverlayCoordinator::keptPresentations);
    ASSERT_NE(overlays.last(), nullptr);
    EXPECT_TRUE(overlays.last()->revealsMinimap);
    EXPECT_EQ(overlays.hideAllCount(), 1u);
}

}  // namespace
}  // namespace ovra
