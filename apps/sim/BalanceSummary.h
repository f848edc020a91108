#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/BalanceRounds.h"

namespace race_app {

/// Shard `index` of `count` (1-based): the seeds s with (s - 1) mod count = index - 1.
struct BalanceShard {
    int index = 1;
    int count = 1;
};

/// Parses "I/N" (1 <= I <= N); nothing and an error otherwise.
[[nodiscard]] std::optional<BalanceShard> parseShard(const std::string& text, std::string& error);
/// The seeds of 1..seeds that a shard plays, ascending.
[[nodiscard]] std::vector<std::uint64_t> shardSeeds(int seeds, const BalanceShard& shard);

/// A balance run as its JSON lines hold it: the head line (levels, skills,
/// seeds, shard) and the round records.
struct BalanceData {
    std::vector<BalanceLevel> levels;
    std::vector<std::string> skills;     ///< the skills' names, in the skill table's order
    int seeds = 0;                       ///< seeds 1..seeds of every level, over all shards
    std::optional<BalanceShard> shard;   ///< set when only a shard was played
    std::vector<nlohmann::ordered_json> rounds;  ///< in level order, then skill order, then seed order
    /// A run record raced as one more runner (playGhostRound), when one was
    /// given; the rounds and summaries are the same with it or without.
    std::optional<nlohmann::ordered_json> ghost;
};

/// The head line: {"kind": "balance", "levels": [...], "skills": [...], "seeds": N[, "shard": "I/N"]}.
[[nodiscard]] nlohmann::ordered_json balanceHead(const BalanceData& data);

/// One summary record a level and skill (level order, then skill order),
/// worked out from the round records alone (so that merged shards sum up
/// exactly as one run does).
[[nodiscard]] std::vector<nlohmann::ordered_json> summariseLevels(const BalanceData& data);

/// The ghost's line: its round record and, for each skill, how many rounds
/// of its level that skill played (`rounds`) and finished ahead of the
/// ghost (`ahead`: qualified at a better place, or at the same place in
/// fewer seconds, or qualified where the ghost did not).
[[nodiscard]] nlohmann::ordered_json ghostLine(const BalanceData& data);

/// The JSON lines of a run: the head, the rounds, the ghost's line when
/// there is one, the level summaries.
[[nodiscard]] std::string balanceLines(const BalanceData& data,
                                       const std::vector<nlohmann::ordered_json>& summaries);

/// Joins the JSON lines of shards (file name, text) into one run's data.
/// Refused, with the file and line: a line that is not a record of this
/// report, heads that disagree, a round given twice, a round missing.
/// Summary lines of the inputs are worked out afresh, not read.
[[nodiscard]] std::optional<std::string> mergeBalanceLines(
    const std::vector<std::pair<std::string, std::string>>& files, BalanceData& merged);

}  // namespace race_app
