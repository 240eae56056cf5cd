/*
 * Covers the parsing and display of width presets and the layout pane that uses them. Text typed
 * into the preset field is split into percentages, sorted and stored as proportions, and the
 * default width is then moved to one of the stored presets if it is no longer among them. The pane
 * keeps the typed text apart from the stored list until the presets are applied, and it also
 * offers to forget the widths remembered for applications.
 */
#include <gtest/gtest.h>

#include <QChar>

#include "Foundation/UnicodeText.hpp"
#include "Ovra/ViewModels/Settings/LayoutPane.hpp"
#include "Ovra/ViewModels/Settings/WidthPresets.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

constexpr double third = 1.0 / 3.0;
constexpr double twoThirds = 2.0 / 3.0;

TEST(WidthPresetsTests, ParsesWholeAndDecimalPercentagesBetweenTenAndAHundred) {
    struct Row {
        const char* text;
        std::vector<double> presets;
    };
    // Pieces are split at anything but number characters and points, and those outside 10 to 100
    // are dropped. The minus in -40 is a separator, which leaves 40; 1e2 splits into 1 and 2, both
    // too small. ½ counts as a number character, so 10½ stays one piece that is no decimal number
    // and is dropped whole. Duplicates are kept.
    const std::vector<Row> rows = {
        {"75, 25, 50", {0.25, 0.5, 0.75}},
        {"5, 150, abc", {}},
        {"12.5", {0.125}},
        {"9.99", {}},
        {"10.0", {0.1}},
        {"100", {1.0}},
        {"-40", {0.4}},
        {"1e2", {}},
        {"10½", {}},
        {"33 34 66 67", {third, third, twoThirds, twoThirds}},
        {"50, 50", {0.5, 0.5}},
        {"1.2.3, 40", {0.4}},
        {". 20", {0.2}},
        {"٤٠ 30", {0.3}},           // Arabic-Indic digits join a piece but are no decimal number
        {"20é30", {0.2, 0.3}},       // a letter separates
        {"20\xff" "30", {0.2, 0.3}},  // so does a byte that is not UTF-8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(WidthPresets::parse(row.text), row.presets);
    }
}

TEST(WidthPresetsTests, TextAndLabelsShowWholePercentagesThatKeepTheirValue) {
    EXPECT_EQ(WidthPresets::text(Preferences().widthPresets), "25, 33, 50, 66, 75");
    // Fractions are cut off and not rounded: 12.5 shows as 12, and two thirds as 66.
    EXPECT_EQ(WidthPresets::text({0.75, 0.125}), "12, 75");
    EXPECT_EQ(WidthPresets::text({}), "");
    EXPECT_EQ(WidthPresets::label(0.25), "25 %");
    EXPECT_EQ(WidthPresets::label(third), "33 %");
    EXPECT_EQ(WidthPresets::label(twoThirds), "66 %");
    EXPECT_EQ(WidthPresets::label(1.0), "100 %");
    // 0.29 × 100 falls just short of 29 in floating point; the shown text must not drift.
    EXPECT_EQ(WidthPresets::text(WidthPresets::parse("29, 57, 58")), "29, 57, 58");
    EXPECT_EQ(WidthPresets::label(0.57), "57 %");
    // An infinite value cannot be converted to an integer in C++, so a dash takes the place of the
    // number.
    EXPECT_EQ(WidthPresets::label(std::numeric_limits<double>::infinity()), "– %");
}

// The preset field splits its text at whatever is not a number, as the text fields' own
// classification has it; the view model's table must agree with Qt's on every code point.
TEST(WidthPresetsTests, NumbersAreTheCharactersQtTakesForNumbers) {
    for (char32_t character = 0; character <= 0x10FFFF; ++character) {
        // ASSERT stops at the first difference; EXPECT could report one for each of more than a
        // million code points.
        ASSERT_EQ(isNumber(character), QChar::isNumber(character)) << std::hex << static_cast<unsigned>(character);
    }
}

class LayoutPaneTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    std::unique_ptr<LayoutPane> makePane() {
        return std::make_unique<LayoutPane>(*store, store->applicationWidths());
    }
};

TEST_F(LayoutPaneTests, GapSlidersSnapToWholePointsWithinTheirRange) {
    auto pane = makePane();
    const auto inner = pane->innerGap();
    const auto outer = pane->outerGap();
    EXPECT_EQ(inner.title, "Between windows");
    EXPECT_EQ(outer.title, "At the screen edges");
    EXPECT_EQ(inner.minimum, 0);
    EXPECT_EQ(inner.maximum, 48);
    EXPECT_EQ(inner.readout(), "8 pt");
    // Written straight to the store, 7.5 misses the slider's snapping, and the readout cuts it to
    // 7.
    store.change([](Preferences& preferences) { preferences.innerGap = 7.5; });
    EXPECT_EQ(inner.readout(), "7 pt");
    inner.setValue(12.4);
    EXPECT_EQ(store->preferences().innerGap, 12);
    // Values beyond either end are stored as that end: 60 becomes 48 and -3 becomes 0.
    outer.setValue(60);
    EXPECT_EQ(store->preferences().outerGap, 48);
    outer.setValue(-3);
    EXPECT_EQ(store->preferences().outerGap, 0);
}

TEST_F(LayoutPaneTests, TheWidthPickerListsThePresetsInOrder) {
    store.change([](Preferences& preferences) { preferences.widthPresets = {0.5, 0.25, 0.5}; });
    auto pane = makePane();
    const auto picker = pane->defaultWidth();
    EXPECT_EQ(picker.title, "Width of a new window");
    EXPECT_EQ(picker.options, (std::vector<std::string>{"25 %", "50 %", "50 %"}));
    // The default of 0.5 matches the options at 1 and 2, and the first match is selected.
    EXPECT_EQ(picker.selectedIndex(), 1u);
    picker.select(0);
    EXPECT_EQ(store->preferences().defaultColumnProportion, 0.25);
    // A default that is not among the presets selects nothing.
    store.change([](Preferences& preferences) { preferences.defaultColumnProportion = 0.4; });
    EXPECT_EQ(picker.selectedIndex(), std::nullopt);
}

TEST_F(LayoutPaneTests, ApplyingPresetsStoresThemAndKeepsTheDefaultAmongThem) {
    struct Row {
        double defaultWidth;
        const char* text;
        double expectedDefault;
    };
    // A default missing from the new list moves to the nearest preset: from 0.5, 0.6 is 0.1 away
    // and 0.3 is 0.2 away. One that is still listed stays, which for a third relies on 33 parsing
    // to exactly that value.
    const std::vector<Row> rows = {
        {0.5, "30, 60, 90", 0.6}, {0.5, "30, 60", 0.6}, {0.5, "40", 0.4},
        {0.5, "25, 50", 0.5},     {third, "33, 50", third},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        store.change([&](Preferences& preferences) { preferences.defaultColumnProportion = row.defaultWidth; });
        auto pane = makePane();
        pane->setPresetText(row.text);
        pane->applyPresets();
        EXPECT_EQ(store->preferences().widthPresets, WidthPresets::parse(row.text));
        EXPECT_EQ(store->preferences().defaultColumnProportion, row.expectedDefault);
    }
}

TEST_F(LayoutPaneTests, ThePresetFieldShowsTheStoredListAndKeepsAnUnusableLine) {
    auto pane = makePane();
    EXPECT_EQ(pane->presetText(), "25, 33, 50, 66, 75");
    pane->setPresetText("75, 25, 50");
    pane->applyPresets();
    // Applying rewrites the field from the stored list, so the typed order gives way to the sorted
    // one.
    EXPECT_EQ(pane->presetText(), "25, 50, 75");

    // None of these pieces is usable. The stored presets stay, and the typed line remains so that
    // it can be corrected.
    pane->setPresetText("5, 150, abc");
    pane->applyPresets();
    EXPECT_EQ(pane->presetText(), "5, 150, abc");
    EXPECT_EQ(store->preferences().widthPresets, (std::vector<double>{0.25, 0.5, 0.75}));

    pane->setPresetText("40, 60");  // typed, never applied
    // Appearing reloads the field from the store and discards text that was not applied.
    pane->appear();
    EXPECT_EQ(pane->presetText(), "25, 50, 75");
}

TEST_F(LayoutPaneTests, TheForgetButtonCountsAndForgetsTheRememberedWidths) {
    auto pane = makePane();
    int changes = 0;
    pane->onChange = [&] { ++changes; };
    EXPECT_FALSE(pane->canForget());
    EXPECT_EQ(pane->forgetTitle(), "Forget the widths of 0 apps");
    for (const char* application : {"com.apple.Safari", "com.apple.TextEdit", "com.apple.Terminal"}) {
        store->applicationWidths().record(ColumnWidth::proportion(0.5), std::string(application));
    }
    EXPECT_EQ(pane->forgetTitle(), "Forget the widths of 3 apps");
    EXPECT_TRUE(pane->canForget());
    // Each recorded width notifies the pane once, which keeps the count in the title current.
    EXPECT_EQ(changes, 3);
    pane->forgetWidths();
    EXPECT_TRUE(store->applicationWidths().widths().empty());
    EXPECT_FALSE(pane->canForget());

    const auto remembers = pane->remembersWidths();
    EXPECT_EQ(remembers.title, "Open a new window at the width last chosen for its app");
    remembers.setOn(false);
    EXPECT_FALSE(store->preferences().remembersApplicationWidths);
}

}  // namespace
}  // namespace ovra
