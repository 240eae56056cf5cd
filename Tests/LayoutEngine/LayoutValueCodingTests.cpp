/*
 * Fixes the JSON form of the small layout values: window identifiers, column widths, presentations
 * and centering modes. Values are written to text, compared with the literal JSON where the format
 * matters, and read back to an equal value. Bad input goes through failureOf, which turns the
 * thrown DecodingError into a return value so that its kind, message and coding path can be
 * checked. Changing an expected text here means changing the stored format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "LayoutEngine/CenteringMode.hpp"
#include "LayoutEngine/ColumnPresentation.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {
namespace {

ColumnWidth decodeWidth(const std::string& text) {
    return decodeJson(text, [](const JsonReader& reader) { return ColumnWidth::fromJson(reader); });
}

WindowIdentifier decodeWindow(const std::string& text) {
    return decodeJson(text,
                      [](const JsonReader& reader) { return WindowIdentifier::fromJson(reader); });
}

// The error a decode throws, so tests can compare its kind and exact text.
template <typename Decode>
DecodingError failureOf(Decode decode) {
    try {
        decode();
    } catch (const DecodingError& error) {
        // Returned by value, because the caught object does not outlive the handler. Exceptions of
        // other types pass through and fail the test by themselves.
        return error;
    }
    // Reached only if decode returned normally. The failure is recorded without stopping, so a
    // value must still be returned; even if its kind happens to match the expected one, the test
    // has already failed.
    ADD_FAILURE() << "decoding succeeded";
    return DecodingError(DecodingError::Kind::dataCorrupted, {}, "");
}

TEST(LayoutValueCodingTests, WindowIdentifierRoundTripsAsRawValue) {
    EXPECT_EQ(writeJson(WindowIdentifier(17).toJson()), R"({"rawValue":17})");
    EXPECT_EQ(WindowIdentifier(17).description(), "17");
    // Zero and 4294967295 are the two ends of the 32-bit range.
    for (std::uint32_t raw : {0u, 17u, 4294967295u}) {
        EXPECT_EQ(decodeWindow(writeJson(WindowIdentifier(raw).toJson())), WindowIdentifier(raw));
    }
}

TEST(LayoutValueCodingTests, WindowIdentifierRefusesMissingKeysAndOutOfRangeNumbers) {
    struct Case {
        std::string text;
        DecodingError::Kind kind;
    };
    // The kinds separate near misses: an absent key is keyNotFound, while a key holding null is
    // valueNotFound. A string in place of the number is a typeMismatch, but a number that does not
    // fit (negative, fractional or 4294967296, one past the maximum) is dataCorrupted.
    const std::vector<Case> cases = {
        {R"({})", DecodingError::Kind::keyNotFound},
        {R"({"raw": 1})", DecodingError::Kind::keyNotFound},
        {R"({"rawValue": "17"})", DecodingError::Kind::typeMismatch},
        {R"({"rawValue": null})", DecodingError::Kind::valueNotFound},
        {R"({"rawValue": -1})", DecodingError::Kind::dataCorrupted},
        {R"({"rawValue": 4294967296})", DecodingError::Kind::dataCorrupted},
        {R"({"rawValue": 1.5})", DecodingError::Kind::dataCorrupted},
        {R"(17)", DecodingError::Kind::typeMismatch},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(failureOf([&] { decodeWindow(testCase.text); }).kind(), testCase.kind)
            << testCase.text;
    }
    EXPECT_STREQ(failureOf([] { decodeWindow("{}"); }).what(),
                 "No value associated with key \"rawValue\".");
    const DecodingError mismatch = failureOf([] { decodeWindow(R"({"rawValue": "17"})"); });
    EXPECT_STREQ(mismatch.what(), "Expected to decode UInt32 but found a string instead.");
    // For a value of the wrong type the path includes the key of that value.
    EXPECT_EQ(mismatch.codingPathText(), "rawValue");
}

TEST(LayoutValueCodingTests, ColumnWidthRoundTripsWithItsCaseKey) {
    EXPECT_EQ(writeJson(ColumnWidth::proportion(0.5).toJson()), R"({"proportion":{"_0":0.5}})");
    EXPECT_EQ(writeJson(ColumnWidth::fixed(640).toJson()), R"({"fixed":{"_0":640}})");
    // Fixed 0.5 and proportion 0.5 carry the same number, so only the case key keeps them apart.
    // One third has no finite decimal form, so the writer must give enough digits to read back an
    // equal width.
    for (ColumnWidth width : {ColumnWidth::proportion(0.5), ColumnWidth::fixed(640),
                              ColumnWidth::fixed(0.5), ColumnWidth::proportion(1.0 / 3)}) {
        EXPECT_EQ(decodeWidth(writeJson(width.toJson())), width);
    }
    // An unknown key beside a known one is ignored.
    EXPECT_EQ(decodeWidth(R"({"proportion": {"_0": 0.5}, "extra": 1})"),
              ColumnWidth::proportion(0.5));
}

TEST(LayoutValueCodingTests, ColumnWidthNeedsExactlyOneCaseKey) {
    // Only known case keys count: {"extra": 1} has one key but no case, so it is refused like the
    // empty object. Two known cases are refused too, with no preference for either.
    for (const std::string text :
         {R"({})", R"({"extra": 1})", R"({"proportion": {"_0": 0.5}, "fixed": {"_0": 300}})"}) {
        const DecodingError error = failureOf([&] { decodeWidth(text); });
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << text;
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.") << text;
    }
    const DecodingError missingPayload = failureOf([] { decodeWidth(R"({"fixed": {}})"); });
    EXPECT_EQ(missingPayload.kind(), DecodingError::Kind::keyNotFound);
    // The path stops at the object that lacks "_0". In the next check "_0" exists with the wrong
    // type, so the path goes one step further.
    EXPECT_EQ(missingPayload.codingPathText(), "fixed");
    EXPECT_EQ(failureOf([] { decodeWidth(R"({"fixed": {"_0": "wide"}})"); }).codingPathText(),
              "fixed._0");
    EXPECT_EQ(failureOf([] { decodeWidth(R"([0.5])"); }).kind(),
              DecodingError::Kind::typeMismatch);
}

TEST(LayoutValueCodingTests, PresentationAndCenteringModeAreTheirRawTexts) {
    EXPECT_EQ(allColumnPresentations.size(), 2u);
    EXPECT_EQ(rawValue(allColumnPresentations[0]), "stacked");
    EXPECT_EQ(rawValue(allColumnPresentations[1]), "tabbed");
    EXPECT_EQ(writeJson(toJson(ColumnPresentation::tabbed)), R"("tabbed")");
    const auto presentation = [](const std::string& text) {
        return decodeJson(text, columnPresentationFromJson);
    };
    EXPECT_EQ(presentation(R"("stacked")"), ColumnPresentation::stacked);
    // The match is case-sensitive. An unknown text is dataCorrupted, since the type was right; a
    // number in place of the text is a typeMismatch.
    EXPECT_EQ(failureOf([&] { presentation(R"("Tabbed")"); }).kind(),
              DecodingError::Kind::dataCorrupted);

    // These texts must stand in the order of allCenteringModes and cover each entry, because the
    // loop below takes its bound from that list and uses the same index for both.
    const std::vector<std::string> modeTexts = {"never", "onOverflow", "always"};
    for (std::size_t i = 0; i < allCenteringModes.size(); ++i) {
        EXPECT_EQ(rawValue(allCenteringModes[i]), modeTexts[i]);
        EXPECT_EQ(decodeJson(writeJson(toJson(allCenteringModes[i])), centeringModeFromJson),
                  allCenteringModes[i]);
    }
    EXPECT_EQ(failureOf([] { decodeJson(R"("sometimes")", centeringModeFromJson); }).kind(),
              DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(failureOf([] { decodeJson(R"(1)", centeringModeFromJson); }).kind(),
              DecodingError::Kind::typeMismatch);
}

}  // namespace
}  // namespace ovra
