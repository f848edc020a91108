#include "apps/sim/BalanceRounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>

#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {

/// Course positions as the records keep them: to a ten-thousandth.
double fourPlaces(double value) { return std::round(value * 10000.0) / 10000.0; }

/// The player's place among the qualified (1 first), or null when it did not qualify.
nlohmann::ordered_json placeOf(const RoundResult& result, const RoundTrace& trace) {
    if (result.outcome != "won") return nullptr;
    const auto it = std::find(result.qualified.begin(), result.qualified.end(), trace.player);
    if (it == result.qualified.end()) return nullptr;
    return static_cast<int>(it - result.qualified.begin()) + 1;
}

/// One round as the balance report keeps it: the round report's figures and
/// what the trace saw of the course.
nlohmann::ordered_json roundRecord(const BalanceLevel& level, std::uint64_t seed, const RoundResult& result,
                                   const RoundTrace& trace) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["kind"] = "round";
    record["level"] = level.index;
    record["seed"] = seed;
    record["outcome"] = result.outcome;
    record["place"] = placeOf(result, trace);
    record["runners"] = trace.runners;
    record["seconds"] = result.seconds;
    record["qualified"] = result.qualified;
    nlohmann::ordered_json eliminated(nullptr);
    if (result.eliminated) eliminated = {{"name", result.eliminated->name}, {"index", result.eliminated->index}};
    record["eliminated"] = std::move(eliminated);
    record["progress"] = fourPlaces(trace.progress);
    nlohmann::ordered_json obstacles = nlohmann::ordered_json::object();
    for (const auto& [number, at] : trace.obstacles) obstacles[std::to_string(number)] = fourPlaces(at);
    record["obstacles"] = std::move(obstacles);
    record["reached"] = trace.reached;
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    for (const KnockBackEvent& e : trace.knockBacks)
        hits.push_back({{"obstacle", e.obstacle}, {"runner", e.player ? "player" : "ai"}, {"at", fourPlaces(e.position)}});
    record["knockbacks"] = std::move(hits);
    return record;
}

/// One round in a world of its own. The round state and singletons are the
/// thread's, so they are put back to a fresh program's first: a round never
/// sees what the thread's previous round left.
std::optional<std::string> playOne(const std::string& folder, const BalanceLevel& level, std::uint64_t seed,
                                   nlohmann::ordered_json& record) {
    race::gamemanager::resetRoundState();
    RoundResult result;
    RoundTrace trace;
    {
        GameSession session({"", seed, ""});
        if (auto error = session.open(folder, level.index)) return error;
        if (auto error = playBotRound(session.world(), BotRoundOptions{seed}, result, &trace)) return error;
    }
    record = roundRecord(level, seed, result, trace);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> findBalanceLevels(const std::string& levelsFolder, std::vector<BalanceLevel>& levels) {
    if (!isLevelsFolder(levelsFolder)) return levelsFolder + " is no levels folder (it has no scenes.json)";
    std::string error;
    const auto catalog = engine::SceneCatalog::load(levelsFolder + "/scenes.json", error);
    if (!catalog) return error;
    for (int index = 1; index < catalog->size(); ++index) {
        race::gamemanager::resetRoundState();
        GameSession session({});
        if (auto openError = session.open(levelsFolder, index)) return openError;
        if (race::gamemanager::Instance) levels.push_back({index, catalog->at(index)->name});
    }
    race::gamemanager::resetRoundState();
    if (levels.empty()) return levelsFolder + " holds no race level";
    return std::nullopt;
}

std::optional<std::string> playBalanceRounds(const BalancePlan& plan, std::vector<nlohmann::ordered_json>& records) {
    const std::size_t perLevel = plan.seeds.size();
    const std::size_t total = plan.levels.size() * perLevel;
    records.assign(total, nlohmann::ordered_json());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::optional<std::string> failure;
    // Each worker takes the next round not yet taken and writes its record
    // into that round's slot, so the order of the records is the plan's.
    auto work = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            const BalanceLevel& level = plan.levels[i / perLevel];
            const std::uint64_t seed = plan.seeds[i % perLevel];
            std::optional<std::string> error;
            try {
                error = playOne(plan.levelsFolder, level, seed, records[i]);
            } catch (const std::exception& thrown) {
                error = std::string(thrown.what());
            }
            if (!error) continue;
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = level.name + " seed " + std::to_string(seed) + ": " + *error;
            next = total;  // the others finish the round they play and stop
        }
    };
    // Rounds are played on workers only, also with one job: what the calling
    // thread's log sinks hear does not depend on --jobs.
    const std::size_t threads = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(plan.jobs, 1)), 1,
                                                        std::max<std::size_t>(total, 1));
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    if (failure) records.clear();
    return failure;
}

}  // namespace race_app
