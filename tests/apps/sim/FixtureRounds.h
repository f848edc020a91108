#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/sim/BalanceRounds.h"
#include "apps/sim/BalanceSummary.h"
#include "apps/sim/session/BotSkill.h"

namespace race_app::test {

/// The balance report's round lines of a fixture levels folder, each level
/// played by each skill on seeds 1 to `seeds`, on three threads.
inline std::vector<nlohmann::ordered_json> playFixtureRounds(const std::string& folder,
                                                             const std::vector<const BotSkill*>& skills, int seeds) {
    std::vector<BalanceLevel> levels;
    EXPECT_FALSE(findBalanceLevels(folder, levels));
    std::vector<nlohmann::ordered_json> rounds;
    EXPECT_FALSE(playBalanceRounds({folder, levels, skills, shardSeeds(seeds, {}), 3}, rounds));
    return rounds;
}

}  // namespace race_app::test
