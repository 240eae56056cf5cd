/*
 * Compares two routes from a LayoutDocument to JSON text: the direct writer, and the slower one
 * that builds JSON values, renames their keys and writes them. Small generators are nested into
 * whole random documents, from rectangles and windows up through columns, strips and displays. A
 * property then demands identical bytes from both routes. Numbers that are not finite stay out of
 * the generators and have a test of their own, because both routes must throw on them.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/ModelContextProtocol/LayoutDocumentWriter.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"

namespace ovra {
namespace {

// The text the server wrote before the direct writer, which the writer must match byte for byte.
std::string throughJsonValues(const LayoutDocument& document) {
    // Serves as the reference for both tests, so a change in key naming or number format here has
    // to be matched in the direct writer.
    return writeJson(withSnakeCaseKeys(document.toJson()));
}

// Pieces of text the writer must treat as the one writer does: quotes, a slash, control
// characters, a character the writer leaves as it is, valid and invalid UTF-8.
const std::vector<std::string> titlePieces = {
    "Window 7", "", "\"draft\"", "a/b", "back\\slash", "\t\n\r\b\f", "\x01\x1f", "\x7f",
    "caf\xC3\xA9", "\xE2\x80\x94", "\xF0\x9F\x98\x80", "\xC3", "\xFF", "\xED\xA0\x80", "\xE2\x80",
};

// Numbers written as integers, as the shortest decimal or in exponent form.
const std::vector<double> numbers = {
    0.5, 1, 0.3333, 0.1 + 0.2, 1e-7, 0.0001, 123456789.125, 1e300, -0.25, 2, -0.0, 9007199254740992.0,
    4.5e15, 1e16, 1e21,
};

// Draws a list of indices and joins the pieces they name: 0, 1 and 3 give "Window 7a/b", and an
// empty list gives an empty title. No piece starts with a UTF-8 continuation byte, so a cut-off
// sequence such as C3 stays invalid whatever follows it, and can land in the middle of a title or
// at its end.
rc::Gen<std::string> title() {
    // The upper bound of inRange is exclusive, so the size itself is not drawn and the lookup
    // stays within the table.
    return rc::gen::map(rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, titlePieces.size())),
                        [](const std::vector<std::size_t>& pieces) {
                            std::string text;
                            for (const auto piece : pieces) text += titlePieces[piece];
                            return text;
                        });
}

// Picks from the table and not from arbitrary doubles, so the switches between number formats come
// up often and NaN or infinity cannot end the property with an exception.
rc::Gen<double> number() { return rc::gen::elementOf(numbers); }

// Gives an empty optional or a filled one with equal chance, so fields left out are covered as
// often as fields written.
template <typename Value>
rc::Gen<std::optional<Value>> sometimes(rc::Gen<Value> value) {
    return rc::gen::oneOf(rc::gen::just(std::optional<Value>()),
                          rc::gen::map(std::move(value), [](Value given) { return std::optional<Value>(std::move(given)); }));
}

// A few elements at each level, so that nested lists stay small.
template <typename Value>
rc::Gen<std::vector<Value>> few(rc::Gen<Value> element) {
    // The range excludes 4, so a list has 0 to 3 elements. The count is drawn first and then fixes
    // the container's size. The element generator is captured by copy, because the lambda runs
    // after this function has returned.
    return rc::gen::mapcat(rc::gen::inRange(0, 4), [element](int count) {
        return rc::gen::container<std::vector<Value>>(static_cast<std::size_t>(count), element);
    });
}

rc::Gen<LayoutDocument::Rectangle> rectangle() {
    return rc::gen::build<LayoutDocument::Rectangle>(
        rc::gen::set(&LayoutDocument::Rectangle::x, rc::gen::arbitrary<std::int64_t>()),
        rc::gen::set(&LayoutDocument::Rectangle::y, rc::gen::arbitrary<std::int64_t>()),
        rc::gen::set(&LayoutDocument::Rectangle::width, rc::gen::arbitrary<std::int64_t>()),
        rc::gen::set(&LayoutDocument::Rectangle::height, rc::gen::arbitrary<std::int64_t>()));
}

// The id and title are set in each window, while the other four fields may be absent and must then
// be treated alike by both routes.
rc::Gen<LayoutDocument::Window> window() {
    return rc::gen::build<LayoutDocument::Window>(
        rc::gen::set(&LayoutDocument::Window::id, rc::gen::arbitrary<std::uint32_t>()),
        rc::gen::set(&LayoutDocument::Window::app, sometimes(title())),
        rc::gen::set(&LayoutDocument::Window::title, title()),
        rc::gen::set(&LayoutDocument::Window::heightShare, sometimes(number())),
        rc::gen::set(&LayoutDocument::Window::isOnScreen, sometimes(rc::gen::arbitrary<bool>())),
        rc::gen::set(&LayoutDocument::Window::frame, sometimes(rectangle())));
}

rc::Gen<std::vector<LayoutDocument::Window>> windows() {
    return few(window());
}

rc::Gen<LayoutDocument::Column> column() {
    // Proportion and points are drawn independently, so a width may hold one, both or neither, and
    // the writer has to cope with all four cases.
    return rc::gen::build<LayoutDocument::Column>(
        rc::gen::set(&LayoutDocument::Column::width,
                     rc::gen::build<LayoutDocument::Width>(
                         rc::gen::set(&LayoutDocument::Width::proportion, sometimes(number())),
                         rc::gen::set(&LayoutDocument::Width::points, sometimes(rc::gen::arbitrary<std::int64_t>())))),
        rc::gen::set(&LayoutDocument::Column::actualWidth, sometimes(rc::gen::arbitrary<std::int64_t>())),
        rc::gen::set(&LayoutDocument::Column::fullWidth),
        rc::gen::set(&LayoutDocument::Column::presentation, rc::gen::element<std::string>("stacked", "tabbed")),
        rc::gen::set(&LayoutDocument::Column::windows, windows()));
}

rc::Gen<LayoutDocument::Strip> strip() {
    // A set without a generator, as for isShown, draws an arbitrary value of the member's type.
    // The focused column is not tied to the number of columns, so the writer must not use it as an
    // index.
    return rc::gen::build<LayoutDocument::Strip>(
        rc::gen::set(&LayoutDocument::Strip::space, rc::gen::arbitrary<std::uint64_t>()),
        rc::gen::set(&LayoutDocument::Strip::workspace, rc::gen::arbitrary<int>()),
        rc::gen::set(&LayoutDocument::Strip::isShown),
        rc::gen::set(&LayoutDocument::Strip::focusedColumn, sometimes(rc::gen::arbitrary<int>())),
        rc::gen::set(&LayoutDocument::Strip::columns, few(column())));
}

rc::Gen<LayoutDocument::Display> display() {
    // The id goes through title() as well, so escaping is tested there and not just in visible
    // names.
    return rc::gen::build<LayoutDocument::Display>(
        rc::gen::set(&LayoutDocument::Display::id, title()), rc::gen::set(&LayoutDocument::Display::name, title()),
        rc::gen::set(&LayoutDocument::Display::isManaged),
        rc::gen::set(&LayoutDocument::Display::frame, sometimes(rectangle())),
        rc::gen::set(&LayoutDocument::Display::visibleFrame, sometimes(rectangle())),
        rc::gen::set(&LayoutDocument::Display::strips, few(strip())));
}

rc::Gen<LayoutDocument> document() {
    // With at most 3 elements at each of four levels, the displays hold up to 81 windows, and the
    // three optional lists add up to 9. Those lists can be absent, empty or filled, and absent
    // must stay distinct from empty in the same way on both routes.
    return rc::gen::build<LayoutDocument>(
        rc::gen::set(&LayoutDocument::revision, rc::gen::arbitrary<int>()), rc::gen::set(&LayoutDocument::isRunning),
        rc::gen::set(&LayoutDocument::focusedWindow, sometimes(rc::gen::arbitrary<std::uint32_t>())),
        rc::gen::set(&LayoutDocument::displays, few(display())),
        rc::gen::set(&LayoutDocument::floating, sometimes(windows())),
        rc::gen::set(&LayoutDocument::minimized, sometimes(windows())),
        rc::gen::set(&LayoutDocument::fullScreen, sometimes(windows())));
}

RC_GTEST_PROP(LayoutDocumentWriterTests, WritesTheBytesOfTheEncodingThroughJsonValues, ()) {
    // The star draws a value from the generator, which works only inside a running property. When
    // the assertion fails, rapidcheck looks for a smaller document that still fails.
    const auto written = *document();
    RC_ASSERT(LayoutDocumentWriter::text(written) == throughJsonValues(written));
}

// A number that is not finite fails the writing as it fails writeJson, wherever it stands.
TEST(LayoutDocumentWriterTests, RefusesNumbersThatAreNotFinite) {
    for (const double number : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()}) {
        // Puts the number in a window of a top-level list, while the second document puts it four
        // levels down in a column's width. The two places hold different fields, so each must make
        // its own check.
        LayoutDocument shares;
        shares.floating = std::vector<LayoutDocument::Window>(1);
        shares.floating->front().heightShare = number;
        LayoutDocument proportions;
        proportions.displays.resize(1);
        proportions.displays[0].strips.resize(1);
        proportions.displays[0].strips[0].columns.resize(1);
        proportions.displays[0].strips[0].columns[0].width.proportion = number;
        for (const auto& document : {shares, proportions}) {
            // Confirms first that the reference throws, so the demand on the direct writer stays
            // tied to it.
            EXPECT_THROW(throughJsonValues(document), EncodingError);
            EXPECT_THROW(LayoutDocumentWriter::text(document), EncodingError);
        }
    }
}

}  // namespace
}  // namespace ovra
