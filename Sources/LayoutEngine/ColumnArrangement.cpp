/*
 * Completes a partly given list of height shares in two passes: the first adds up what is taken
 * and counts the gaps, the second fills them.
 */
#include "LayoutEngine/ColumnArrangement.hpp"

namespace ovra {

std::vector<double> ColumnArrangement::completedHeightShares(
    const std::vector<std::optional<double>>& shares) {
    if (shares.empty()) return {};
    double rest = 1;
    std::size_t missing = 0;
    for (const auto& share : shares) {
        if (share) {
            rest -= *share;
        } else {
            ++missing;
        }
    }
    // One share of 0.5 and two gaps give 0.25 each. Given shares are not rescaled, so with 0.7,
    // 0.6 and a gap filled by 1/3 the sum exceeds 1.
    const double fill = missing > 0 && rest > 0 ? rest / static_cast<double>(missing)
                                                : 1.0 / static_cast<double>(shares.size());
    std::vector<double> result;
    result.reserve(shares.size());
    for (const auto& share : shares) result.push_back(share.value_or(fill));
    return result;
}

}  // namespace ovra
