/*
 * Takes snapshots of the connected screens in top-left coordinates and assigns points and window
 * frames to them. The lookups work on a list the caller passes in, so several lookups can share
 * one consistent snapshot.
 */
#include "Ovra/WindowSystem/Display.hpp"

#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

namespace {

// Distance from `value` to the closed interval [lower, upper].
double distanceToInterval(double value, double lower, double upper) {
    if (value < lower) return lower - value;
    if (value > upper) return value - upper;
    return 0;
}

}  // namespace

std::vector<Display> Display::connected(const platform::DisplayList& displays) {
    const auto screens = displays.screens();
    // Taken from the same list the loop walks, before any screen is skipped, so a first screen
    // left out of the result still defines the origin.
    const double height = CoordinateSpace::mainScreenHeight(screens);
    std::vector<Display> result;
    for (const auto& screen : screens) {
        if (!screen.displayNumber || !screen.frame.isFinite() || !screen.visibleFrame.isFinite()) continue;
        auto uuid = displays.displayUUID(*screen.displayNumber);
        if (!uuid) continue;
        result.push_back({*screen.displayNumber, std::move(*uuid), screen.localizedName,
                          CoordinateSpace::accessibilityRect(screen.frame, height),
                          CoordinateSpace::accessibilityRect(screen.visibleFrame, height)});
    }
    return result;
}

std::optional<Display> displayContaining(const std::vector<Display>& displays, Point point) {
    for (const auto& display : displays) {
        if (display.frame.contains(point)) return display;
    }
    return std::nullopt;
}

std::optional<Display> displayBestMatching(const std::vector<Display>& displays, const Rect& frame) {
    // A frame that is not finite has no centre; placing it anywhere would be a guess.
    if (!frame.isFinite()) return std::nullopt;
    const Point centre{frame.midX(), frame.midY()};
    // Containment goes first; the distances below only matter for a centre in a gap or outside all
    // displays.
    if (auto containing = displayContaining(displays, centre)) return containing;
    if (displays.empty()) return std::nullopt;
    if (displays.size() == 1) return displays.front();

    const Display* best = nullptr;
    double bestScore = 0;
    for (const auto& display : displays) {
        const double dx = distanceToInterval(centre.x, display.frame.minX(), display.frame.maxX());
        const double dy = distanceToInterval(centre.y, display.frame.minY(), display.frame.maxY());
        // Squared distance orders the same as distance. A centre 200 to the right of a display and
        // 30 above it scores 40000 + 900 = 40900.
        const double score = dx * dx + dy * dy;
        // The strict comparison keeps the earlier display on a tie, and the null check accepts the
        // first whatever its score.
        if (!best || score < bestScore) {
            best = &display;
            bestScore = score;
        }
    }
    return *best;
}

}  // namespace ovra
