#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/StripGeometry.hpp"

namespace {

using namespace ovra;

// A strip of n columns alternating one window, a stack of three and a tabbed pair, on a
// 1440 × 900 display with gaps 8/8, as an animation tick sees it.
Strip stripOf(int columns) {
    Strip strip;
    std::uint32_t next = 1;
    for (int i = 0; i < columns; ++i) {
        const int windows = i % 3 == 0 ? 1 : (i % 3 == 1 ? 3 : 2);
        std::vector<WindowIdentifier> ids;
        for (int j = 0; j < windows; ++j) ids.push_back(WindowIdentifier(next++));
        Column column(ids, std::vector<double>(ids.size(), 1.0), 0,
                      i % 2 ? ColumnWidth::proportion(0.5) : ColumnWidth::fixed(640), false,
                      i % 3 == 2 ? ColumnPresentation::tabbed : ColumnPresentation::stacked);
        strip.columns.push_back(column);
    }
    strip.focusedColumnIndex = columns / 2;
    strip.viewOffset = 300;
    return strip;
}

LayoutConfiguration configuration() {
    LayoutConfiguration result;
    result.innerGap = 8;
    result.outerGap = 8;
    result.widthPresets = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75};
    result.defaultColumnProportion = 0.5;
    result.centeringMode = CenteringMode::never;
    result.scrollAlignment = ScrollAlignment::nearest;
    result.tabBarHeight = 26;
    return result;
}

const Rect display(0, 0, 1440, 900);

// One frame pass with the returning forms: the geometry, every window frame and every tab bar,
// in fresh vectors.
void placements(benchmark::State& state) {
    const Strip strip = stripOf(static_cast<int>(state.range(0)));
    const LayoutConfiguration layout = configuration();
    for (auto _ : state) {
        const StripGeometry geometry(strip, layout, display);
        auto frames = geometry.placements(strip.viewOffset);
        auto bars = geometry.tabBarPlacements(strip.viewOffset);
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(placements)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One frame pass as the engine runs it: a new geometry (the strip may have changed), frames
// and bars written into buffers kept from one frame to the next.
void placementsIntoKeptBuffers(benchmark::State& state) {
    const Strip strip = stripOf(static_cast<int>(state.range(0)));
    const LayoutConfiguration layout = configuration();
    std::vector<WindowPlacement> frames;
    std::vector<TabBarPlacement> bars;
    for (auto _ : state) {
        const StripGeometry geometry(strip, layout, display);
        geometry.placements(strip.viewOffset, frames);
        geometry.tabBarPlacements(strip.viewOffset, bars);
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(placementsIntoKeptBuffers)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One animation tick: only the view offset moves, so the geometry and its extents are kept.
void placementsOfAKeptGeometry(benchmark::State& state) {
    Strip strip = stripOf(static_cast<int>(state.range(0)));
    const StripGeometry geometry(strip, configuration(), display);
    std::vector<WindowPlacement> frames;
    std::vector<TabBarPlacement> bars;
    double step = 0;
    for (auto _ : state) {
        strip.viewOffset = 300 + (step += 0.25);
        geometry.placements(strip.viewOffset, frames);
        geometry.tabBarPlacements(strip.viewOffset, bars);
        benchmark::DoNotOptimize(frames.data());
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(placementsOfAKeptGeometry)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

// One reveal: the geometry and the offset that shows the focused column.
void reveal(benchmark::State& state) {
    Strip strip = stripOf(static_cast<int>(state.range(0)));
    LayoutConfiguration layout = configuration();
    layout.scrollAlignment = static_cast<ScrollAlignment>(state.range(1));
    for (auto _ : state) {
        const StripGeometry geometry(strip, layout, display);
        benchmark::DoNotOptimize(geometry.viewOffsetRevealingFocusedColumn());
    }
}
BENCHMARK(reveal)->ArgsProduct({{10, 100, 1000}, {0, 1, 2}})->ArgNames({"columns", "alignment"});

// The searches of a scroll's end on a kept geometry: where it rests and the column under the
// viewport's centre.
void settleSearches(benchmark::State& state) {
    const Strip strip = stripOf(static_cast<int>(state.range(0)));
    LayoutConfiguration layout = configuration();
    layout.scrollAlignment = static_cast<ScrollAlignment>(state.range(1));
    const StripGeometry geometry(strip, layout, display);
    const double end = geometry.contentWidth();
    double reached = 0;
    for (auto _ : state) {
        reached = reached + 977 > end ? 0 : reached + 977;
        benchmark::DoNotOptimize(geometry.settledViewOffset(reached));
        benchmark::DoNotOptimize(geometry.columnIndexNearest(reached));
    }
}
BENCHMARK(settleSearches)
    ->ArgsProduct({{10, 100, 1000}, {0, 1, 2}})
    ->ArgNames({"columns", "alignment"});

// A whole settle on the strip itself, geometry included, as the end of a swipe runs it.
void settle(benchmark::State& state) {
    const Strip original = stripOf(static_cast<int>(state.range(0)));
    const LayoutConfiguration layout = configuration();
    Strip strip = original;
    for (auto _ : state) {
        strip.viewOffset = original.viewOffset;
        strip.settle(original.viewOffset + 2000, layout, display);
        benchmark::DoNotOptimize(strip.viewOffset);
    }
}
BENCHMARK(settle)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
