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

// A scene of state.range(0) managed windows, the document built from it once, and `step` run
// as the benchmark's loop; keeps the step's CPU time per iteration under `name`.
template <typename Step>
void measure(benchmark::State& state, const std::string& name, Step step) {
    EngineBenchmarkScene scene(static_cast<int>(state.range(0)));
    auto& engine = scene.engine();
    if (static_cast<std::int64_t>(engine.session->strips.windows().size()) != state.range(0)) {
        state.SkipWithError("the scene did not tile every window");
        return;
    }
    const auto document = engine.layoutDocument(std::nullopt, true);
    const double began = threadSeconds();
    for (auto _ : state) benchmark::DoNotOptimize(step(engine, document));
    if (state.iterations() > 0) {
        perIteration()[{name, state.range(0)}] = (threadSeconds() - began) / static_cast<double>(state.iterations());
    }
    state.SetComplexityN(state.range(0));
}

void fiftyAndOneThousandWindows(benchmark::internal::Benchmark* registered) {
    registered->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}

void buildLayoutDocument(benchmark::State& state) {
    measure(state, "build", [](WindowManagerEngine& engine, const LayoutDocument&) {
        return engine.layoutDocument(std::nullopt, true).displays.size();
    });
}
BENCHMARK(buildLayoutDocument)->Apply(fiftyAndOneThousandWindows);

// Writing alone, as the MCP tools answer it, from the document built once.
void writeLayoutDocument(benchmark::State& state) {
    measure(state, "write", [](WindowManagerEngine&, const LayoutDocument& document) {
        return LayoutDocumentWriter::text(document).size();
    });
}
BENCHMARK(writeLayoutDocument)->Apply(fiftyAndOneThousandWindows);

// The encoding the MCP tools used before, through JSON values with snake-case keys.
void encodeLayoutDocumentThroughJsonValues(benchmark::State& state) {
    measure(state, "encode", [](WindowManagerEngine&, const LayoutDocument& document) {
        return writeJson(withSnakeCaseKeys(document.toJson())).size();
    });
}
BENCHMARK(encodeLayoutDocumentThroughJsonValues)->Apply(fiftyAndOneThousandWindows);

void buildAndEncodeLayoutDocument(benchmark::State& state) {
    measure(state, "build and encode", [](WindowManagerEngine& engine, const LayoutDocument&) {
        return writeJson(engine.layoutDocument(std::nullopt, true).toJson()).size();
    });
}
BENCHMARK(buildAndEncodeLayoutDocument)->Apply(fiftyAndOneThousandWindows);

// The text the MCP server answered before the direct writer, through JSON values whose keys are
// renamed to snake case.
void buildAndEncodeLayoutDocumentForModelContext(benchmark::State& state) {
    measure(state, "build and encode with snake-case keys", [](WindowManagerEngine& engine, const LayoutDocument&) {
        return writeJson(withSnakeCaseKeys(engine.layoutDocument(std::nullopt, true).toJson())).size();
    });
}
BENCHMARK(buildAndEncodeLayoutDocumentForModelContext)->Apply(fiftyAndOneThousandWindows);

// The same bytes, written straight from the document, as the MCP server answers now.
void buildAndWriteLayoutDocument(benchmark::State& state) {
    measure(state, "build and write", [](WindowManagerEngine& engine, const LayoutDocument&) {
        return LayoutDocumentWriter::text(engine.layoutDocument(std::nullopt, true)).size();
    });
}
BENCHMARK(buildAndWriteLayoutDocument)->Apply(fiftyAndOneThousandWindows);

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
