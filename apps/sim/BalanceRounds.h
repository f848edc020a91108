#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/session/BotSkill.h"
#include "apps/sim/session/RunRecord.h"

namespace race_app {

/// A level scene of the build, as the balance report names it.
struct BalanceLevel {
    int index = 0;     ///< scene index (levels from 1)
    std::string name;  ///< the catalog's name, e.g. "Level1"; "Made13" for a made level
    std::string file;  ///< a made level's scene file (its index is its level number)
};

/// What a balance run plays: every seed of every skill on every level.
struct BalancePlan {
    std::string levelsFolder;
    std::vector<BalanceLevel> levels;
    std::vector<const BotSkill*> skills;  ///< in the skill table's order
    std::vector<std::uint64_t> seeds;
    int jobs = 1;  ///< rounds played at once, each on its own thread with its own world
};

/// The level scenes of a levels folder: every scene from index 1 that opens
/// with a race session (the consent scene and other scenes are left out).
/// Returns an error message.
[[nodiscard]] std::optional<std::string> findBalanceLevels(const std::string& levelsFolder,
                                                           std::vector<BalanceLevel>& levels);

/// Makes levels first..last (race/LevelMaker.h) of a levels folder's kit on
/// up to `jobs` threads, writes their scene files and adds them to `levels`
/// in level order. Returns an error message.
[[nodiscard]] std::optional<std::string> addMadeLevels(const std::string& levelsFolder, int first, int last, int jobs,
                                                       std::vector<BalanceLevel>& levels);

/// A runner sent back by the same obstacle more than this many times in one
/// round is caught in a loop.
constexpr int kLoopKnockBacks = 3;

/// The loops among a round's knock-backs (its "knockbacks" list): one entry
/// {"runner", "name", "obstacle", "kind", "times"} for each runner and
/// obstacle that sent it back more than kLoopKnockBacks times, the most
/// first (then by name and obstacle).
[[nodiscard]] nlohmann::ordered_json loopsOf(const nlohmann::ordered_json& knockbacks);

/// Parses a --skills list ("hold,expert"); the skills in the table's order,
/// each once, or nothing and an error naming the unknown word.
[[nodiscard]] std::optional<std::vector<const BotSkill*>> parseSkills(const std::string& text, std::string& error);

/// Plays one bot round of every level, skill and seed of the plan, as `race
/// play LEVELS --level L --bot SKILL --seed S` plays it, each in a fresh
/// world, on up to `jobs` threads. The records (one JSON object a round, see
/// roundRecord in the source) come in level order, then skill order, then
/// seed order, whatever the threads did: the same plan gives the same
/// records. Returns an error message.
[[nodiscard]] std::optional<std::string> playBalanceRounds(const BalancePlan& plan,
                                                           std::vector<nlohmann::ordered_json>& records);

/// A run record raced as one more runner: its round played from the record
/// (as `race play LEVELS --ghost RECORD` plays it), in a world of its own,
/// kept as a round record of skill "ghost" with the kind "ghost", the
/// `level_number` and the `player` of the record. Its level must be one of
/// `levels` (by the scene it plays on). The other rounds never meet it: they
/// play the same with a ghost or without. Returns an error message.
[[nodiscard]] std::optional<std::string> playGhostRound(const std::string& levelsFolder,
                                                        const std::vector<BalanceLevel>& levels,
                                                        const RunRecord& record, nlohmann::ordered_json& ghost);

}  // namespace race_app
