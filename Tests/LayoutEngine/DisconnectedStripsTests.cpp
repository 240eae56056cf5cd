#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "LayoutEngine/DisconnectedStrips.hpp"

namespace ovra {
namespace {

using Key = int;

const ColumnWidth half = ColumnWidth::proportion(0.5);

WindowIdentifier id(std::uint32_t raw) { return WindowIdentifier(raw); }

Strip stripOf(const std::vector<std::uint32_t>& windows) {
    Strip strip;
    for (const auto raw : windows) strip.insert(id(raw), InsertionPosition::end(), half, Focusing::keepsFocus);
    return strip;
}

TEST(DisconnectedStripsTests, KeepsOnlyStripsWithColumns) {
    const DisconnectedStrips<Key> kept({{1, stripOf({1})}, {2, Strip()}});
    EXPECT_EQ(kept.strips().size(), 1u);
    EXPECT_TRUE(kept.strips().contains(1));
}

TEST(DisconnectedStripsTests, ReturningStrips) {
    // Strips 10 and 11 belonged to the display that went away; its windows were sent to the
    // strips of the remaining display (20, 21).
    Strip saved = stripOf({1, 2, 3, 4});
    saved.focusColumn(2);
    saved.viewOffset = 480;
    saved.setWidth(ColumnWidth::fixed(900), 0);
    DisconnectedStrips<Key> parked({{10, saved}, {11, stripOf({5, 6})}, {12, stripOf({7})}});

    StripRegistry<Key> registry;
    registry.setStrip(20, stripOf({1, 2, 3, 5, 6}));
    registry.setStrip(21, stripOf({}));
    for (const std::uint32_t raw : {1u, 2u, 3u, 4u, 5u, 6u}) parked.recordDestination(id(raw), registry);

    // Meanwhile: 2 moved to another strip, 4 was never placed, 7 had no destination recorded
    // but is still registered, 5 and 6 were closed.
    registry.insert(id(2), 21, InsertionPosition::end(), half, Focusing::keepsFocus);
    registry.insert(id(7), 21, InsertionPosition::end(), half, Focusing::keepsFocus);
    registry.remove(id(5));
    registry.remove(id(6));

    const auto returning = parked.returningStrips(registry);
    ASSERT_EQ(returning.size(), 2u);
    Strip expected = saved;
    expected.remove(id(2));
    expected.remove(id(4));
    EXPECT_EQ(returning.at(10), expected);
    EXPECT_EQ(returning.at(10).windows(), (std::vector<WindowIdentifier>{id(1), id(3)}));
    EXPECT_EQ(returning.at(10).viewOffset, 480);
    EXPECT_EQ(returning.at(10).columns[0].width, ColumnWidth::fixed(900));
    EXPECT_EQ(returning.at(12), stripOf({7}));
    EXPECT_FALSE(returning.contains(11));
    // Asking does not change what is kept.
    EXPECT_EQ(parked.strips().at(10), saved);
}

TEST(DisconnectedStripsTests, ADestinationIsForgottenWhenTheWindowIsInNoStrip) {
    DisconnectedStrips<Key> parked({{10, stripOf({1})}});
    StripRegistry<Key> registry;
    registry.setStrip(20, stripOf({1}));
    parked.recordDestination(id(1), registry);
    registry.setStrip(20, stripOf({}));
    parked.recordDestination(id(1), registry);
    // Placed somewhere else later: without a recorded destination it stays in the returning strip.
    registry.setStrip(21, stripOf({1}));
    EXPECT_EQ(parked.returningStrips(registry).at(10), stripOf({1}));
}

}  // namespace
}  // namespace ovra
