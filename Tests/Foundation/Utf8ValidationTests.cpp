/*
 * Checks that replacingInvalidUtf8 leaves well-formed text alone, marks ill-formed bytes, and
 * returns text that isValidUtf8 accepts.
 */
#include <gtest/gtest.h>

#include "Foundation/Utf8Validation.hpp"

namespace ovra {
namespace {

TEST(Utf8ValidationTests, EachIllFormedByteIsReplacedAndWellFormedTextIsKept) {
    struct Case {
        const char* name;
        std::string text;
        std::string repaired;
    };
    // The mark EF BF BD (U+FFFD) stands for one bad byte, not one bad sequence: the three bytes ED
    // A0 80 become three marks, nine bytes.
    const Case cases[] = {
        {"plain text", "Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a Latin-1 byte", "Caf\xE9 menu", "Caf\xEF\xBF\xBD menu"},
        {"a cut sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"the empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replacingInvalidUtf8(c.text), c.repaired);
        EXPECT_TRUE(isValidUtf8(replacingInvalidUtf8(c.text)));
    }
}

}  // namespace
}  // namespace ovra
