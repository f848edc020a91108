// Memory over one long bot session: the game of `race play levels --bot
// --rounds N`, in one process and one world, with the heap in use (glibc's
// count of bytes handed out by malloc) and the resident size printed as the
// rounds go. scripts/memory-soak runs it.
//
//   build/native/bench/session_memory [rounds] [seed]     (default 20000 rounds, seed 1)
//
// Prints "round R heap_kb H rss_kb S" at rounds 0 (the first level up), 10,
// 100, 1000 and every 1000th, and a last line with the growth between round
// 1000 (or the first sample after it) and the end. A round that the bot
// cannot end (it hits the round limit) is played again from a fresh load of
// its level, as a player would retry it, and counted in "retried".

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/sim/session/BotGame.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "platform/core/World.h"
#include "race/gamemanager.h"

namespace {

struct Sample {
    long long round = 0;
    long long heapKb = 0;
    long long rssKb = 0;
};

Sample sample(long long round) {
    Sample s;
    s.round = round;
    s.heapKb = static_cast<long long>(mallinfo2().uordblks / 1024);
    long long pages = 0;
    long long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    s.rssKb = resident * 4;
    std::printf("round %lld heap_kb %lld rss_kb %lld\n", s.round, s.heapKb, s.rssKb);
    std::fflush(stdout);
    return s;
}

/// The next round at which a sample is printed.
long long nextSampleAfter(long long round) {
    if (round < 10) return 10;
    if (round < 100) return 100;
    return (round / 1000 + 1) * 1000;
}

}  // namespace

int main(int argc, char** argv) {
    const long long rounds = argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 20000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    race_app::GameSession session({{}, seed, {}, true});
    if (auto error = session.open(std::string(RACE_SOURCE_DIR) + "/levels", 0)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    engine::World& world = session.world();
    std::vector<Sample> samples{sample(0)};
    long long played = 0;
    long long retried = 0;
    while (played < rounds) {
        const long long until = std::min(rounds, nextSampleAfter(played));
        race_app::BotGameOptions options;
        options.seed = seed + static_cast<std::uint64_t>(played);
        options.rounds = static_cast<int>(until - played);
        std::vector<race_app::RoundResult> results;
        if (auto error = race_app::playBotGame(world, session.ads(), options, results)) {
            std::fprintf(stderr, "round %lld: %s\n", played + 1, error->c_str());
            return 1;
        }
        if (!results.empty() && results.back().outcome == "unfinished") {
            results.pop_back();
            ++retried;
            race::gamemanager::resetRoundState();
            world.loadScene(world.activeSceneIndex());
            race_app::stepHeadlessFrame(world, static_cast<float>(options.frameTime));
        }
        played += static_cast<long long>(results.size());
        if (played == until) samples.push_back(sample(played));
    }
    const Sample* from = &samples.front();
    for (const Sample& s : samples)
        if (s.round <= 1000) from = &s;
    const Sample& to = samples.back();
    std::printf("rounds %lld retried %lld heap_kb %lld -> %lld (%+lld) rss_kb %lld -> %lld (%+lld) from round %lld\n",
                played, retried, from->heapKb, to.heapKb, to.heapKb - from->heapKb, from->rssKb, to.rssKb,
                to.rssKb - from->rssKb, from->round);
    return 0;
}
