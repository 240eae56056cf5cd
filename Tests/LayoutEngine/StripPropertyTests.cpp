/*
 * Runs random sequences of operations on a Strip and checks after each one that its invariants
 * hold and that the reported result agrees with what happened. A step is ten raw integers: apply
 * picks the operation from the first and reads arguments, layout and display from the others, so
 * slots are often shared. It returns an Outcome that says which promises the operation makes, and
 * the first property compares these with a copy taken before the step. The second property uses
 * the same steps to reach arbitrary strips and then demands finite, positive frames from
 * StripGeometry.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "LayoutEngine/ArchivedPlacement.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripArrangementError.hpp"
#include "LayoutEngine/StripGeometry.hpp"
#include "StripTestSupport.hpp"

namespace ovra {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One random step: an operation number and raw numbers it reads its arguments from.
struct Step {
    // Needs ten entries, because slots up to index 9 are read without a range check.
    std::vector<int> values;

    int at(std::size_t i) const { return values[i]; }
    // Identifiers stay within 1 to 40, so later steps often meet windows that are already in the
    // strip, as well as ones that are not.
    WindowIdentifier window(std::size_t i) const {
        return WindowIdentifier(static_cast<std::uint32_t>(std::abs(values[i]) % 40 + 1));
    }
    bool flag(std::size_t i) const { return values[i] % 2 == 0; }
    Focusing focusing(std::size_t i) const { return flag(i) ? Focusing::takesFocus : Focusing::keepsFocus; }
    HorizontalDirection horizontal(std::size_t i) const {
        return flag(i) ? HorizontalDirection::left : HorizontalDirection::right;
    }
    VerticalDirection vertical(std::size_t i) const {
        return flag(i) ? VerticalDirection::up : VerticalDirection::down;
    }
    // Mostly ordinary numbers, sometimes extreme or not finite.
    double number(std::size_t i, double scale) const {
        // With a scale of 15, a raw 60 gives (60 − 40) × 15 = 300, while a raw 46 is a multiple of
        // 23 and gives NaN. Raw values below 40 that reach the default give negative numbers.
        switch (std::abs(values[i]) % 23) {
            case 0: return nan;
            case 1: return infinity;
            case 2: return -infinity;
            case 3: return 1e300;
            default: return (values[i] - 40) * scale;
        }
    }
    // Reads two slots, the kind from i and the index from i + 1. Indices run from −25 to 99, so
    // both ends of the strip are overshot.
    InsertionPosition position(std::size_t i) const {
        switch (std::abs(values[i]) % 3) {
            case 0: return InsertionPosition::index(values[i + 1] - 20);
            case 1: return InsertionPosition::afterFocusedColumn();
            default: return InsertionPosition::end();
        }
    }
    // Widths come from the settings and the archive, which hold finite numbers only.
    ColumnWidth width(std::size_t i) const {
        // A value that is not finite is replaced by 1e300, which stays finite after either scaling
        // but is far beyond any display. Zero and negative widths still occur.
        const double value = std::isfinite(number(i + 1, 1)) ? number(i + 1, 1) : 1e300;
        return flag(i) ? ColumnWidth::proportion(value * 0.02) : ColumnWidth::fixed(value * 15);
    }
    // Passes NaN and the infinities through, unlike width, for the one operation here that is
    // tested with them.
    ColumnWidth anyWidth(std::size_t i) const {
        return flag(i) ? ColumnWidth::proportion(number(i + 1, 0.02))
                       : ColumnWidth::fixed(number(i + 1, 15));
    }
};

LayoutConfiguration configurationFor(const Step& step) {
    LayoutConfiguration layout = testing::configuration(
        allCenteringModes[static_cast<std::size_t>(std::abs(step.at(5)) % 3)],
        static_cast<ScrollAlignment>(std::abs(step.at(6)) % 3), 8, 8);
    // A raw 0 in slot 7 satisfies both conditions, and both gaps then take the same number from
    // slot 8. That number may be negative, huge or not finite.
    if (step.at(7) % 17 == 0) layout.innerGap = step.number(8, 40);
    if (step.at(7) % 19 == 0) layout.outerGap = step.number(8, 40);
    return layout;
}

// Besides the usual display this yields one where no column fits, one that is not finite and one
// that lies left of the origin with a vertical offset.
Rect displayFor(const Step& step) {
    switch (std::abs(step.at(9)) % 8) {
        case 0: return Rect(0, 0, 12, 900);  // narrower than the gaps
        case 1: return Rect(0, 0, nan, 900);
        case 2: return Rect(-1440, 30, 1440, 870);
        default: return Rect(0, 0, 1440, 900);
    }
}

// Derives each window's archived position from its identifier, so the answer is repeatable and
// clashes are common: windows 5 and 17 both get column key 1 and window index 2.
std::map<WindowIdentifier, ArchivedPosition> positionsOf(const Strip& strip) {
    std::map<WindowIdentifier, ArchivedPosition> positions;
    for (WindowIdentifier window : strip.windows()) {
        positions[window] = {{window.rawValue % 4}, window.rawValue % 3};
    }
    return positions;
}

// A set ignores order and repeats, so comparing two of them shows only whether windows joined or
// left.
std::set<WindowIdentifier> membersOf(const Strip& strip) {
    const auto windows = strip.windows();
    return {windows.begin(), windows.end()};
}

// Fails on the first violation and names the operation, since the strip alone would not tell which
// step broke it.
void checkInvariants(const Strip& strip, const std::string& operation) {
    for (const auto& violation : strip.violatedInvariants()) RC_FAIL(operation + ": " + violation);
}

// With exact, the result is true if and only if the strip changed. With whenApplied, false
// promises an unchanged strip, but true may also mean that the requested state was already there.
// With none, the result is not compared.
enum class Report { exact, whenApplied, none };

// Applies one step; answers its name, what its result says about change, and the result.
struct Outcome {
    std::string name;
    Report report = Report::none;
    bool result = false;
    // Set for operations that may reorder or restyle but neither add nor drop a window. Inserts,
    // removals and other changes of membership leave it false.
    bool keepsMembers = false;
};

Outcome apply(Strip& strip, const Step& step) {
    const LayoutConfiguration layout = configurationFor(step);
    const Rect display = displayFor(step);
    switch (std::abs(step.at(0)) % 40) {
        case 0:
            strip.insert(step.window(1), step.position(2), step.width(4), step.focusing(7));
            return {"insert window"};
        case 1: {
            // Up to 16 windows, so that columns of eleven and more occur.
            std::vector<WindowIdentifier> fresh;
            // The run of identifiers can pass 40, up to 55. Such windows cannot be named by later
            // steps, but they still move and count with their column.
            const std::uint32_t first = step.window(1).rawValue;
            for (std::uint32_t raw = first; raw < first + std::abs(step.at(2)) % 17; ++raw) {
                if (!strip.contains(WindowIdentifier(raw))) fresh.push_back(WindowIdentifier(raw));
            }
            if (fresh.empty()) return {"insert column (none fresh)"};
            std::vector<double> shares;
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                // Shares may be negative, zero or not finite, and the active index below may lie
                // outside the column, so the inserted column can start from unusable values.
                shares.push_back(step.number(3 + i % 3, 0.1));
            }
            strip.insert(Column(fresh, shares, step.at(8), step.width(5), step.flag(9),
                                step.flag(6) ? ColumnPresentation::tabbed : ColumnPresentation::stacked),
                         step.position(3), step.focusing(7));
            return {"insert column"};
        }
        case 2: return {"remove", Report::exact, strip.remove(step.window(1))};
        case 3: return {"remove column", Report::exact, strip.removeColumn(step.window(1)).has_value()};
        case 4: {
            // Rotating a copy keeps every window and changes only the order, which is why this
            // case can promise unchanged members.
            std::vector<Column> columns = strip.columns;
            // An empty strip is handled separately because the remainder by a size of zero is
            // undefined.
            std::rotate(columns.begin(),
                        columns.begin() + (columns.empty() ? 0 : std::abs(step.at(1)) % columns.size()),
                        columns.end());
            strip.replaceColumns(columns, step.flag(2) ? std::optional(step.window(3)) : std::nullopt);
            return {"replace columns", Report::none, false, true};
        }
        case 5: return {"replace", Report::exact, strip.replace(step.window(1), step.window(2))};
        case 6:
            // The callback may write values the column already has, so true does not prove a
            // change. The index given to activate may be out of range.
            return {"update column", Report::whenApplied,
                    strip.updateColumn(step.window(1), [&](Column& c) {
                        c.isFullWidth = step.flag(2);
                        c.activate(step.at(3));
                    }),
                    true};
        case 7: {
            Strip other;
            for (std::size_t i = 1; i <= 2; ++i) {
                // The appended strip must share no window with this one, and the two slots may
                // name the same window, so both strips are asked.
                if (!strip.contains(step.window(i)) && !other.contains(step.window(i))) {
                    other.insert(step.window(i), InsertionPosition::end(), step.width(3), Focusing::keepsFocus);
                }
            }
            strip.append(other);
            return {"append"};
        }
        // Focusing the window that already has the focus can succeed without changing anything,
        // hence the weaker report.
        case 8: return {"focus", Report::whenApplied, strip.focus(step.window(1)), true};
        case 9: return {"focus column at", Report::exact, strip.focusColumn(step.at(1) - 10), true};
        case 10:
            return {"focus column", Report::exact, strip.focusColumn(step.horizontal(1)), true};
        case 11: return {"focus first", Report::exact, strip.focusFirstColumn(), true};
        case 12: return {"focus last", Report::exact, strip.focusLastColumn(), true};
        case 13: return {"focus window", Report::exact, strip.focusWindow(step.vertical(1)), true};
        case 14:
            return {"move column at", Report::exact, strip.moveColumn(step.at(1) % 8, step.at(2) % 8),
                    true};
        case 15:
            return {"place column", Report::exact, strip.placeColumn(step.window(1), step.at(2) - 20),
                    true};
        case 16: {
            const Strip before = strip;
            const bool moved = strip.moveColumn(step.window(1), step.at(2) - 20);
            // It focuses first, so a false result may still have changed the focus.
            if (moved) RC_ASSERT(strip != before);
            return {"move window's column", Report::none, moved, true};
        }
        case 17:
            return {"move focused column", Report::exact, strip.moveFocusedColumn(step.horizontal(1)),
                    true};
        case 18:
            return {"move focused column to", Report::exact, strip.moveFocusedColumn(step.at(1) - 20),
                    true};
        case 19:
            return {"move focused window", Report::exact, strip.moveFocusedWindow(step.vertical(1)),
                    true};
        case 20:
            return {"stack", Report::exact, strip.stackFocusedWindow(step.horizontal(1)), true};
        case 21: return {"pop", Report::exact, strip.popFocusedWindowOut(step.horizontal(1)), true};
        case 22:
            // The column index runs from −5 to 7, so it can be negative or past the last column.
            strip.setWidth(step.anyWidth(1), step.at(3) % 8);
            return {"set width", Report::none, false, true};
        case 23:
            strip.setAcceptedWidth(step.flag(1) ? std::optional(step.number(2, 20)) : std::nullopt,
                                   step.at(3) % 8);
            return {"set accepted width", Report::none, false, true};
        case 24:
            return {"set proportion", Report::whenApplied,
                    strip.setFocusedColumnProportion(step.number(1, 0.03)), true};
        case 25:
            return {"toggle presentation", Report::exact, strip.toggleFocusedColumnPresentation(),
                    true};
        case 26:
            return {"toggle full width", Report::exact, strip.toggleFocusedColumnFullWidth(), true};
        case 27:
            strip.forgetAcceptedWidths();
            return {"forget accepted widths", Report::none, false, true};
        case 28:
            return {"adjust height share", Report::whenApplied,
                    strip.adjustFocusedWindowHeightShare(step.number(1, 0.02)), true};
        case 29:
            return {"set height share", Report::whenApplied,
                    strip.setFocusedWindowHeightShare(step.number(1, 0.02)), true};
        case 30:
            return {"equalise heights", Report::whenApplied, strip.equalizeFocusedColumnHeights(),
                    true};
        case 31:
            strip.revealFocusedColumn(layout, display);
            return {"reveal", Report::none, false, true};
        case 32:
            strip.centerFocusedColumn(layout, display);
            return {"centre", Report::none, false, true};
        case 33: {
            std::vector<double> presets;
            // The list has 0 to 4 presets, so cycling with nothing to choose from is covered too,
            // as are presets that are not finite.
            for (int i = 1; i < 1 + std::abs(step.at(2)) % 5; ++i) {
                presets.push_back(step.number(static_cast<std::size_t>(i), 0.02));
            }
            return {"cycle width", Report::whenApplied,
                    strip.cycleFocusedColumnWidth(presets, layout, display), true};
        }
        case 34:
            return {"adjust width", Report::whenApplied,
                    strip.adjustFocusedColumnWidth(step.number(1, 0.01), layout, display), true};
        case 35:
            return {"equalise widths", Report::whenApplied,
                    strip.equalizeWidthsOfColumnsInView(layout, display), true};
        case 36:
            strip.settle(step.number(1, 40), layout, display);
            return {"settle", Report::none, false, true};
        case 37: {
            std::vector<ColumnArrangement> arrangements(std::abs(step.at(1)) % 3 + 1);
            for (std::size_t i = 0; i < arrangements.size(); ++i) {
                for (std::size_t j = 0; j < static_cast<std::size_t>(std::abs(step.at(2 + i)) % 3); ++j) {
                    // Neighbouring arrangements read overlapping slots: the second window of the
                    // first and the first window of the second both come from slot 4. One request
                    // can therefore name a window twice.
                    arrangements[i].windows.push_back(step.window(3 + i + j));
                }
                if (step.at(8) % 3 == 0) {
                    // In some steps the list is one longer than the windows, because the
                    // comparison adds 1 when it is true.
                    arrangements[i].heightShares =
                        std::vector<double>(arrangements[i].windows.size() + (step.at(9) % 5 == 0),
                                            step.number(4 + i, 0.05));
                }
                if (step.flag(5 + i)) arrangements[i].width = step.width(6);
            }
            const Strip before = strip;
            // Gathered before the call: the windows already present plus all those named. An
            // arrangement may bring in new windows but must not lose one it leaves unnamed.
            std::set<WindowIdentifier> expected = membersOf(strip);
            for (const auto& arrangement : arrangements) {
                expected.insert(arrangement.windows.begin(), arrangement.windows.end());
            }
            try {
                strip.arrange(arrangements, step.width(7));
            } catch (const StripArrangementError&) {
                // A refused arrangement has to leave the strip exactly as it was, including any
                // part of the request that was valid.
                RC_ASSERT(strip == before);
                return {"arrange (refused)"};
            }
            RC_ASSERT(membersOf(strip) == expected);
            RC_ASSERT(strip.viewOffset == before.viewOffset);
            return {"arrange"};
        }
        case 38: {
            ArchivedPlacement placement;
            placement.window = step.window(1);
            placement.columnKey = {step.at(2) % 4};
            placement.windowIndex = step.at(3) % 3;
            placement.heightShare = step.number(4, 0.03);
            placement.isActiveInColumn = step.flag(5);
            placement.width = step.width(6);
            // The positions are taken from the strip before the insertion, so they describe the
            // windows among which the restored one has to find its place.
            strip.insertRestored(placement, positionsOf(strip), step.focusing(8));
            return {"insert restored"};
        }
        case 39: {
            std::map<int, double> measured;
            measured[step.at(1) % 6] = step.number(2, 20);
            // If both slots give the same key, this value replaces the first and only one column
            // is measured. Keys run from −5 to 5 and may match no column.
            measured[step.at(3) % 6] = step.number(4, 20);
            return {"adopt measured widths", Report::exact,
                    strip.adoptMeasuredWidths(measured, layout, display, std::abs(step.at(5)) % 4),
                    true};
        }
    }
    return {"none"};
}

// A run has up to 399 steps of ten integers each. As the steps are plain numbers, RapidCheck can
// print and shrink a failing sequence.
RC_GTEST_PROP(StripPropertyTests, EveryOperationKeepsTheInvariants, ()) {
    const auto count = *rc::gen::inRange(0, 400);
    const auto steps = *rc::gen::container<std::vector<std::vector<int>>>(
        static_cast<std::size_t>(count),
        rc::gen::container<std::vector<int>>(10, rc::gen::inRange(-5, 120)));
    Strip strip;
    for (const auto& values : steps) {
        const Step step{values};
        // The copy must be taken before apply, which changes the strip in place; the three
        // comparisons below depend on it.
        const Strip before = strip;
        const Outcome outcome = apply(strip, step);
        checkInvariants(strip, outcome.name);
        // Catches both errors: a true without a change and a change reported as false.
        if (outcome.report == Report::exact && outcome.result != (strip != before)) {
            RC_FAIL(outcome.name + " reported " + (outcome.result ? "true" : "false") +
                    " but the strip " + (strip != before ? "changed" : "did not change"));
        }
        // Only one direction is tested here, because true without a change is legitimate for these
        // operations.
        if (outcome.report == Report::whenApplied && !outcome.result && strip != before) {
            RC_FAIL(outcome.name + " reported false but changed the strip");
        }
        if (outcome.keepsMembers && membersOf(strip) != membersOf(before)) {
            RC_FAIL(outcome.name + " changed the windows of the strip");
        }
    }
}

// The geometry of any reachable strip on any display area answers only finite frames.
RC_GTEST_PROP(StripPropertyTests, GeometryAnswersOnlyFiniteNumbers, ()) {
    const auto steps = *rc::gen::container<std::vector<std::vector<int>>>(
        60, rc::gen::container<std::vector<int>>(10, rc::gen::inRange(-5, 120)));
    Strip strip;
    // The outcomes are dropped: this property needs only the strip that the sixty steps leave
    // behind.
    for (const auto& values : steps) apply(strip, Step{values});
    const Step probe{*rc::gen::container<std::vector<int>>(10, rc::gen::inRange(-5, 120))};
    const StripGeometry geometry(strip, configurationFor(probe), displayFor(probe));
    // The offset may be NaN or infinite. An empty list of placements then satisfies the loops
    // below, but the single numbers after them must still be finite.
    const double offset = probe.number(1, 50);
    for (const auto& placement : geometry.placements(offset)) {
        RC_ASSERT(placement.frame.isFinite());
        // Being finite is not enough, since a frame of zero or negative size would pass that
        // check.
        RC_ASSERT(placement.frame.size.width > 0);
        RC_ASSERT(placement.frame.size.height > 0);
    }
    for (const auto& bar : geometry.tabBarPlacements(offset)) RC_ASSERT(bar.frame.isFinite());
    RC_ASSERT(std::isfinite(geometry.viewOffsetRevealingFocusedColumn()));
    RC_ASSERT(std::isfinite(geometry.settledViewOffset(offset)));
    // The width asked about is itself sometimes NaN, infinite or 1e300, so the answer has to be
    // finite for any input and not just for real column widths.
    RC_ASSERT(std::isfinite(geometry.proportion(probe.number(2, 20))));
}

}  // namespace
}  // namespace ovra
