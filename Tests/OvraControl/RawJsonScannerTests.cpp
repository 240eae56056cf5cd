/*
 * Checks a scanner that finds the ids of a JSON-RPC message as they were written, while it
 * validates the text around them. A scan gives nothing for text that is not JSON, or else the
 * shape of the top value, its id or those of its elements, and whether the text was cut. By
 * default the text must be one whole value; with mayBeCut its start is enough.
 */
#include <gtest/gtest.h>

#include "OvraControl/RawJsonScanner.hpp"

namespace ovra {
namespace {

using Shape = RawJsonScanner::Shape;
using Ending = RawJsonScanner::Ending;

TEST(RawJsonScannerTests, FindsIdsAsWritten) {
    struct Case {
        std::string text;
        Shape shape;
        std::optional<std::string> id;
        std::vector<std::string> elementIds;
    };
    const std::vector<Case> cases{
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", Shape::object, "7", {}},
        {R"( { "id" : 123456789012345678901234567890 } )", Shape::object, "123456789012345678901234567890", {}},
        {R"({"id":"a\"b\u00e9"})", Shape::object, R"("a\"b\u00e9")", {}},
        {R"({"id":-1.5E+3})", Shape::object, "-1.5E+3", {}},
        {R"({"id":null})", Shape::object, "null", {}},
        {R"({"id":{"x":[1,{"id":2}]}})", Shape::object, R"({"x":[1,{"id":2}]})", {}},
        {R"({"\u0069d":5})", Shape::object, "5", {}},
        {R"({"id":1,"id":2})", Shape::object, "2", {}},
        // An "id" deeper down is not the message's.
        {R"({"params":{"id":3}})", Shape::object, std::nullopt, {}},
        {R"({"ids":1,"d":2})", Shape::object, std::nullopt, {}},
        {R"([{"id":1},{"method":"n"},3,{"id":null},[{"id":9}],{"params":{"id":4}},{"id":"x"}])", Shape::array,
         std::nullopt, {"1", "null", "\"x\""}},
        {"[]", Shape::array, std::nullopt, {}},
        {"{}", Shape::object, std::nullopt, {}},
        {"\"text\"", Shape::scalar, std::nullopt, {}},
        {"0", Shape::scalar, std::nullopt, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto result = RawJsonScanner::scan(testCase.text);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->shape, testCase.shape);
        EXPECT_EQ(result->id, testCase.id);
        EXPECT_EQ(std::vector<std::string>(result->elementIds.begin(), result->elementIds.end()), testCase.elementIds);
        EXPECT_FALSE(result->isCut);
    }
}

TEST(RawJsonScannerTests, RefusesWhatIsNotJson) {
    // Besides broken syntax, this covers surrogates without their partner, a raw tab inside a
    // string, and bytes that are not valid UTF-8.
    for (const std::string text :
         {"", "  ", "not json", "{", "[1 2]", "{\"a\":1,}", "[1,]", "{'a':1}", "{\"a\" 1}", "{1:2}", "01", "1.", "-",
          ".5", "1e", "+1", "tru", "nul", "{\"a\":1}x", "{} {}", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
          "\"\\x\"", "\"a\tb\"", "\"\xff\"", "\"\xc3\"", "[\"\\u12g4\"]", "\"open"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RawJsonScanner::scan(text));
    }
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    EXPECT_FALSE(RawJsonScanner::scan(std::string("\"a\0b\"", 5)));
}

TEST(RawJsonScannerTests, DeepNestingNeedsNoStack) {
    // One level of recursion for each bracket could exhaust the stack at this depth.
    const std::size_t depth = 200000;
    EXPECT_TRUE(RawJsonScanner::scan(std::string(depth, '[') + std::string(depth, ']')));
    // One closing bracket too few must be noticed, so the depth has to be tracked exactly.
    EXPECT_FALSE(RawJsonScanner::scan(std::string(depth, '[') + std::string(depth - 1, ']')));
}

TEST(RawJsonScannerTests, ReadsTheStartOfACutText) {
    struct Case {
        std::string text;
        bool isJsonStart;
        std::optional<std::string> id;
    };
    // In {"id":12 the number could go on as 123, so no id is given until the comma ends it. A text
    // cut after \xc3, the first of the two bytes of a character, is still a valid start. A second
    // closing brace is not, since nothing can follow a whole value.
    const std::vector<Case> cases{
        {R"({"jsonrpc":"2.0","id":"big","params":{"p":"aaa)", true, "\"big\""},
        {R"({"id":12,"params":[1,2)", true, "12"},
        // A number at the cut may go on, and a string may not be closed yet.
        {R"({"id":12)", true, std::nullopt},
        {R"({"id":"ab)", true, std::nullopt},
        {R"({"params":{"p":"aaa)", true, std::nullopt},
        {"{\"id\":\"\xc3\xa9\",\"p\":\"\xc3", true, "\"\xc3\xa9\""},
        {"{", true, std::nullopt},
        {"{x", false, std::nullopt},
        {R"({"id":1}})", false, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto result = RawJsonScanner::scan(testCase.text, Ending::mayBeCut);
        ASSERT_EQ(result.has_value(), testCase.isJsonStart);
        // The refused cases end here, as there is no result to look into.
        if (!result) continue;
        EXPECT_TRUE(result->isCut);
        EXPECT_EQ(result->id, testCase.id);
    }
    // A whole value is not cut.
    const auto whole = RawJsonScanner::scan(R"({"id":1})", Ending::mayBeCut);
    ASSERT_TRUE(whole);
    // mayBeCut only allows a cut; the closing brace shows that the value is complete.
    EXPECT_FALSE(whole->isCut);
}

}  // namespace
}  // namespace ovra
