/*
 * Turns records of bot rounds into a balance report and joins shard reports back into one run.
 * summariseLevels gathers the rounds of each level and skill for summariseLevel to tally;
 * balanceLines writes head, rounds, any ghost line and summaries as one JSON object a line.
 * mergeBalanceLines goes the other way: readHead and checkRound vet the lines, rounds are sorted
 * and checked for gaps, and summary lines are dropped, so summariseLevels has to run again on the
 * merged data. The summary code indexes records without checking, so they need the shape
 * checkRound demands.
 */
#include "apps/sim/BalanceSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace race_app {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kHead = "balance";
constexpr std::string_view kRound = "round";
constexpr std::string_view kLevel = "level";
// Knock-backs along the course are counted in this many equal stretches.
constexpr int kStretches = 40;

// The scale is a power of ten for the decimals kept: rounded(12.346, 100) goes through 1234.6 and
// 1235 to 12.35.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }
// A whole of zero gives 0 instead of a division by zero; a level without rounds and an obstacle
// never reached both rely on that. 1 of 3 gives 0.3333.
double share(long long part, long long whole) { return whole > 0 ? rounded(double(part) / double(whole), 1e4) : 0.0; }

/// The q-quantile of sorted values, interpolated between neighbours.
double quantile(const std::vector<double>& sorted, double q) {
    // The list must not be empty, since size() - 1 would wrap around; spreadOf returns before
    // that. With four values and q = 0.25, at is 0.75, so the result lies three quarters of the
    // way from the first value to the second.
    const double at = q * double(sorted.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(at));
    const std::size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (sorted[high] - sorted[low]) * (at - double(low));
}

// Round times beyond the quartiles by more than this many times the middle
// half's width are outliers (Tukey's fences).
constexpr double kFence = 1.5;

Json spreadOf(std::vector<double> seconds) {
    if (seconds.empty()) return nullptr;
    std::sort(seconds.begin(), seconds.end());
    Json spread = Json::object();
    const double p25 = quantile(seconds, 0.25), p75 = quantile(seconds, 0.75);
    spread["median"] = rounded(quantile(seconds, 0.5), 100.0);
    spread["p25"] = rounded(p25, 100.0);
    spread["p75"] = rounded(p75, 100.0);
    spread["min"] = seconds.front();
    spread["max"] = seconds.back();
    // The fences use the unrounded quartiles. For times 10, 11, 12, 13 and 30 the quartiles are 11
    // and 13, so the fences are 8 and 16 and only 30 is an outlier.
    const double low = p25 - kFence * (p75 - p25), high = p75 + kFence * (p75 - p25);
    // The whiskers end at the furthest times inside the fences; the rest are drawn one by one.
    Json outliers = Json::array();
    // Each whisker starts at the opposite extreme so that times inside the fences can pull it into
    // place: with 10, 11, 12, 13 and 30 they start at 30 and 10 and end at 10 and 13.
    double lowWhisker = seconds.back(), highWhisker = seconds.front();
    for (const double t : seconds) {
        if (t < low || t > high) {
            outliers.push_back(t);
        } else {
            lowWhisker = std::min(lowWhisker, t);
            highWhisker = std::max(highWhisker, t);
        }
    }
    spread["whisker_low"] = lowWhisker;
    spread["whisker_high"] = highWhisker;
    spread["outliers"] = std::move(outliers);
    return spread;
}

/// What a level's rounds add up to for one obstacle.
struct ObstacleTally {
    std::optional<double> at;  // where it starts on the course (the least over the rounds)
    long long reached = 0;     // rounds in which the player reached it
    long long playerHits = 0;
    long long playerRounds = 0;  // rounds in which it sent the player back at least once
    long long aiHits = 0;
    long long loops = 0;       // loops it caused (a runner and a round each)
    std::string kind;
};

// A position of 0.5 falls in stretch 20. The clamp puts the very end, 1.0, which would give 40,
// into the last stretch, 39, so the result can index the kStretches counters.
int stretchOf(double at) { return std::clamp(static_cast<int>(at * kStretches), 0, kStretches - 1); }

// Makes one pass over the rounds to fill the counters, then writes them out. The pointers borrow
// the caller's records, and const indexing of an absent key is undefined in this JSON library, so
// each round must hold the fields read here. An empty list works: rates come out 0 and the time
// spread null.
Json summariseLevel(const BalanceLevel& level, const std::string& skill, const std::vector<const Json*>& rounds) {
    long long won = 0, lost = 0, unfinished = 0, playerHits = 0, aiHits = 0, roundsLooping = 0;
    Json worstLoop(nullptr);
    std::map<std::string, std::vector<long long>> kindAlong;
    int mostRunners = 0;
    std::map<int, long long> places, eliminated;
    std::map<int, ObstacleTally> obstacles;
    std::vector<double> seconds;
    std::vector<long long> playerAlong(kStretches, 0), aiAlong(kStretches, 0);
    for (const Json* round : rounds) {
        const std::string outcome = (*round)["outcome"];
        won += outcome == "won";
        lost += outcome == "lost";
        unfinished += outcome == "unfinished";
        if (outcome != "unfinished") seconds.push_back((*round)["seconds"]);
        mostRunners = std::max(mostRunners, (*round)["runners"].get<int>());
        if (!(*round)["place"].is_null()) ++places[(*round)["place"].get<int>()];
        if (!(*round)["eliminated"].is_null()) ++eliminated[(*round)["eliminated"]["index"].get<int>()];
        for (const auto& [number, at] : (*round)["obstacles"].items()) {
            ObstacleTally& tally = obstacles[std::stoi(number)];
            tally.at = std::min(tally.at.value_or(at.get<double>()), at.get<double>());
        }
        for (const Json& number : (*round)["reached"]) ++obstacles[number.get<int>()].reached;
        // Fresh for each round, so two knock-backs of the player by obstacle 3 in one round add 2
        // to its playerHits but 1 to its playerRounds. That keeps player_rate a share of rounds.
        std::set<int> hitPlayer;
        for (const Json& hit : (*round)["knockbacks"]) {
            const int number = hit["obstacle"];
            const bool player = hit["runner"] == "player";
            (player ? playerAlong : aiAlong)[stretchOf(hit["at"])] += 1;
            const std::string kind = hit["kind"].get<std::string>().empty() ? "other" : hit["kind"].get<std::string>();
            auto& along = kindAlong[kind];
            along.resize(kStretches, 0);
            along[stretchOf(hit["at"])] += 1;
            (player ? playerHits : aiHits) += 1;
            // By now the hit is in the totals and the stretches, so an unnumbered obstacle is left
            // out of the per-obstacle tallies only.
            if (number == 0) continue;  // an obstacle not named with its number
            ObstacleTally& tally = obstacles[number];
            tally.kind = kind;
            (player ? tally.playerHits : tally.aiHits) += 1;
            if (player && hitPlayer.insert(number).second) ++tally.playerRounds;
        }
        const Json loops = loopsOf((*round)["knockbacks"]);
        roundsLooping += !loops.empty();
        for (const Json& loop : loops) ++obstacles[loop["obstacle"].get<int>()].loops;
        // The worst loop of the level: the most knock-backs, the first seed of them.
        if (!loops.empty() && (worstLoop.is_null() || loops[0]["times"].get<int>() > worstLoop["times"].get<int>())) {
            // The strict comparison keeps the earlier round on a tie, so the result depends on the
            // rounds coming in seed order. The seed is added here because loopsOf is given only
            // the knock-backs and cannot supply it.
            worstLoop = loops[0];
            worstLoop["seed"] = (*round)["seed"];
        }
    }
    const auto count = static_cast<long long>(rounds.size());
    // The ordered JSON type keeps keys in the order they are set, so the order of the assignments
    // below is the order of the fields in the report.
    Json summary = Json::object();
    summary["kind"] = kLevel;
    summary["level"] = level.index;
    summary["name"] = level.name;
    summary["skill"] = skill;
    summary["rounds"] = count;
    summary["won"] = won;
    summary["lost"] = lost;
    summary["unfinished"] = unfinished;
    summary["win_rate"] = share(won, count);
    Json placings = Json::object();
    // With at most four runners the keys are 1 to 3. Indexing the map creates a place nobody took
    // as 0, so the table has no gaps.
    for (int place = 1; place < mostRunners; ++place) placings[std::to_string(place)] = places[place];
    summary["placings"] = std::move(placings);
    summary["seconds"] = spreadOf(std::move(seconds));
    Json out = Json::object();
    for (const auto& [index, times] : eliminated) out[std::to_string(index)] = times;
    summary["eliminated"] = {{"player", lost}, {"runner_index", std::move(out)}};
    summary["knockbacks_per_round"] = {{"player", rounded(count ? double(playerHits) / double(count) : 0.0, 1e3)},
                                       {"ai", rounded(count ? double(aiHits) / double(count) : 0.0, 1e3)}};
    Json list = Json::array();
    for (const auto& [number, tally] : obstacles) {
        Json entry = Json::object();
        entry["obstacle"] = number;
        entry["kind"] = tally.kind;
        entry["at"] = tally.at ? Json(*tally.at) : Json(nullptr);
        entry["reached"] = tally.reached;
        entry["reach_rate"] = share(tally.reached, count);
        entry["player_knockbacks"] = tally.playerHits;
        entry["player_rounds"] = tally.playerRounds;
        // Of the rounds that reached it, the share in which it sent the player back.
        entry["player_rate"] = share(tally.playerRounds, tally.reached);
        entry["ai_knockbacks"] = tally.aiHits;
        entry["ai_per_round"] = rounded(count ? double(tally.aiHits) / double(count) : 0.0, 1e3);
        entry["loops"] = tally.loops;
        list.push_back(std::move(entry));
    }
    summary["obstacles"] = std::move(list);
    summary["loops"] = {{"rounds", roundsLooping}, {"worst", std::move(worstLoop)}};
    Json kinds = Json::object();
    for (auto& [kind, counts] : kindAlong) kinds[kind] = counts;
    summary["along"] = {{"stretches", kStretches}, {"player", playerAlong}, {"ai", aiAlong}, {"kinds", std::move(kinds)}};
    return summary;
}

}  // namespace

nlohmann::ordered_json balanceHead(const BalanceData& data) {
    Json head = Json::object();
    head["kind"] = kHead;
    Json levels = Json::array();
    for (const BalanceLevel& level : data.levels) levels.push_back({{"index", level.index}, {"name", level.name}});
    head["levels"] = std::move(levels);
    head["skills"] = data.skills;
    head["seeds"] = data.seeds;
    if (data.shard) head["shard"] = std::to_string(data.shard->index) + "/" + std::to_string(data.shard->count);
    return head;
}

namespace {

/// One line of the report; a name that is no valid UTF-8 is written with replacement characters.
std::string lineOf(const Json& record) { return record.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

// --- reading records back ------------------------------------------------------------

bool isCount(const Json& j) { return j.is_number_integer() && j.get<long long>() >= 0; }
bool isShare(const Json& j) { return j.is_number() && j.get<double>() >= 0.0 && j.get<double>() <= 1.0; }

/// Checks a round record has every field the summary reads, of its type.
std::optional<std::string> checkRound(const Json& r, const BalanceData& head) {
    // Presence comes first because the checks below index the const record, which is undefined for
    // an absent key. The loops field only has to be there: the summary works loops out again from
    // the knock-backs.
    for (const char* key : {"level", "skill", "seed", "outcome", "place", "runners", "seconds", "qualified",
                            "eliminated", "progress", "obstacles", "reached", "loops", "knockbacks"})
        if (!r.contains(key)) return std::string("a round without \"") + key + "\"";
    const bool knownLevel = r["level"].is_number_integer() &&
                            std::any_of(head.levels.begin(), head.levels.end(),
                                        [&](const BalanceLevel& l) { return r["level"].get<long long>() == l.index; });
    if (!knownLevel) return "a round of a level the head does not list";
    if (!r["skill"].is_string() ||
        std::find(head.skills.begin(), head.skills.end(), r["skill"].get<std::string>()) == head.skills.end())
        return "a round of a skill the head does not list";
    // The gap check in mergeBalanceLines builds on this range: with seeds in 1..seeds and none
    // given twice, a level and skill are complete once each seed is there.
    if (!r["seed"].is_number_integer() || r["seed"].get<long long>() < 1 || r["seed"].get<long long>() > head.seeds)
        return "a seed outside 1.." + std::to_string(head.seeds);
    if (!r["outcome"].is_string() || (r["outcome"] != "won" && r["outcome"] != "lost" && r["outcome"] != "unfinished"))
        return std::string("an outcome other than won, lost or unfinished");
    // The upper bounds on place, runner count and runner index keep the later get<int>() calls in
    // range and the placings table short.
    if (!r["place"].is_null() && !(isCount(r["place"]) && r["place"].get<long long>() >= 1 && r["place"].get<long long>() < 1000))
        return std::string("a place that is no number from 1");
    if (!isCount(r["runners"]) || r["runners"].get<long long>() > 1000) return std::string("a runner count out of range");
    if (!r["seconds"].is_number() || r["seconds"].get<double>() < 0.0) return std::string("seconds that are no time");
    if (!r["qualified"].is_array()) return std::string("qualified that is no list");
    const Json& e = r["eliminated"];
    if (!e.is_null() && !(e.is_object() && e.contains("index") && e["index"].is_number_integer() &&
                          e["index"].get<long long>() >= 0 && e["index"].get<long long>() < 1000))
        return std::string("an eliminated runner without its index");
    if (!isShare(r["progress"])) return std::string("a progress outside 0..1");
    if (!r["obstacles"].is_object()) return std::string("obstacles that are no object");
    for (const auto& [number, at] : r["obstacles"].items()) {
        int value = 0;
        // Parsing has to consume the whole key, so "7a" is refused because it stops at the a. A
        // key that passes can be read by stoi in summariseLevel without throwing.
        const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (fault != std::errc() || end != number.data() + number.size() || value < 1 || value > 1'000'000 ||
            !isShare(at))
            return "an obstacle entry \"" + number + "\" that is no number with its course position";
    }
    if (!r["reached"].is_array()) return std::string("reached that is no list");
    for (const Json& n : r["reached"])
        if (!isCount(n) || n.get<long long>() > 1'000'000) return std::string("a reached obstacle that is no number");
    if (!r["knockbacks"].is_array()) return std::string("knockbacks that are no list");
    const auto text = [](const Json& k, const char* key) { return k.contains(key) && k[key].is_string(); };
    for (const Json& k : r["knockbacks"])
        if (!k.is_object() || !k.contains("obstacle") || !isCount(k["obstacle"]) ||
            k["obstacle"].get<long long>() > 1'000'000 || !k.contains("runner") ||
            (k["runner"] != "player" && k["runner"] != "ai") || !text(k, "name") || !text(k, "kind") ||
            !text(k, "path") || !k.contains("at") || !isShare(k["at"]))
            return std::string("a knock-back without its runner, name, obstacle, kind, path and course position");
    return std::nullopt;
}

// Appends to the head's lists, so it needs an empty one. After a fault the head may be half filled
// and must not be used. The order of the skills is kept, as mergeBalanceLines sorts rounds by it.
std::optional<std::string> readHead(const Json& j, BalanceData& head) {
    if (!j.contains("levels") || !j["levels"].is_array() || j["levels"].empty() || !j.contains("seeds") ||
        !j["seeds"].is_number_integer() || j["seeds"].get<long long>() < 1 || j["seeds"].get<long long>() > 1'000'000)
        return std::string("a head without its levels and seeds");
    head.seeds = j["seeds"].get<int>();
    if (!j.contains("skills") || !j["skills"].is_array() || j["skills"].empty())
        return std::string("a head without its skills");
    for (const Json& skill : j["skills"]) {
        if (!skill.is_string()) return std::string("a head skill that is no name");
        head.skills.push_back(skill.get<std::string>());
    }
    for (const Json& level : j["levels"]) {
        if (!level.is_object() || !level.contains("index") || !level["index"].is_number_integer() ||
            !level.contains("name") || !level["name"].is_string())
            return std::string("a head level without its index and name");
        head.levels.push_back({level["index"].get<int>(), level["name"].get<std::string>(), {}});
    }
    return std::nullopt;
}

// Order counts as well as content, and the sizes are compared first so that b.levels[i] stays in
// range. The shard is left out, as the heads of two shards differ there by nature.
bool sameHead(const BalanceData& a, const BalanceData& b) {
    if (a.seeds != b.seeds || a.levels.size() != b.levels.size() || a.skills != b.skills) return false;
    for (std::size_t i = 0; i < a.levels.size(); ++i)
        if (a.levels[i].index != b.levels[i].index || a.levels[i].name != b.levels[i].name) return false;
    return true;
}

}  // namespace

std::optional<BalanceShard> parseShard(const std::string& text, std::string& error) {
    const auto slash = text.find('/');
    BalanceShard shard;
    // from_chars takes no leading blank or plus sign, and the end check refuses leftovers, so
    // "1/2/3" fails on its second part, "2/3".
    const auto number = [](std::string_view part, int& out) {
        const auto [end, fault] = std::from_chars(part.data(), part.data() + part.size(), out);
        return fault == std::errc() && end == part.data() + part.size() && !part.empty();
    };
    // The slash has to be tested first: slash + 1 would wrap to 0 if there were none. The limit on
    // count also keeps seed += count in shardSeeds well inside int for up to 1,000,000 seeds.
    if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), shard.index) ||
        !number(std::string_view(text).substr(slash + 1), shard.count) || shard.count < 1 ||
        shard.count > 1'000'000 || shard.index < 1 || shard.index > shard.count) {
        error = "--shard takes I/N with 1 <= I <= N, got \"" + text + "\"";
        return std::nullopt;
    }
    return shard;
}

std::vector<std::uint64_t> shardSeeds(int seeds, const BalanceShard& shard) {
    std::vector<std::uint64_t> picked;
    // Shard 2 of 4 over 10 seeds gets 2, 6 and 10. Stepping by count from index deals each seed to
    // exactly one shard, and an index above seeds gives an empty list. count must be positive, or
    // the loop would not move forward.
    for (int seed = shard.index; seed <= seeds; seed += shard.count) picked.push_back(static_cast<std::uint64_t>(seed));
    return picked;
}

// Each pair of level and skill gets a summary even if no round matches. The pointers refer into
// data.rounds, which stays unchanged while they are in use.
std::vector<nlohmann::ordered_json> summariseLevels(const BalanceData& data) {
    std::vector<Json> summaries;
    for (const BalanceLevel& level : data.levels) {
        for (const std::string& skill : data.skills) {
            std::vector<const Json*> rounds;
            for (const Json& round : data.rounds)
                if (round["level"].get<int>() == level.index && round["skill"].get<std::string>() == skill)
                    rounds.push_back(&round);
            summaries.push_back(summariseLevel(level, skill, rounds));
        }
    }
    return summaries;
}

namespace {
/// How a round ranks for racing a ghost: qualified before not, then by place, then by time.
std::tuple<bool, long long, double> finishOf(const Json& round) {
    const bool placed = round["outcome"] == "won" && round["place"].is_number();
    // Tuples compare from the left and false sorts before true, hence the negation. Place 2 in
    // 61.5 seconds beats place 3 in 58.0. Rounds that did not place get equal zeros, so none of
    // them beats another.
    return {!placed, placed ? round["place"].get<long long>() : 0, placed ? round["seconds"].get<double>() : 0.0};
}
}  // namespace

Json ghostLine(const BalanceData& data) {
    // Copies the record so that raced can be added without changing data. data.ghost must be set,
    // which balanceLines checks before it calls.
    Json line = *data.ghost;
    const auto ghost = finishOf(line);
    Json raced = Json::object();
    for (const std::string& skill : data.skills) {
        long long rounds = 0, ahead = 0;
        for (const Json& round : data.rounds) {
            if (round["level"] != line["level"] || round["skill"] != skill) continue;
            ++rounds;
            if (!std::get<0>(finishOf(round)) && finishOf(round) < ghost) ++ahead;
        }
        raced[skill] = {{"rounds", rounds}, {"ahead", ahead}};
    }
    line["raced"] = std::move(raced);
    return line;
}

std::string balanceLines(const BalanceData& data, const std::vector<nlohmann::ordered_json>& summaries) {
    std::string text = lineOf(balanceHead(data));
    for (const Json& round : data.rounds) text += lineOf(round);
    if (data.ghost) text += lineOf(ghostLine(data));
    for (const Json& summary : summaries) text += lineOf(summary);
    return text;
}

std::optional<std::string> mergeBalanceLines(const std::vector<std::pair<std::string, std::string>>& files,
                                             BalanceData& merged) {
    // Clears what the caller passed in. When a seed is missing, merged already holds levels,
    // skills and seeds but no rounds, so it is usable only if no fault is returned.
    merged = BalanceData();
    std::optional<BalanceData> head;
    // (level, skill's place in the head, seed): record, which sorts them too.
    std::map<std::tuple<int, std::size_t, long long>, Json> rounds;
    for (const auto& [file, text] : files) {
        std::istringstream lines(text);
        std::string line;
        bool headSeen = false;
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::string where = file + ":" + std::to_string(number) + ": ";
            if (line.empty()) continue;
            Json record = Json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.is_object() || !record.contains("kind") || !record["kind"].is_string())
                return where + "not a record of a balance report";
            const std::string kind = record["kind"];
            if (kind == kHead) {
                BalanceData thisHead;
                if (headSeen) return where + "a second head line";
                if (auto fault = readHead(record, thisHead)) return where + *fault;
                if (head && !sameHead(*head, thisHead))
                    return where + "another run's head (its levels or seeds differ from the first file's)";
                // The first file's head becomes the reference for the others. Each file must still
                // bring its own, so once headSeen is set head is set too and can be dereferenced
                // for the rounds.
                if (!head) head = std::move(thisHead);
                headSeen = true;
            } else if (kind == kRound) {
                if (!headSeen) return where + "a round before the head line";
                if (auto fault = checkRound(record, *head)) return where + *fault;
                const std::string skill = record["skill"];
                // checkRound has found the skill in the head, so this is a valid index. Sorting by
                // it keeps the head's order of skills, not the alphabet's.
                const auto place = static_cast<std::size_t>(
                    std::find(head->skills.begin(), head->skills.end(), skill) - head->skills.begin());
                const auto key = std::make_tuple(record["level"].get<int>(), place, record["seed"].get<long long>());
                // record may be moved from even when the key exists already, so the message is
                // built from key and skill.
                if (!rounds.emplace(key, std::move(record)).second)
                    return where + "level " + std::to_string(std::get<0>(key)) + " " + skill + " seed " +
                           std::to_string(std::get<2>(key)) + " is given twice (the same shard merged twice?)";
            } else if (kind != kLevel) {
                return where + "a record of unknown kind \"" + kind + "\"";
            }
        }
        if (!headSeen) return file + ": no head line: not a balance report";
    }
    if (!head) return std::string("nothing to merge");
    merged.levels = head->levels;
    merged.skills = head->skills;
    merged.seeds = head->seeds;
    for (const BalanceLevel& level : merged.levels) {
        for (std::size_t skill = 0; skill < merged.skills.size(); ++skill) {
            for (long long seed = 1; seed <= merged.seeds; ++seed) {
                if (rounds.contains({level.index, skill, seed})) continue;
                long long missing = 0;
                // The seeds before this one are present, so counting from here gives the total. If
                // shard 2/4 of 100 seeds was left out, the message says 25 missing, the first 2.
                for (long long s = seed; s <= merged.seeds; ++s) missing += !rounds.contains({level.index, skill, s});
                return level.name + " " + merged.skills[skill] + ": " + std::to_string(missing) + " of " +
                       std::to_string(merged.seeds) + " seeds missing, the first " + std::to_string(seed) +
                       " (a shard not given?)";
            }
        }
    }
    // The map iterates by level index, then skill, then seed, so the result does not depend on the
    // order of the files.
    for (auto& [key, record] : rounds) merged.rounds.push_back(std::move(record));
    return std::nullopt;
}

}  // namespace race_app
