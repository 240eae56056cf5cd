/*
 * Tests a registry that maps keys to strips and windows back to keys, and the rule that a window
 * sits in at most one strip. The example tests build strips with stripOf, write them through
 * setStrip, insert, moveColumn, replace or edit, then read both directions back with find and key.
 * Both matter because a write to one strip can also take a window out of another. Two property
 * tests then run random call sequences: one checks the invariant after each step, the other
 * compares a batching registry with one that inserts directly.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <compare>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LayoutEngine/StripRegistry.hpp"

namespace ovra {
namespace {

// The registry only needs keys it can compare; the engine's own key is richer.
struct TestKey {
    int display = 0;
    int workspace = 0;
    // The defaulted operator also supplies equality and compares display before workspace, so left
    // < right < below, that is {1, 0} < {2, 0} < {2, 1}.
    friend auto operator<=>(const TestKey&, const TestKey&) = default;
};

using Registry = StripRegistry<TestKey>;

const TestKey left{1, 0};
const TestKey right{2, 0};
const TestKey below{2, 1};
const ColumnWidth half = ColumnWidth::proportion(0.5);

WindowIdentifier id(std::uint32_t raw) { return WindowIdentifier(raw); }
std::vector<WindowIdentifier> ids(std::initializer_list<std::uint32_t> raws) {
    std::vector<WindowIdentifier> result;
    for (const auto raw : raws) result.push_back(id(raw));
    return result;
}

// One column per entry; an entry of several windows is one stacked column.
Strip stripOf(std::initializer_list<std::initializer_list<std::uint32_t>> columns) {
    Strip strip;
    for (const auto& windows : columns) {
        const auto list = ids(windows);
        // Each window gets the same share and the first one is active. Appending without taking
        // the focus leaves it on the first column, so a later focusColumn(1) counts as a change.
        strip.insert(Column(list, std::vector<double>(list.size(), 1.0), 0, half, false,
                            ColumnPresentation::stacked),
                     InsertionPosition::end(), Focusing::keepsFocus);
    }
    return strip;
}

TEST(StripRegistryTests, WritingAStripTakesItsWindowsFromOtherStrips) {
    Registry registry;
    registry.setStrip(left, stripOf({{1}, {2}}));
    registry.setStrip(right, stripOf({{2, 3}}));
    // Window 2 was written to both strips and the later write wins: left shrinks from {1}, {2} to
    // {1}, and the inverse lookup follows to right.
    EXPECT_EQ(registry.find(left)->windows(), ids({1}));
    EXPECT_EQ(registry.key(id(2)), right);
    EXPECT_EQ(registry.key(id(1)), left);

    // The strip that lost its last window stays registered, empty.
    registry.setStrip(right, stripOf({{1}, {2, 3}}));
    // find returns a null pointer for an unregistered key, so this assertion has to stop the test
    // before the dereference below.
    ASSERT_NE(registry.find(left), nullptr);
    EXPECT_TRUE(registry.find(left)->isEmpty());
    EXPECT_EQ(registry.keys(), (std::vector<TestKey>{left, right}));
    EXPECT_EQ(registry.windows(), ids({1, 2, 3}));

    // Rewriting a strip without a window unregisters it.
    registry.setStrip(right, stripOf({{2}}));
    // Window 1 does not fall back to left, the strip it was taken from earlier.
    EXPECT_EQ(registry.key(id(1)), std::nullopt);
    EXPECT_EQ(registry.key(id(3)), std::nullopt);

    registry.removeStrip(right);
    EXPECT_EQ(registry.key(id(2)), std::nullopt);
    // Removing a strip drops its key as well, unlike losing the last window, after which find
    // still returned an empty strip.
    EXPECT_EQ(registry.find(right), nullptr);
    EXPECT_TRUE(registry.windows().empty());
}

TEST(StripRegistryTests, RemovingReportsTheDeparture) {
    Registry registry;
    Strip strip = stripOf({{1}, {2, 3}, {4}});
    // Makes 3 the active window of the middle column, so the report for window 4 shows which
    // window of a stack it names.
    strip.columns[1].activate(1);
    strip.setWidth(ColumnWidth::fixed(700), 2);
    strip.columns[2].isFullWidth = true;
    // The accepted width differs from the 700 set above, so the departure below proves that the
    // set width is the one reported.
    strip.columns[2].acceptedWidth = 650;
    registry.setStrip(left, strip);

    // The last value is the active window of the column to the left: {2, 3} with 3 active. For
    // window 1, in the leftmost column, there is none.
    EXPECT_EQ(registry.remove(id(4)), (Registry::Departure{left, ColumnWidth::fixed(700), id(3)}));
    EXPECT_EQ(registry.remove(id(1)), (Registry::Departure{left, half, std::nullopt}));
    // With window 1 gone, {2, 3} is the first column, so no left neighbour is named, although 3
    // stays behind.
    EXPECT_EQ(registry.remove(id(2)), (Registry::Departure{left, half, std::nullopt}));
    EXPECT_EQ(registry.find(left)->windows(), ids({3}));
    EXPECT_EQ(registry.key(id(2)), std::nullopt);
    EXPECT_EQ(registry.remove(id(2)), std::nullopt);

    EXPECT_TRUE(registry.remove(id(3)).has_value());
    ASSERT_NE(registry.find(left), nullptr);
    EXPECT_TRUE(registry.find(left)->isEmpty());
}

TEST(StripRegistryTests, InsertingMovesTheWindowIntoANewColumn) {
    Registry registry;
    registry.setStrip(left, stripOf({{1, 2}}));
    registry.setStrip(right, stripOf({{3}, {4}}));

    // The index counts columns of the target: {3}, {4} becomes {3}, {2}, {4}, and the focus moves
    // to index 1. Window 2 leaves its stack and takes the given width.
    registry.insert(id(2), right, InsertionPosition::index(1), ColumnWidth::fixed(500), Focusing::takesFocus);
    EXPECT_EQ(registry.find(left)->windows(), ids({1}));
    // A copy, so the checks on it do not depend on later writes to the registry.
    const Strip target = *registry.find(right);
    EXPECT_EQ(target.windows(), ids({3, 2, 4}));
    EXPECT_EQ(target.focusedColumnIndex, 1);
    EXPECT_EQ(target.columns[1].width, ColumnWidth::fixed(500));

    // Already in the target: taken out and added again where asked.
    registry.insert(id(4), right, InsertionPosition::index(0), half, Focusing::keepsFocus);
    // Window 4 was the last of {3}, {2}, {4}; taking it out and adding it at index 0 gives {4},
    // {3}, {2}.
    EXPECT_EQ(registry.find(right)->windows(), ids({4, 3, 2}));

    // Into a key without a strip.
    registry.insert(id(9), below, InsertionPosition::end(), half, Focusing::keepsFocus);
    EXPECT_EQ(registry.find(below)->windows(), ids({9}));
    EXPECT_EQ(registry.key(id(9)), below);
}

TEST(StripRegistryTests, MovingAWholeColumn) {
    Registry registry;
    Strip source = stripOf({{1}, {2, 3}});
    // These settings differ from what stripOf gives, so a column rebuilt from its window list
    // alone would not equal the copy kept in moving.
    source.columns[1].activate(1);
    source.columns[1].setHeightShare(0.7, 0);
    source.columns[1].presentation = ColumnPresentation::tabbed;
    source.columns[1].acceptedWidth = 612;
    const Column moving = source.columns[1];
    registry.setStrip(left, source);
    registry.setStrip(right, stripOf({{5}}));

    // Both calls are refused, the first because the column is already in the target strip, the
    // second because window 42 is unknown. A refusal must leave even the focus untouched.
    EXPECT_FALSE(registry.moveColumn(id(3), left, InsertionPosition::end(), Focusing::takesFocus));
    EXPECT_FALSE(registry.moveColumn(id(42), right, InsertionPosition::end(), Focusing::takesFocus));
    EXPECT_EQ(*registry.find(left), source);

    // Any window of a column identifies it: the call names 3, and 2 comes along with the shares,
    // active window and accepted width.
    EXPECT_TRUE(registry.moveColumn(id(3), right, InsertionPosition::index(0), Focusing::takesFocus));
    EXPECT_EQ(registry.find(left)->windows(), ids({1}));
    const Strip target = *registry.find(right);
    ASSERT_EQ(target.columns.size(), 2u);
    EXPECT_EQ(target.columns[0], moving);
    EXPECT_EQ(target.focusedColumnIndex, 0);
    EXPECT_EQ(registry.key(id(2)), right);
    EXPECT_EQ(registry.key(id(3)), right);

    // This takes the last column of left, which stays registered and empty, and creates the strip
    // under below.
    EXPECT_TRUE(registry.moveColumn(id(1), below, InsertionPosition::end(), Focusing::keepsFocus));
    EXPECT_TRUE(registry.find(left)->isEmpty());
    EXPECT_EQ(registry.find(below)->windows(), ids({1}));
}

TEST(StripRegistryTests, Renaming) {
    Registry registry;
    registry.setStrip(left, stripOf({{1}, {2}}));
    registry.setStrip(right, stripOf({{7}, {8}}));

    // The new identifier sits in another strip: it leaves that strip.
    EXPECT_EQ(registry.replace(id(2), id(8)), left);
    // Window 8 takes over the place of 2, the second column. The key returned above is that of the
    // strip where the renaming happened, not of the one that lost 8.
    EXPECT_EQ(registry.find(left)->windows(), ids({1, 8}));
    EXPECT_EQ(registry.find(right)->windows(), ids({7}));
    EXPECT_EQ(registry.key(id(8)), left);
    EXPECT_EQ(registry.key(id(2)), std::nullopt);

    const Registry before = registry;
    EXPECT_EQ(registry.replace(id(1), id(8)), std::nullopt);  // already in the same strip
    EXPECT_EQ(registry.replace(id(5), id(6)), std::nullopt);  // not registered
    EXPECT_EQ(registry, before);
}

TEST(StripRegistryTests, RemovingAStrip) {
    Registry registry;
    registry.setStrip(left, stripOf({{3}, {1, 2}}));
    // The windows come back in strip order, column by column, not sorted by identifier.
    EXPECT_EQ(registry.removeStrip(left), ids({3, 1, 2}));
    EXPECT_TRUE(registry.keys().empty());
    EXPECT_TRUE(registry.windows().empty());
    EXPECT_TRUE(registry.removeStrip(right).empty());
}

TEST(StripRegistryTests, EditingInPlace) {
    Registry registry;
    registry.setStrip(left, stripOf({{1}, {2, 3}}));
    registry.setStrip(right, stripOf({{7}, {8}}));
    // Kept through the whole test to show that the strip under left stays at the same address.
    const Strip* stored = registry.find(left);

    // No strip under the key: the edit is never called.
    bool called = false;
    // The assignment yields true, so a false result can only come from the registry itself.
    EXPECT_FALSE(registry.edit(below, [&](Strip&) { return called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(registry.find(below), nullptr);

    // The answer is the edit's own, and the stored strip itself is what changed.
    EXPECT_FALSE(registry.edit(left, [](Strip&) { return false; }));
    EXPECT_TRUE(registry.edit(left, [](Strip& strip) { return strip.focusColumn(1); }));
    EXPECT_EQ(registry.find(left), stored);
    EXPECT_EQ(stored->focusedColumnIndex, 1);
    // Adding a key and rewriting another strip must not relocate this one; storage that moves its
    // elements would leave the pointer dangling.
    registry.insert(id(9), below, InsertionPosition::end(), half, Focusing::keepsFocus);
    registry.setStrip(right, stripOf({{7}, {8}}));
    EXPECT_EQ(registry.find(left), stored);

    // An edit that drops a window and takes one from another strip keeps the index exact.
    EXPECT_TRUE(registry.edit(left, [](Strip& strip) {
        // The edit sees only its own strip, while 8 is still registered under right. The registry
        // has to work out from the edited strip which windows came and went.
        strip.remove(id(2));
        strip.insert(id(8), InsertionPosition::end(), half, Focusing::keepsFocus);
        return true;
    }));
    EXPECT_EQ(stored->windows(), ids({1, 3, 8}));
    EXPECT_EQ(registry.key(id(2)), std::nullopt);
    EXPECT_EQ(registry.key(id(8)), left);
    EXPECT_EQ(registry.find(right)->windows(), ids({7}));
    // Sorted by identifier across all strips; going strip by strip would give 1, 3, 8, 7, 9.
    EXPECT_EQ(registry.windows(), ids({1, 3, 7, 8, 9}));

    // Reordering keeps every window where it is.
    EXPECT_TRUE(registry.edit(left, [](Strip& strip) { return strip.moveColumn(0, 2); }));
    EXPECT_EQ(stored->windows(), ids({3, 8, 1}));
    EXPECT_EQ(registry.key(id(1)), left);
}

TEST(StripRegistryTests, ViolatedInvariantsNameTheStripTheyFoundBroken) {
    Registry registry;
    registry.setStrip(left, stripOf({{1}, {2, 3}}));
    registry.setStrip(right, stripOf({{4}}));
    EXPECT_TRUE(registry.violatedInvariants().empty());

    // Edits in place that break a strip's own invariant are reported under its name.
    registry.edit(right, [](Strip& strip) {
        // Right has one column, so 0 is its only valid focus index. Writing the field directly
        // bypasses the strip's own methods.
        strip.focusedColumnIndex = 2;
        return true;
    });
    EXPECT_EQ(registry.violatedInvariants(),
              std::vector<std::string>{"In strip 1: The focused index 2 lies outside the 1 columns."});
    // By default a strip is named by its zero-based position, so right, the second, is "strip 1".
    // A caller can pass a function that builds the name from the key.
    const auto named = registry.violatedInvariants(
        [](const TestKey& key) { return "display " + std::to_string(key.display); });
    EXPECT_EQ(named, std::vector<std::string>{"In display 2: The focused index 2 lies outside the 1 columns."});
}

// After any sequence of writes, every window is in at most one strip, the inverse map names
// exactly that strip, and it lists no other window.
void checkInvariant(const Registry& registry) {
    for (const auto& violation : registry.violatedInvariants()) RC_FAIL(violation);
}

RC_GTEST_PROP(StripRegistryTests, AWindowLivesInAtMostOneStrip, ()) {
    const TestKey keys[] = {{1, 0}, {1, 1}, {2, 0}, {3, 0}};
    // A step is six numbers from 0 to 11, choosing the call, key, two windows, position and
    // focusing. With 12 windows and 4 keys, steps often meet windows that are already placed, and
    // both windows can be the same.
    const auto steps = *rc::gen::container<std::vector<std::vector<int>>>(
        rc::gen::container<std::vector<int>>(6, rc::gen::inRange(0, 12)));
    Registry registry;
    for (const auto& step : steps) {
        const TestKey& key = keys[step[1] % 4];
        const WindowIdentifier window = id(static_cast<std::uint32_t>(1 + step[2]));
        const WindowIdentifier another = id(static_cast<std::uint32_t>(1 + step[3]));
        // Indices 0 to 3 can lie beyond the columns present, for example 3 in an empty strip, so
        // positions past the end are covered too.
        const auto position = InsertionPosition::index(step[4] % 4);
        const Focusing focusing = step[5] % 2 == 0 ? Focusing::takesFocus : Focusing::keepsFocus;
        // Twelve values modulo 8 give cases 0 to 3 two values each, so insert, remove, moveColumn
        // and replace run twice as often as the others.
        switch (step[0] % 8) {
            case 0: registry.insert(window, key, position, half, focusing); break;
            case 1: registry.remove(window); break;
            case 2: registry.moveColumn(window, key, position, focusing); break;
            case 3: registry.replace(window, another); break;
            case 4: registry.removeStrip(key); break;
            case 5: {
                // A strip from anywhere: new windows, windows of other strips, stacked columns.
                const Strip* stored = registry.find(key);
                Strip strip = stored ? *stored : Strip();
                strip.insert(window, position, half, Focusing::takesFocus);
                // The first window has just taken the focus, so a different second one lands right
                // after its column, and stacking it to the left joins the two.
                strip.insert(another, InsertionPosition::afterFocusedColumn(), half, Focusing::takesFocus);
                if (step[5] % 2 == 0) strip.stackFocusedWindow(HorizontalDirection::left);
                registry.setStrip(key, strip);
                break;
            }
            case 6:
                // Edits in place, among them ones that take windows from other strips.
                registry.edit(key, [&](Strip& strip) {
                    strip.focus(window);
                    bool changed = strip.popFocusedWindowOut(HorizontalDirection::right);
                    // The removal stands before the || so that it runs even when changed is
                    // already true.
                    changed = strip.remove(another) || changed;
                    if (step[5] % 3 == 0) {
                        strip.insert(another, position, half, focusing);
                        changed = true;
                    }
                    return changed;
                });
                break;
            default: {
                // Edits of a copy written back.
                const auto holder = registry.key(window);
                // An unregistered window has no strip to copy.
                if (!holder) break;
                Strip strip = *registry.find(*holder);
                strip.focus(window);
                strip.popFocusedWindowOut(HorizontalDirection::right);
                strip.stackFocusedWindow(step[5] % 2 == 0 ? HorizontalDirection::left
                                                          : HorizontalDirection::right);
                registry.setStrip(*holder, strip);
                break;
            }
        }
        // Checking after each step ties a failure to the call that caused it, not to a later one.
        checkInvariant(registry);
    }
}

// Batching is invisible: interleaved with every other call, the strips come out as inserting
// one column at a time makes them. They are compared only now and then, so runs grow long.
RC_GTEST_PROP(StripRegistryTests, BatchedInsertionsGiveTheStripsOfOneInsertAtATime, ()) {
    const TestKey keys[] = {{1, 0}, {2, 0}};
    // Three of the five entries insert after the focused column, which makes that position the
    // most frequent.
    const InsertionPosition positions[] = {InsertionPosition::afterFocusedColumn(),
                                           InsertionPosition::afterFocusedColumn(),
                                           InsertionPosition::afterFocusedColumn(), InsertionPosition::index(0),
                                           InsertionPosition::end()};
    const auto steps = *rc::gen::container<std::vector<std::vector<int>>>(
        rc::gen::container<std::vector<int>>(4, rc::gen::inRange(0, 40)));
    Registry batched;
    Registry oneAtATime;
    batched.startBatchingInsertions();
    // Runs the same call on both registries, so they differ only in batching.
    const auto both = [&](const auto& call) {
        call(batched);
        call(oneAtATime);
    };
    for (const auto& step : steps) {
        const TestKey& key = keys[step[1] % 2];
        const WindowIdentifier window = id(static_cast<std::uint32_t>(1 + step[2] % 30));
        // Cases 0 to 4 get a tenth of the steps each and inserting gets the other half, which lets
        // several insertions follow one another.
        switch (step[0] % 10) {
            case 0: both([&](Registry& registry) { registry.remove(window); }); break;
            case 1:
                both([&](Registry& registry) {
                    registry.edit(key, [&](Strip& strip) { return strip.focus(window); });
                });
                break;
            case 2: both([&](Registry& registry) { registry.moveColumn(window, key, positions[step[3] % 5], Focusing::keepsFocus); }); break;
            case 3: RC_ASSERT(batched == oneAtATime); break;
            case 4: {
                const Strip* strip = batched.find(key);
                const Strip* expected = oneAtATime.find(key);
                // Both registries must agree on whether the key has a strip before the contents
                // can be compared.
                RC_ASSERT((strip == nullptr) == (expected == nullptr));
                if (strip) RC_ASSERT(*strip == *expected);
                break;
            }
            default: {
                // Six of the 40 values take the focus: 0, 7, 14, 21, 28 and 35. Modulo 5 they
                // still reach each entry of positions.
                const Focusing focusing = step[3] % 7 == 0 ? Focusing::takesFocus : Focusing::keepsFocus;
                both([&](Registry& registry) { registry.insert(window, key, positions[step[3] % 5], half, focusing); });
                break;
            }
        }
        // The inverse lookup has to be right after every step, even while insertions are being
        // batched.
        RC_ASSERT(batched.key(window) == oneAtATime.key(window));
    }
    // Ends the batch first, so the comparison covers insertions that no earlier check followed.
    batched.finishBatchingInsertions();
    RC_ASSERT(batched == oneAtATime);
    RC_ASSERT(batched.violatedInvariants().empty());
}

}  // namespace
}  // namespace ovra
