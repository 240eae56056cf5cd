/*
 * Checks the settings window's sidebar data and its back and forward navigation. The view keeps a
 * list of visited panes and a position in it: selecting a different pane cuts off everything after
 * the position and appends the new one, while going back or forward only moves the position. The
 * selection is the pane at that position, and a callback reports each actual change.
 */
#include <gtest/gtest.h>

#include "Ovra/ViewModels/Settings/SettingsView.hpp"

namespace ovra {
namespace {

using Pane = SettingsView::Pane;

TEST(SettingsViewTests, PanesInSidebarOrderWithTheirTextsAndSymbols) {
    struct Row {
        Pane pane;
        const char* raw;
        const char* title;
        const char* symbol;
        SettingsView::Tint tint;
    };
    const std::vector<Row> rows = {
        {Pane::general, "general", "General", "gearshape", SettingsView::Tint::grey},
        {Pane::layout, "layout", "Layout", "rectangle.split.3x1", SettingsView::Tint::blue},
        {Pane::appearance, "appearance", "Appearance", "paintbrush", SettingsView::Tint::indigo},
        {Pane::shortcuts, "shortcuts", "Shortcuts", "keyboard", SettingsView::Tint::grey},
        {Pane::displays, "displays", "Displays", "display.2", SettingsView::Tint::blue},
        {Pane::rules, "rules", "Rules", "list.bullet.rectangle", SettingsView::Tint::orange},
        {Pane::modelContextServer, "modelContextServer", "MCP Server", "server.rack", SettingsView::Tint::purple},
        {Pane::setup, "setup", "Mac Setup", "checklist", SettingsView::Tint::green},
    };
    // Fatal on a mismatch, because the loop uses one index for both lists and would otherwise run
    // past the shorter one.
    ASSERT_EQ(SettingsView::allPanes.size(), rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        EXPECT_EQ(SettingsView::allPanes[index], row.pane);
        EXPECT_EQ(SettingsView::rawValue(row.pane), row.raw);
        // The raw value must lead back to the same pane, so that a pane can be restored from its
        // text.
        EXPECT_EQ(SettingsView::paneFromRawValue(row.raw), row.pane);
        EXPECT_EQ(SettingsView::title(row.pane), row.title);
        EXPECT_EQ(SettingsView::symbolName(row.pane), row.symbol);
        EXPECT_EQ(SettingsView::tint(row.pane), row.tint);
    }
    // Matching is case-sensitive, so the title General is not accepted for the raw value general.
    EXPECT_EQ(SettingsView::paneFromRawValue("General"), std::nullopt);
    EXPECT_EQ(SettingsView::paneFromRawValue(""), std::nullopt);
}

TEST(SettingsViewTests, ANewWindowCanGoNeitherBackNorForward) {
    SettingsView view({Pane::shortcuts});
    EXPECT_EQ(view.selection(), Pane::shortcuts);
    EXPECT_FALSE(view.canGoBack());
    EXPECT_FALSE(view.canGoForward());
}

TEST(SettingsViewTests, ChoosingThePaneShownOrNothingChangesNothing) {
    SettingsView view({Pane::general});
    int changes = 0;
    view.onPaneChange = [&] { ++changes; };
    view.select(Pane::general);
    // An empty selection is ignored, and the current pane stays selected.
    view.select(std::nullopt);
    EXPECT_EQ(view.history(), std::vector<Pane>{Pane::general});
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(view.canGoBack());
}

TEST(SettingsViewTests, ANewChoiceAfterGoingBackDropsTheLaterEntries) {
    SettingsView view({Pane::general});
    int changes = 0;
    view.onPaneChange = [&] { ++changes; };
    view.select(Pane::layout);
    view.select(Pane::appearance);
    view.goBack();
    view.goBack();
    EXPECT_EQ(view.selection(), Pane::general);
    EXPECT_EQ(view.history(), (std::vector<Pane>{Pane::general, Pane::layout, Pane::appearance}));
    EXPECT_TRUE(view.canGoForward());
    // Stays at position 0 and reports no change.
    view.goBack();  // at the start already
    EXPECT_EQ(view.position(), 0u);

    // The position is 0, so Layout and Appearance are dropped before Rules is appended.
    view.select(Pane::rules);
    EXPECT_EQ(view.history(), (std::vector<Pane>{Pane::general, Pane::rules}));
    EXPECT_EQ(view.selection(), Pane::rules);
    EXPECT_FALSE(view.canGoForward());
    EXPECT_TRUE(view.canGoBack());
    // Three selections and two effective steps back make 5; the step back at the start adds
    // nothing.
    EXPECT_EQ(changes, 5);
}

TEST(SettingsViewTests, APaneMayReturnInTheHistoryAndForwardRevisitsIt) {
    SettingsView view({Pane::general});
    view.select(Pane::layout);
    // General is added again and not merged with the first entry, so entries are told apart by
    // position and not by pane.
    view.select(Pane::general);
    EXPECT_EQ(view.history(), (std::vector<Pane>{Pane::general, Pane::layout, Pane::general}));
    view.goBack();
    EXPECT_EQ(view.selection(), Pane::layout);
    view.goForward();
    EXPECT_EQ(view.selection(), Pane::general);
    // Position 2 is the last of three entries, so this step neither moves nor adds one.
    view.goForward();  // at the end already
    EXPECT_EQ(view.position(), 2u);
    EXPECT_EQ(view.history().size(), 3u);
}

}  // namespace
}  // namespace ovra
