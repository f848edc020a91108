// The scene loader on deep and wide input: loading chains of objects up to
// the depth limit, flat scenes of many objects, and the refusals of input
// past the limits (which must cost no more than reading the text).
//
//   build/native/bench/scene_input_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace {

/// One chain of objects `generations` deep; the deepest may carry a fault.
std::string chain(std::size_t generations, std::string_view innermost = "") {
    std::string text = "{\"objects\": [";
    for (std::size_t i = 1; i < generations; ++i) text += "{\"name\": \"node\", \"children\": [";
    text += "{\"name\": \"node\"" + std::string(innermost) + "}";
    for (std::size_t i = 1; i < generations; ++i) text += "]}";
    return text + "]}";
}

std::string flat(std::size_t count) {
    std::string objects;
    for (std::size_t i = 0; i < count; ++i)
        objects += (i ? ",{\"name\": \"o" : "{\"name\": \"o") + std::to_string(i) + "\", \"position\": [1, 2, 3]}";
    return "{\"objects\": [" + objects + "]}";
}

void load(benchmark::State& state, const std::string& text, bool accepted) {
    engine::TypeRegistry registry;
    engine::World world(registry);
    for (auto _ : state) {
        engine::SceneLoader loader(world, "");
        engine::LoadedScene scene;
        const auto error = loader.loadText(text, "bench.json", scene);
        if (error.has_value() == accepted) state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void ChainAtDepth(benchmark::State& state) { load(state, chain(static_cast<std::size_t>(state.range(0))), true); }
BENCHMARK(ChainAtDepth)->Arg(10)->Arg(engine::kMaxObjectDepth);

void ChainWithAFaultAtTheDepthLimit(benchmark::State& state) {
    load(state, chain(engine::kMaxObjectDepth, ", \"scale\": [1]"), false);
}
BENCHMARK(ChainWithAFaultAtTheDepthLimit);

void ChainPastTheJsonLimit(benchmark::State& state) {
    load(state, chain(static_cast<std::size_t>(state.range(0))), false);
}
BENCHMARK(ChainPastTheJsonLimit)->Arg(10'000)->Arg(100'000);

void DeepValueInAField(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    load(state,
         "{\"objects\": [{\"name\": \"a\", \"position\": " + std::string(depth, '[') + "1" + std::string(depth, ']') + "}]}",
         false);
}
BENCHMARK(DeepValueInAField)->Arg(500)->Arg(60'000);

void FlatScene(benchmark::State& state) { load(state, flat(static_cast<std::size_t>(state.range(0))), true); }
BENCHMARK(FlatScene)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
