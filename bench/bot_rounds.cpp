// Whole bot rounds of level 1 and of the 50-runner level made from it, with
// fixed seeds, timed with a steady clock. A plain program rather than a
// Google Benchmark one, so that the WebAssembly build runs the very same
// rounds under node: scripts/wasm-vs-native prints both and their ratio.
//
//   build/native/bench/bot_rounds [rounds]
//   node build/web/bench/bot_rounds.js [rounds]
//
// Prints one line per level: runners, rounds, the median of five runs of all
// its rounds in milliseconds, and the game seconds played.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchLevels.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

namespace {

/// Plays the rounds (seeds 1..rounds); returns the game seconds, or -1 on an error.
double playRounds(const std::string& folder, int rounds) {
    double seconds = 0.0;
    for (int seed = 1; seed <= rounds; ++seed) {
        race::gamemanager::resetRoundState();
        race_app::GameSession session({{}, static_cast<std::uint64_t>(seed), {}});
        if (auto error = session.open(folder, 1)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return -1.0;
        }
        race_app::RoundResult result;
        if (auto error = race_app::playBotRound(session.world(),
                                                {static_cast<std::uint64_t>(seed), 180.0, 1.0 / 60.0},
                                                result)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return -1.0;
        }
        seconds += static_cast<double>(session.world().time().frameCount) / 60.0;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    for (const int runners : {6, 50}) {
        const auto folder = bench::levelsFolderFor(runners);
        if (!folder) {
            std::fprintf(stderr, "cannot write the %d-runner level\n", runners);
            return 1;
        }
        // One round first, untimed: node compiles the module in tiers, and its
        // first rounds would time the compiler.
        if (playRounds(*folder, 1) < 0.0) return 1;
        std::vector<double> runs;
        double gameSeconds = 0.0;
        for (int run = 0; run < 5; ++run) {
            const auto begin = std::chrono::steady_clock::now();
            gameSeconds = playRounds(*folder, rounds);
            if (gameSeconds < 0.0) return 1;
            runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        }
        std::sort(runs.begin(), runs.end());
        std::printf("runners %d rounds %d median_ms %.1f game_seconds %.1f\n", runners, rounds, runs[2],
                    gameSeconds);
    }
    return 0;
}
