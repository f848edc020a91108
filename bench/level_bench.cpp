// One frame of level 1 with its full field, mid-race: frame ticks, late
// ticks, physics, course following and the ranking.
//
//   build/native/bench/level_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/RoundReport.h"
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

// A whole round of level 1 played by the bot, scene load included; a new seed
// each iteration.
void LevelOneBotRound(benchmark::State& state) {
    std::uint64_t seed = 1;
    double frames = 0.0;
    for (auto _ : state) {
        race::gamemanager::resetRoundState();
        race_app::GameSession session({{}, seed, {}});
        if (auto error = session.open(std::string(RACE_SOURCE_DIR) + "/levels", 1)) {
            state.SkipWithError(error->c_str());
            return;
        }
        race_app::RoundResult result;
        if (auto error = race_app::playBotRound(session.world(), {seed, 180.0, 1.0 / 60.0}, result)) {
            state.SkipWithError(error->c_str());
            return;
        }
        frames += static_cast<double>(session.world().time().frameCount);
        ++seed;
    }
    state.counters["frames_per_round"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(LevelOneBotRound)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
