// Whole levels: a frame of a running race, whole bot rounds (scene load
// included) and the scene load alone, for level 1 and for levels made from
// it with more runners (bench/BenchLevels.h).
//
//   build/native/bench/level_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchLevels.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/RoundReport.h"
#include "race/gamemanager.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// The levels folder for the benchmark's runner count; nothing (and the
/// benchmark skipped) when it cannot be written.
std::optional<std::string> levelsFor(benchmark::State& state) {
    auto folder = bench::levelsFolderFor(static_cast<int>(state.range(0)));
    if (!folder) state.SkipWithError("cannot write the level");
    return folder;
}

/// A race of the level in its folder, past the countdown, the player running.
struct RunningRace {
    std::unique_ptr<race_app::GameSession> session;
    std::unique_ptr<race_app::RoundReport> round;

    std::optional<std::string> start(const std::string& folder) {
        round.reset();
        session.reset();
        race::gamemanager::resetRoundState();
        session = std::make_unique<race_app::GameSession>(race_app::SessionOptions{});
        if (auto error = session->open(folder, 1)) return error;
        round = std::make_unique<race_app::RoundReport>(session->world(), 1);
        engine::World& world = session->world();
        race::gamemanager::Instance->StartGameMethod();
        for (int i = 0; i < 6 * 60; ++i) world.step(kFrame);  // countdown and hand-over
        world.input().push({engine::TouchEvent::Kind::Down});
        return std::nullopt;
    }
    [[nodiscard]] bool running() {
        return race::gamemanager::Instance && race::gamemanager::Instance->gameStart && !round->ended();
    }
};

// One frame of a running race: frame ticks, late ticks, physics, course
// following and the ranking. When the race ends the level is opened and run
// up to the start again with the clock stopped, so that every measured frame
// is one of a race under way.
void LevelOneFrame(benchmark::State& state) {
    const auto folder = levelsFor(state);
    if (!folder) return;
    RunningRace race;
    if (auto error = race.start(*folder)) {
        state.SkipWithError(error->c_str());
        return;
    }
    long long restarts = 0;
    for (auto _ : state) {
        if (!race.running()) {
            state.PauseTiming();
            if (auto error = race.start(*folder)) {
                state.SkipWithError(error->c_str());
                return;
            }
            ++restarts;
            state.ResumeTiming();
        }
        race.session->world().step(kFrame);
    }
    state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(LevelOneFrame)->ArgName("runners")->Arg(6)->Arg(50)->Arg(200)->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

// A whole round played by the bot, scene load included; a new seed each
// iteration. "realtime" is game time per second of measuring: how many times
// faster than real time a round runs.
void BotRound(benchmark::State& state) {
    const auto folder = levelsFor(state);
    if (!folder) return;
    std::uint64_t seed = 1;
    double frames = 0.0;
    for (auto _ : state) {
        race::gamemanager::resetRoundState();
        race_app::GameSession session({{}, seed, {}});
        if (auto error = session.open(*folder, 1)) {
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
    state.counters["realtime"] = benchmark::Counter(frames / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BotRound)->ArgName("runners")->Arg(6)->Arg(50)->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Opening the level: reading the scene file, building its objects and
// prefabs, the creation and before-first-frame calls of the first frame.
void LevelLoad(benchmark::State& state) {
    const auto folder = levelsFor(state);
    if (!folder) return;
    race::gamemanager::resetRoundState();
    race_app::GameSession session({});
    if (auto error = session.open(*folder, 1)) {
        state.SkipWithError(error->c_str());
        return;
    }
    engine::World& world = session.world();
    for (auto _ : state) {
        race::gamemanager::resetRoundState();
        if (auto error = world.openScene(1)) {
            state.SkipWithError(error->c_str());
            return;
        }
        world.step(0.0f);
    }
}
BENCHMARK(LevelLoad)->ArgName("runners")->Arg(6)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
