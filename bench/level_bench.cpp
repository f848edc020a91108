// One frame of level 1 with its full field, mid-race: frame ticks, late
// ticks, physics, course following and the ranking.
//
//   build/native/bench/level_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

namespace {

void LevelOneFrame(benchmark::State& state) {
    race::gamemanager::resetRoundState();
    race_app::GameSession session({});
    if (auto error = session.open(std::string(RACE_SOURCE_DIR) + "/levels", 1)) {
        state.SkipWithError(error->c_str());
        return;
    }
    engine::World& world = session.world();
    race::gamemanager::Instance->StartGameMethod();
    for (int i = 0; i < 6 * 60; ++i) world.step(1.0f / 60.0f);  // countdown and hand-over
    world.input().push({engine::TouchEvent::Kind::Down});
    for (auto _ : state) world.step(1.0f / 60.0f);
}
BENCHMARK(LevelOneFrame)->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
