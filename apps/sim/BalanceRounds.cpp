/*
 * Plays bot rounds for a balance report and turns each into one JSON record. findBalanceLevels and
 * addMadeLevels append to a list of levels, parseSkills picks the bots, and playBalanceRounds
 * spreads the level, skill and seed combinations over worker threads. Each round passes through
 * playOne, which resets the thread's round state, plays in a GameSession of its own and hands
 * result and trace to roundRecord. playGhostRound takes a similar path for a recorded run. Workers
 * share an atomic counter and write to separate slots, so output order does not depend on timing.
 */
#include "apps/sim/BalanceRounds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/RecordPlayer.h"
#include "platform/core/SceneCatalog.h"
#include "race/LevelMaker.h"
#include "race/MadeLevelScene.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {

/// Course positions as the records keep them: to a ten-thousandth.
double fourPlaces(double value) { return std::round(value * 10000.0) / 10000.0; }

/// The player's place among the qualified (1 first), or null when it did not qualify.
nlohmann::ordered_json placeOf(const RoundResult& result, const RoundTrace& trace) {
    // Only a won round has a place; for other outcomes the record holds null even if the player's
    // name is in the qualified list.
    if (result.outcome != "won") return nullptr;
    const auto it = std::find(result.qualified.begin(), result.qualified.end(), trace.player);
    if (it == result.qualified.end()) return nullptr;
    return static_cast<int>(it - result.qualified.begin()) + 1;
}

/// One round as the balance report keeps it: the round report's figures and
/// what the trace saw of the course.
nlohmann::ordered_json roundRecord(const BalanceLevel& level, std::string_view skill, std::uint64_t seed,
                                   const RoundResult& result, const RoundTrace& trace) {
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["kind"] = "round";
    record["level"] = level.index;
    record["skill"] = skill;
    record["seed"] = seed;
    record["outcome"] = result.outcome;
    record["place"] = placeOf(result, trace);
    record["runners"] = trace.runners;
    record["seconds"] = result.seconds;
    record["qualified"] = result.qualified;
    // Starts as null so that the key is present in every record, also when nobody was eliminated.
    nlohmann::ordered_json eliminated(nullptr);
    if (result.eliminated) eliminated = {{"name", result.eliminated->name}, {"index", result.eliminated->index}};
    record["eliminated"] = std::move(eliminated);
    record["progress"] = fourPlaces(trace.progress);
    nlohmann::ordered_json obstacles = nlohmann::ordered_json::object();
    // JSON object keys are strings, so obstacle 12 is kept under "12".
    for (const auto& [number, at] : trace.obstacles) obstacles[std::to_string(number)] = fourPlaces(at);
    record["obstacles"] = std::move(obstacles);
    record["reached"] = trace.reached;
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    for (const KnockBackEvent& e : trace.knockBacks) {
        nlohmann::ordered_json hit = nlohmann::ordered_json::object();
        hit["runner"] = e.player ? "player" : "ai";
        hit["name"] = e.runner;
        hit["obstacle"] = e.obstacle;
        hit["kind"] = e.kind;
        hit["path"] = e.path;
        hit["at"] = fourPlaces(e.position);
        hits.push_back(std::move(hit));
    }
    // Must come before the next line, which moves the list away and leaves nothing to count.
    record["loops"] = loopsOf(hits);
    record["knockbacks"] = std::move(hits);
    return record;
}

/// One round in a world of its own. The round state and singletons are the
/// thread's, so they are put back to a fresh program's first: a round never
/// sees what the thread's previous round left.
/// Opens a level of the plan: a scene of the folder, or a made level's file
/// as the game plays it (the catalog's made-level scene).
std::optional<std::string> openBalanceLevel(GameSession& session, const std::string& folder,
                                            const BalanceLevel& level) {
    // An empty file name marks a scene of the folder. For a made level the index is its level
    // number, not a scene index, so it must not be passed to open().
    if (level.file.empty()) return session.open(folder, level.index);
    // Opens scene 1 first, so that the session has a world set up from the folder; the made
    // level's scene then opens in that same world.
    if (auto error = session.open(folder, 1)) return error;
    engine::World& world = session.world();
    return world.openScene(race::useMadeLevelFile(world, level.file));
}

// Writes the record only after a round that played to its end; on an error it is left as it was.
// The result and the trace are declared outside the inner block because they are read once the
// session is gone.
std::optional<std::string> playOne(const std::string& folder, const BalanceLevel& level, const BotSkill& skill,
                                   std::uint64_t seed, nlohmann::ordered_json& record) {
    race::gamemanager::resetRoundState();
    RoundResult result;
    RoundTrace trace;
    {
        GameSession session({"", seed, ""});
        if (auto error = openBalanceLevel(session, folder, level)) return error;
        BotRoundOptions options;
        options.seed = seed;
        options.skill = &skill;
        if (auto error = playBotRound(session.world(), options, result, &trace)) return error;
    }
    record = roundRecord(level, skill.name, seed, result, trace);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> playGhostRound(const std::string& levelsFolder, const std::vector<BalanceLevel>& levels,
                                          const RunRecord& record, nlohmann::ordered_json& ghost) {
    race::gamemanager::resetRoundState();
    RoundResult result;
    RoundTrace trace;
    int scene = -1;
    {
        GameSession session({"", record.seed, ""});
        if (auto error = openRecordedRound(session, levelsFolder, record)) return error;
        // Read while the session lives: the world is gone after this block, but the index is
        // needed to find the level.
        scene = session.world().activeSceneIndex();
        playRecordedRound(session.world(), record, result, {}, &trace);
    }
    // The calling thread may go on to other work, so the ghost's round state is cleared here as
    // well as before the round.
    race::gamemanager::resetRoundState();
    const auto level = std::find_if(levels.begin(), levels.end(), [&](const BalanceLevel& l) { return l.index == scene; });
    if (level == levels.end())
        return "the record's level " + std::to_string(record.level) + " plays on scene " + std::to_string(scene) +
               ", which is no race level of the report";
    ghost = roundRecord(*level, "ghost", record.seed, result, trace);
    // Overwrites the "round" that roundRecord set; the key keeps its position in the ordered
    // object, while the two keys below are added at the end.
    ghost["kind"] = "ghost";
    ghost["level_number"] = record.level;
    ghost["player"] = record.player;
    return std::nullopt;
}

nlohmann::ordered_json loopsOf(const nlohmann::ordered_json& knockbacks) {
    struct Loop {
        std::string runner, name, kind;
        int obstacle = 0;
        int times = 0;
    };
    // The map's key order, name and then obstacle, is also the order of loops with equal counts in
    // the result.
    std::map<std::pair<std::string, int>, Loop> counted;  // (runner's name, obstacle)
    for (const auto& hit : knockbacks) {
        const int obstacle = hit["obstacle"].get<int>();
        if (obstacle == 0) continue;  // an obstacle not named with its number
        Loop& loop = counted[{hit["name"].get<std::string>(), obstacle}];
        // The old count is read before the assignment replaces the entry. A new entry starts at 0
        // and so becomes 1; the runner and kind kept are those of the latest hit.
        loop = {hit["runner"].get<std::string>(), hit["name"].get<std::string>(), hit["kind"].get<std::string>(),
                obstacle, loop.times + 1};
    }
    std::vector<Loop> loops;
    // With a limit of 3, three knock-backs by one obstacle are left out and four are listed.
    for (const auto& [key, loop] : counted)
        if (loop.times > kLoopKnockBacks) loops.push_back(loop);
    // Has to be a stable sort, or loops with equal counts would lose the map's order.
    std::stable_sort(loops.begin(), loops.end(), [](const Loop& a, const Loop& b) { return a.times > b.times; });
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Loop& loop : loops)
        list.push_back({{"runner", loop.runner}, {"name", loop.name}, {"obstacle", loop.obstacle}, {"kind", loop.kind},
                        {"times", loop.times}});
    return list;
}

std::optional<std::vector<const BotSkill*>> parseSkills(const std::string& text, std::string& error) {
    std::set<std::string> asked;
    // For "hold,expert" the first comma is at 4, giving "hold" and start 5; no further comma is
    // found, so the word runs to the end at 11 and start becomes 12, which ends the loop. Because
    // of the <=, an empty text or a trailing comma still yields an empty word, which is looked up
    // like the others.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string word = text.substr(start, comma - start);
        if (findBotSkill(word) == nullptr) {
            error = "--skills takes names from " + botSkillNames() + ", got \"" + word + "\"";
            return std::nullopt;
        }
        asked.insert(word);
        start = comma + 1;
    }
    std::vector<const BotSkill*> skills;
    // Walking the table instead of the text gives the table's order and drops repeats:
    // "expert,hold,hold" gives the same list as "hold,expert".
    for (const BotSkill& skill : botSkills())
        if (asked.contains(std::string(skill.name))) skills.push_back(&skill);
    return skills;
}

std::optional<std::string> findBalanceLevels(const std::string& levelsFolder, std::vector<BalanceLevel>& levels) {
    if (!isLevelsFolder(levelsFolder)) return levelsFolder + " is no levels folder (it has no scenes.json)";
    std::string error;
    const auto catalog = engine::SceneCatalog::load(levelsFolder + "/scenes.json", error);
    if (!catalog) return error;
    for (int index = 1; index < catalog->size(); ++index) {
        // Without this reset, an Instance left by the scene before could make a scene without a
        // race session count as a level.
        race::gamemanager::resetRoundState();
        GameSession session({});
        if (auto openError = session.open(levelsFolder, index)) return openError;
        if (race::gamemanager::Instance) levels.push_back({index, catalog->at(index)->name, {}});
    }
    race::gamemanager::resetRoundState();
    if (levels.empty()) return levelsFolder + " holds no race level";
    return std::nullopt;
}

std::optional<std::string> addMadeLevels(const std::string& levelsFolder, int first, int last, int jobs,
                                         std::vector<BalanceLevel>& levels) {
    // Also ensures that count below is at least 1, which the clamp on the number of threads relies
    // on.
    if (first < race::kFirstMadeLevel || last < first)
        return "made levels run from " + std::to_string(race::kFirstMadeLevel) + " on, the first no later than the last";
    std::string error;
    const auto catalog = engine::SceneCatalog::load(levelsFolder + "/scenes.json", error);
    if (!catalog) return error;
    race::LevelKit kit;
    if (auto kitError = race::readLevelKit(*catalog, kit)) return kitError;
    // Both ends are included: levels 13 to 20 give 7 + 1 = 8.
    const auto count = static_cast<std::size_t>(last - first) + 1;
    // Sized before the workers start, so each writes to its own elements without a lock and
    // nothing is reallocated under them.
    std::vector<BalanceLevel> made(count);
    std::vector<std::optional<std::string>> errors(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        GameSession session({});
        if (auto dataError = session.loadGameData(levelsFolder)) {
            // A worker without game data takes the levels still open and marks them failed;
            // otherwise they could stay unmade with no error reported.
            for (std::size_t i = next++; i < count; i = next++) errors[i] = dataError;
            return;
        }
        for (std::size_t i = next++; i < count; i = next++) {
            const int level = first + static_cast<int>(i);
            race::MadeLevel scene;
            errors[i] = race::makeLevel(level, kit, session.world(), catalog->prefabFolder(), scene);
            if (!errors[i]) errors[i] = race::writeMadeLevel(level, scene, made[i].file);
            made[i].index = level;
            made[i].name = "Made" + std::to_string(level);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < std::clamp(jobs, 1, static_cast<int>(count)); ++t) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    // Reports the error of the lowest level that failed, whichever thread met one first. The
    // caller's list is extended only when every level was made.
    for (const auto& e : errors)
        if (e) return e;
    levels.insert(levels.end(), made.begin(), made.end());
    return std::nullopt;
}

std::optional<std::string> playBalanceRounds(const BalancePlan& plan, std::vector<nlohmann::ordered_json>& records) {
    // A round's number encodes level, skill and seed, the seed changing fastest. With 2 skills and
    // 3 seeds, perSkill is 3 and perLevel 6, so round 10 is level slot 10 / 6 = 1, skill slot (10
    // % 6) / 3 = 1 and seed slot 10 % 3 = 1. With an empty list total is 0, and the loop never
    // reaches the divisions.
    const std::size_t perSkill = plan.seeds.size();
    const std::size_t perLevel = plan.skills.size() * perSkill;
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
            const BotSkill& skill = *plan.skills[(i % perLevel) / perSkill];
            const std::uint64_t seed = plan.seeds[i % perSkill];
            std::optional<std::string> error;
            // An exception that left a thread's function would end the whole program, so it is
            // turned into an error message here.
            try {
                error = playOne(plan.levelsFolder, level, skill, seed, records[i]);
            } catch (const std::exception& thrown) {
                error = std::string(thrown.what());
            }
            if (!error) continue;
            const std::lock_guard<std::mutex> hold(failureLock);
            // Keeps the first failure to get the lock; when several rounds fail, which one is
            // reported can depend on timing.
            if (!failure)
                failure = level.name + " " + std::string(skill.name) + " seed " + std::to_string(seed) + ": " + *error;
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
    // Rounds that were stopped or failed leave null slots, so a partly filled list is not handed
    // back.
    if (failure) records.clear();
    return failure;
}

}  // namespace race_app
