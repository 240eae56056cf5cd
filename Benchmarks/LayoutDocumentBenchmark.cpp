// The layout document, what an assistant reads most: building it for 50 and for 1,000 managed
// windows over two displays, and building and encoding it as the MCP server answers it. Both
// should grow linearly with the windows. Prints, for 1,000 windows, what writing the document
// costs against building it (goal: writing at most the building's time).
#include <time.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/ModelContextProtocol/LayoutDocumentWriter.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"
#include "Support/EngineBenchmarkScene.hpp"

namespace {

using namespace ovra;
using ovra::benchmarks::EngineBenchmarkScene;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time of one iteration of each benchmark's last run, by name and window count.
std::map<std::pair<std::string, std::int64_t>, double>& perIteration() {
    static std::map<std::pair<std::string, std::int64_t>, double> seconds;
    return seconds;
}

// Runs `body` as the benchmark's loop and keeps its CPU time per iteration.
template <typename Body>
void measured(benchmark::State& state, const std::string& name, Body body) {
    const double began = threadSeconds();
    for (auto _ : state) body();
    if (state.iterations() > 0) {
        perIteration()[{name, state.range(0)}] = (threadSeconds() - began) / static_cast<double>(state.iterations());
    }
}

bool cameUp(benchmark::State& state, WindowManagerEngine& engine) {
    if (static_cast<std::int64_t>(engine.session->strips.windows().size()) == state.range(0)) return true;
    state.SkipWithError("the scene did not tile every window");
    return false;
}

void buildLayoutDocument(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    measured(state, "build", [&] {
        auto document = engine.layoutDocument(std::nullopt, true);
        benchmark::DoNotOptimize(document.displays.size());
    });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(buildLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// Writing alone, as the MCP tools answer it, from a document built once.
void writeLayoutDocument(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    const auto document = engine.layoutDocument(std::nullopt, true);
    measured(state, "write", [&] {
        const std::string text = LayoutDocumentWriter::text(document);
        benchmark::DoNotOptimize(text.size());
    });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(writeLayoutDocument)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

// The encoding the MCP tools used before, through JSON values with snake-case keys.
void encodeLayoutDocumentThroughJsonValues(benchmark::State& state) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (!cameUp(state, engine)) return;
    const auto document = engine.layoutDocument(std::nullopt, true);
    measured(state, "encode", [&] {
        const std::string text = writeJson(withSnakeCaseKeys(document.toJson()));
        benchmark::DoNotOptimize(text.size());
    });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(encodeLayoutDocumentThroughJsonValues)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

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

// The text the MCP server answered before the direct writer, through JSON values whose keys are
// renamed to snake case.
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

void printComparison() {
    const auto& seconds = perIteration();
    const auto build = seconds.find({"build", 1000});
    const auto write = seconds.find({"write", 1000});
    if (build == seconds.end() || write == seconds.end()) return;
    std::printf("\n1,000 windows, CPU per document: building %.0f us, writing %.0f us (%.2f of the building; goal <= 1)",
                build->second * 1e6, write->second * 1e6, write->second / build->second);
    if (const auto encode = seconds.find({"encode", 1000}); encode != seconds.end()) {
        std::printf(", encoding through JSON values %.0f us (%.1f of the building)", encode->second * 1e6,
                    encode->second / build->second);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printComparison();
    return 0;
}
