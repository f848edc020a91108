// The level maker: a whole made level (every variant it tries, each loaded
// and reviewed) for level numbers 13 to 60, and one variant's scene document
// alone. The page makes a level when it is first played, so the time of the
// first is what a player waits for.
//
//   build/native/bench/maker_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "race/LevelMaker.h"

namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

struct Kit {
    race::LevelKit kit;
    race_app::GameSession session{{}};
    std::string prefabs;
    std::string error;

    Kit() {
        if (auto loadError = session.loadGameData(kLevels)) error = *loadError;
        const auto catalog = engine::SceneCatalog::load(kLevels + "/scenes.json", error);
        if (!catalog) return;
        prefabs = catalog->prefabFolder();
        if (auto kitError = race::readLevelKit(*catalog, kit)) error = *kitError;
    }
};

Kit& kit() {
    static Kit shared;
    return shared;
}

// A made level, as the page makes it: the variants tried in turn until one passes.
void MakeLevel(benchmark::State& state) {
    Kit& k = kit();
    if (!k.error.empty()) return state.SkipWithError(k.error.c_str());
    const int level = static_cast<int>(state.range(0));
    int variant = 0;
    for (auto _ : state) {
        race::MadeLevel made;
        if (auto error = race::makeLevel(level, k.kit, k.session.world(), k.prefabs, made))
            return state.SkipWithError(error->c_str());
        variant = made.variant;
        benchmark::DoNotOptimize(made.scene);
    }
    state.counters["variant"] = variant;
}
BENCHMARK(MakeLevel)->DenseRange(13, 60, 1)->Unit(benchmark::kMillisecond);

// One variant's document, no loading, no review: the maker's own rules.
void MakeVariantDocument(benchmark::State& state) {
    Kit& k = kit();
    if (!k.error.empty()) return state.SkipWithError(k.error.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(race::makeLevelVariant(static_cast<int>(state.range(0)), 0, k.kit));
}
BENCHMARK(MakeVariantDocument)->Arg(13)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
