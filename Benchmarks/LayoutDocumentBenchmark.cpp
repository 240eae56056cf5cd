// The layout document, what an assistant reads most: building it for 50 and for 1,000 managed
// windows over two displays, and building and encoding it as the MCP server answers it. Both
// should grow linearly with the windows.
#include <benchmark/benchmark.h>

#include <string>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/ModelContextProtocol/LayoutDocumentWriter.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"
#include "Support/EngineBenchmarkScene.hpp"

namespace {

using namespace ovra;
using ovra::benchmarks::EngineBenchmarkScene;

bool cameUp(benchmark::State& state, WindowManagerEngine& engine) {
    if (static_cast<std::int64_t>(engine.session->strips.windows().size()) == state.range(0)) return true;
    state.SkipWithError("the scene did not tile every window");
    return false;
}

void buildLayoutDocument(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        auto document = engine.layoutDocument(std::nullopt, true);
        benchmark::DoNotOptimize(document.displays.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void buildAndEncodeLayoutDocument(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        const std::string text = writeJson(engine.layoutDocument(std::nullopt, true).toJson());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildAndEncodeLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The text the MCP server answers, through JSON values whose keys are renamed to snake case.
void buildAndEncodeLayoutDocumentForModelContext(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        const std::string text = writeJson(withSnakeCaseKeys(engine.layoutDocument(std::nullopt, true).toJson()));
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildAndEncodeLayoutDocumentForModelContext)
    ->Arg(50)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

// The same bytes, written straight from the document.
void buildAndWriteLayoutDocument(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    for (auto _ : state) {
        const std::string text = LayoutDocumentWriter::text(engine.layoutDocument(std::nullopt, true));
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildAndWriteLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace
