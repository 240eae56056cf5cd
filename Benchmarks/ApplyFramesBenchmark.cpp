// The frame pass with 100 managed windows over two displays: at rest, where nothing is sent,
// and mid-animation, where every window moves and gets a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Support/EngineBenchmarkScene.hpp"

namespace {

using namespace ovra;
using ovra::benchmarks::EngineBenchmarkScene;

// 100 windows: ten applications of ten windows, half on either display.
constexpr int windowCount = 100;

void applyFramesAtRest(benchmark::State& state) {
    EngineBenchmarkScene scene(windowCount);
    auto& engine = scene.engine();
    if (engine.session->windows().size() != windowCount || engine.activeStripKeys().size() != 2) {
        state.SkipWithError("the scene did not come up with 100 windows on two strips");
        return;
    }
    for (auto _ : state) engine.applyFrames();
    state.counters["windows"] = static_cast<double>(engine.session->windows().size());
}
BENCHMARK(applyFramesAtRest)->Unit(benchmark::kMicrosecond);

// Every pass moves each strip by a point and each window by a point downwards and back, as
// during a glide, so that every one of the 100 windows gets a new frame. The simulated
// applications carry the writes out between passes, outside the measurement. With `sends`
// false every application counts as being in a minimise transition, so the same pass computes
// every frame but writes none: the difference between the two is the cost of the writes.
void moveEveryWindow(benchmark::State& state, bool sends) {
    EngineBenchmarkScene scene(windowCount);
    auto& engine = scene.engine();
    const auto keys = engine.activeStripKeys();
    std::vector<WindowIdentifier> windows;
    for (const auto& [identifier, window] : engine.session->windows()) {
        windows.push_back(identifier);
        if (!sends) window->transition = ManagedWindow::Transition{WindowTransition::minimizing, 1e12};
    }
    int frame = 0;
    for (auto _ : state) {
        const double step = frame++ % 2 ? 1 : 2;
        for (const auto& key : keys) {
            const double offset = engine.session->strips.find(key)->viewOffset + step;
            engine.animator().placeAtRest(key, offset);
        }
        for (const auto window : windows) engine.animator().displace(window, {{0, 0, 0}, {step, 0, 0}});
        engine.applyFrames();
        state.PauseTiming();
        scene.drain();
        state.ResumeTiming();
    }
    state.counters["windows"] = static_cast<double>(windows.size());
}

void applyFramesMidAnimation(benchmark::State& state) { moveEveryWindow(state, true); }
BENCHMARK(applyFramesMidAnimation)->Unit(benchmark::kMicrosecond);

void applyFramesMidAnimationWithoutWrites(benchmark::State& state) { moveEveryWindow(state, false); }
BENCHMARK(applyFramesMidAnimationWithoutWrites)->Unit(benchmark::kMicrosecond);

}  // namespace
