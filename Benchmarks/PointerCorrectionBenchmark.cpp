// The display arrangement's pointer tap sees every pointer movement of the session, so the
// correction it computes for each event must cost next to nothing.
#include <benchmark/benchmark.h>

#include "LayoutEngine/DisplayArrangement.hpp"

namespace {

using ovra::DisplayArrangement;
using ovra::Point;
using ovra::Rect;

// Three displays side by side as the user arranged them, put into a staircase.
DisplayArrangement threeDisplays() {
    return DisplayArrangement({{"A", Rect(0, 0, 1920, 1080)},
                               {"B", Rect(1920, 0, 2560, 1440)},
                               {"C", Rect(-1440, 0, 1440, 900)}});
}

// A move inside one display: the common case, which needs no correction.
void BM_PointerCorrectionWithinADisplay(benchmark::State& state) {
    const auto arrangement = threeDisplays();
    double x = 500;
    for (auto _ : state) {
        x = x > 1500 ? 500 : x + 3;
        benchmark::DoNotOptimize(arrangement.pointerCorrection({x, 500}, {3, 0}, {x + 3, 500}));
    }
}
BENCHMARK(BM_PointerCorrectionWithinADisplay);

// A move across the user's edge between A and B, which the staircase stopped at A's edge.
void BM_PointerCorrectionAtACrossing(benchmark::State& state) {
    const auto arrangement = threeDisplays();
    for (auto _ : state) {
        benchmark::DoNotOptimize(arrangement.pointerCorrection({1915, 500}, {10, 0}, {1919, 500}));
    }
}
BENCHMARK(BM_PointerCorrectionAtACrossing);

}  // namespace
