/*
 * Checks a strip against the rules its edits must keep and answers one sentence per breach, an
 * empty list meaning that none was found. It changes nothing and does not stop at the first
 * breach, so one call shows the damage across windows, columns, focus and view offset together.
 */
#include <cmath>
#include <numeric>
#include <set>
#include <sstream>

#include "LayoutEngine/Strip.hpp"

namespace ovra {

namespace {

// Shares that sum to 1 within rounding; the edits renormalise, so anything further is a fault.
constexpr double shareSumTolerance = 1e-9;

// Seventeen significant digits tell any two doubles apart. At the default six, a faulty sum of
// 1.00000001 would be reported as 1.
std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// The checks do not rely on one another: shares are walked by themselves and not looked up by
// window, so a count mismatch cannot cause an access out of range. The index in the messages
// counts from 0.
void checkColumn(const Column& column, int index, std::vector<std::string>& violations) {
    const std::string name = "Column " + std::to_string(index);
    if (column.windows.empty()) violations.push_back(name + " has no windows.");
    if (column.heightShares.size() != column.windows.size()) {
        violations.push_back(name + " has " + std::to_string(column.heightShares.size()) + " height shares for " +
                             std::to_string(column.windows.size()) + " windows.");
    }
    for (const double share : column.heightShares) {
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // reported too; infinity passes it and needs the second test.
        if (!(share > 0) || !std::isfinite(share)) {
            violations.push_back(name + " has the height share " + number(share) + ".");
        }
    }
    const double sum = std::accumulate(column.heightShares.begin(), column.heightShares.end(), 0.0);
    // An empty list is skipped, since one of the first two checks has reported that column
    // already.
    if (!column.heightShares.empty() && !(std::abs(sum - 1) <= shareSumTolerance)) {
        violations.push_back("The height shares of column " + std::to_string(index) + " sum to " + number(sum) + ".");
    }
    // The lower bound of 1 lets index 0 pass in a column without windows, which is reported as
    // empty instead.
    if (column.activeWindowIndex < 0 || column.activeWindowIndex >= std::max(column.count(), 1)) {
        violations.push_back(name + " has the active index " + std::to_string(column.activeWindowIndex) + " for " +
                             std::to_string(column.count()) + " windows.");
    }
    if (!std::isfinite(column.width.value)) {
        violations.push_back(name + " has the width " + number(column.width.value) + ".");
    }
    if (column.acceptedWidth && !std::isfinite(*column.acceptedWidth)) {
        violations.push_back(name + " has the accepted width " + number(*column.acceptedWidth) + ".");
    }
}

}  // namespace

std::vector<std::string> Strip::violatedInvariants() const {
    std::vector<std::string> violations;
    std::set<WindowIdentifier> seen;
    for (const auto window : windows()) {
        if (!seen.insert(window).second) {
            violations.push_back("The window " + window.description() + " appears more than once.");
        }
    }
    for (int index = 0; index < count(); ++index) checkColumn(columns[static_cast<std::size_t>(index)], index, violations);
    // An empty strip has no valid column index, so 0 is the one value agreed on for it.
    const bool focusInRange = isEmpty() ? focusedColumnIndex == 0 : focusedColumnIndex >= 0 && focusedColumnIndex < count();
    if (!focusInRange) {
        violations.push_back("The focused index " + std::to_string(focusedColumnIndex) + " lies outside the " +
                             std::to_string(count()) + " columns.");
    }
    if (!std::isfinite(viewOffset)) violations.push_back("The view offset is " + number(viewOffset) + ".");
    return violations;
}

}  // namespace ovra
