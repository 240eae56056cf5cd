/*
 * Covers the path of JSON text in both directions. parseJson returns either a value or an error
 * message, JsonReader takes typed values out of a parsed document and remembers the path to each,
 * and decodeJson joins the two steps. On the way out, writeJson fixes one text form, and
 * JsonTextWriter must produce the same text for strings, which is checked with generated input.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonTextWriter.hpp"
#include "Foundation/JsonWriter.hpp"

namespace ovra {
namespace {

// After a failed parse this reports the error and returns a null value, so the calling test goes
// on without reading an empty optional.
Json parsed(std::string_view text) {
    auto result = parseJson(text);
    EXPECT_TRUE(result.value) << result.error;
    return result.value.value_or(Json());
}

TEST(JsonParserTests, RefusesWhatOutsideInputMustNotCarry) {
    struct Case {
        std::string text;
        std::string error;
    };
    // In order: a number too large for a double, a byte that is not UTF-8, text that breaks off,
    // and 70 nested arrays.
    const Case cases[] = {
        {"{\"a\": 1e999}", "The text is not valid JSON."},
        {"{\"a\": \"\xff\"}", "The text is not valid JSON."},
        {"{\"a\": ", "The text is not valid JSON."},
        {std::string(70, '[') + std::string(70, ']'),
         "The JSON text is nested deeper than 64 levels."},
    };
    for (const auto& c : cases) {
        const auto result = parseJson(c.text);
        EXPECT_FALSE(result.value) << c.text;
        EXPECT_EQ(result.error, c.error);
    }
    // Exactly 64 levels are still accepted. The size limit counts bytes: "[1,2]" has 5, one more
    // than the 4 allowed.
    EXPECT_TRUE(parseJson(std::string(64, '[') + std::string(64, ']')).value);
    EXPECT_EQ(parseJson("[1,2]", {.maximumBytes = 4}).error,
              "The JSON text is larger than 4 bytes.");
}

TEST(JsonWriterTests, WritesTheHouseStyle) {
    Json value = {{"b", 2.0}, {"a", 0.5}, {"path", "a/b"}, {"list", {1.0, -3.0, 1e300}}};
    // Keys come out sorted, whole numbers lose their ".0", and "/" is not escaped.
    EXPECT_EQ(writeJson(value), R"({"a":0.5,"b":2,"list":[1,-3,1e+300],"path":"a/b"})");
    // A value that is still needed is left as it was; one that is not is written the same.
    EXPECT_TRUE(value["b"].is_number_float());
    EXPECT_EQ(writeJson(Json(value)), writeJson(value));
    // An invalid byte does not fail the write; it is replaced by U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(writeJson(Json("bad \xff text")), "\"bad \xEF\xBF\xBD text\"");
    // JSON has no form for NaN or infinity, so writing throws, whether the number stands alone, in
    // an object or deeper in a list.
    const Json notFinite = {{"list", {0.5, std::numeric_limits<double>::quiet_NaN()}}};
    EXPECT_THROW(writeJson(notFinite), EncodingError);
    EXPECT_THROW(writeJson(Json{{"x", std::numeric_limits<double>::quiet_NaN()}}), EncodingError);
    EXPECT_THROW(writeJson(Json(std::numeric_limits<double>::infinity())), EncodingError);
    // This type keeps the order of insertion, so z stays before a.
    OrderedJson ordered;
    ordered["z"] = 1;
    ordered["a"] = 2;
    EXPECT_EQ(writeJson(ordered), R"({"z":1,"a":2})");
}

// Strings of characters that need escaping, that do not, and bytes that are no UTF-8, in any
// mix, come out of the piecewise writer as the one writer writes them.
RC_GTEST_PROP(JsonTextWriterTests, WritesEveryStringAsTheOneWriterDoes, ()) {
    // The last three pieces are no valid UTF-8: a lead byte on its own, a byte that never occurs,
    // and an encoded surrogate.
    const std::vector<std::string> pieces = {"plain", "\"", "\\", "/", "\x7f", "caf\xC3\xA9", "\xE2\x80\x94",
                                             "\xF0\x9F\x98\x80", "\xC3", "\xFF", "\xED\xA0\x80"};
    // The upper end of inRange is excluded, so this adds the control characters 0 to 0x1F. They
    // are built with a length of 1 so that a zero byte is kept and does not end the string.
    const auto piece = rc::gen::oneOf(rc::gen::elementOf(pieces),
                                      rc::gen::map(rc::gen::inRange(0, 0x20), [](int c) { return std::string(1, static_cast<char>(c)); }));
    const auto parts = *rc::gen::container<std::vector<std::string>>(piece);
    std::string value;
    for (const auto& part : parts) value += part;
    std::string text;
    JsonTextWriter(text).string(value);
    RC_ASSERT(text == writeJson(Json(value)));
}

TEST(JsonReaderTests, ReadsTypedValuesWithTheirPath) {
    const Json document = parsed(R"({"columns": [{"count": 3.0, "name": "x"}], "flag": true})");
    const JsonReader reader(document);
    const auto column = reader["columns"].elements().at(0);
    // 3.0 reads as an integer because it has no fractional part; the 1.5 in the next test is
    // refused.
    EXPECT_EQ(column["count"].uint32(), 3u);
    EXPECT_EQ(column["name"].string(), "x");
    EXPECT_TRUE(reader["flag"].boolean());
    EXPECT_EQ(column["count"].codingPath(), (std::vector<std::string>{"columns", "Index 0", "count"}));
    // A missing key gives an empty result here, where the index operator throws.
    EXPECT_FALSE(reader.optional("missing"));
}

TEST(JsonReaderTests, FailuresNameTheKindPathAndProblem) {
    const Json document = parsed(
        R"({"s": "text", "n": null, "f": 1.5, "neg": -1, "big": 4294967296, "o": {"i": 1}})");
    const JsonReader reader(document);
    struct Case {
        std::function<void()> read;
        DecodingError::Kind kind;
        std::string path;
        std::string description;
    };
    using Kind = DecodingError::Kind;
    // Each read is wrapped in a lambda so that it throws inside the try block below. An absent key
    // is reported with the path of the object that lacks it, here the empty root path. 4294967296
    // is 2^32, one more than UInt32 can hold.
    const Case cases[] = {
        {[&] { reader["absent"]; }, Kind::keyNotFound, "", "No value associated with key \"absent\"."},
        {[&] { reader["s"].uint32(); }, Kind::typeMismatch, "s",
         "Expected to decode UInt32 but found a string instead."},
        {[&] { reader["n"].string(); }, Kind::valueNotFound, "n",
         "Expected String value but found null instead."},
        {[&] { reader["f"].int32(); }, Kind::dataCorrupted, "f",
         "Parsed JSON number 1.5 does not fit in Int32."},
        {[&] { reader["neg"].uint64(); }, Kind::dataCorrupted, "neg",
         "Parsed JSON number -1 does not fit in UInt64."},
        {[&] { reader["big"].uint32(); }, Kind::dataCorrupted, "big",
         "Parsed JSON number 4294967296 does not fit in UInt32."},
        {[&] { reader["o"]["i"].elements(); }, Kind::typeMismatch, "o.i",
         "Expected to decode Array but found a number instead."},
        {[&] { reader["s"]["x"]; }, Kind::typeMismatch, "s",
         "Expected to decode Dictionary but found a string instead."},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            // Reached only when the read did not throw; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << c.description;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.description;
            EXPECT_EQ(error.codingPathText(), c.path);
            EXPECT_EQ(std::string(error.what()), c.description);
        }
    }
    // The same two numbers are read without error by types wide enough for them, so the refusals
    // above come from the requested type.
    EXPECT_EQ(reader["big"].uint64(), 4294967296u);
    EXPECT_EQ(reader["neg"].int64(), -1);
}

TEST(JsonReaderTests, DecodeJsonTurnsParseFailuresIntoDecodingErrors) {
    EXPECT_EQ(decodeJson("[1, 2]", [](JsonReader r) { return r.elements().size(); }), 2u);
    EXPECT_THROW(decodeJson("[1, ", [](JsonReader r) { return r.elements().size(); }),
                 DecodingError);
}

}  // namespace
}  // namespace ovra
