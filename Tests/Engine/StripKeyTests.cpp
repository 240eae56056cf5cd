/*
 * Checks how the key of a strip is stored as JSON, compared and hashed. Display, space and
 * workspace together name a strip; the space key leaves the workspace out.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/StripKey.hpp"

namespace ovra {
namespace {

// Errors in any field come out as the DecodingError that the refusal test expects.
StripKey read(const std::string& text) {
    return decodeJson(text, [](const JsonReader& reader) { return StripKey::fromJson(reader); });
}

TEST(StripKeyTests, ReadsWhatItWrites) {
    struct Case {
        std::string stored;
        StripKey key;
    };
    // A missing workspace reads as 0 and an unknown member is ignored. The large space is the
    // highest unsigned 64-bit value, which would lose digits if it passed through a double.
    const Case cases[] = {
        {R"({"displayUUID":"A","space":3,"workspace":2})", {"A", 3, 2}},
        {R"({"displayUUID":"A","space":3})", {"A", 3, 0}},
        {R"({"displayUUID":"A","space":18446744073709551615,"workspace":0,"other":true})",
         {"A", 18446744073709551615ULL, 0}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.stored);
        EXPECT_EQ(read(entry.stored), entry.key);
    }
    // All three keys are always written, the workspace too when it is 0.
    EXPECT_EQ(read(R"({"displayUUID":"A","space":3})").toJson(),
              Json::parse(R"({"displayUUID":"A","space":3,"workspace":0})"));
}

TEST(StripKeyTests, RefusesAKeyWithoutDisplayOrSpace) {
    // A space of -1 is refused rather than wrapped to a huge unsigned number.
    for (const std::string stored : {R"({"displayUUID":"A"})", R"({"space":3})", R"({"displayUUID":"A","space":-1})",
                                     R"({"displayUUID":4,"space":3})"}) {
        SCOPED_TRACE(stored);
        EXPECT_THROW(read(stored), DecodingError);
    }
}

TEST(StripKeyTests, WorkspacesNameDifferentStripsOfOneSpace) {
    const StripKey first{"A", 3, 0};
    const StripKey second{"A", 3, 1};
    EXPECT_NE(first, second);
    EXPECT_EQ(first.spaceKey(), second.spaceKey());
    EXPECT_EQ(first.spaceKey(), (SpaceKey{"A", 3}));
    // The third key equals the first, so equal keys must also hash alike for the set to hold two.
    const std::unordered_set<StripKey> keys{first, second, StripKey{"A", 3, 0}};
    EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
}  // namespace ovra
