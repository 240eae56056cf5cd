/*
 * Checks that identifiers survive the trip to text and back, that malformed text is refused, and
 * that random identifiers carry the right version marks.
 */
#include <gtest/gtest.h>

#include <set>

#include "Foundation/UUID.hpp"

namespace ovra {
namespace {

TEST(UUIDTests, TextFormRoundTripsAndReadsEitherCase) {
    const auto uuid = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(uuid);
    // Input may be in lower case, but the text form is always upper case.
    EXPECT_EQ(uuid->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UUID::fromString(uuid->uuidString()), uuid);
}

TEST(UUIDTests, RefusesAnythingButTheStandardForm) {
    // Some of these have the right length of 36 and fail for another reason: a G, a misplaced
    // hyphen, or a leading "+", which common number parsers would accept as a sign.
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                             "E621E1F-8C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}",
                             "+621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
        EXPECT_FALSE(UUID::fromString(text)) << text;
    }
}

TEST(UUIDTests, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<UUID> seen;
    for (int index = 0; index < 100; ++index) {
        const auto text = UUID::random().uuidString();
        // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where
        // the variant bits 10 leave only 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        seen.insert(*UUID::fromString(text));
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace ovra
