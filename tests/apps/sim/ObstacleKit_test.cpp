#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureRounds.h"

namespace race_app {
namespace {

using Json = nlohmann::ordered_json;

// A straight course crossed by the shipped ball-and-crate pair: a ball and a
// crate shuttling across the track in two lanes at the same spot, the crate
// numbered 1.
const std::string kKit = std::string(RACE_SOURCE_DIR) + "/tests/apps/sim/fixtures/kit";
constexpr int kSeeds = 6;

TEST(ObstacleKit, TheCrateSendsBackTheRunnersItMeets) {
    const auto rounds = test::playFixtureRounds(kKit, {findBotSkill("hold")}, kSeeds);
    ASSERT_EQ(rounds.size(), static_cast<std::size_t>(kSeeds));
    int player = 0;
    int ai = 0;
    for (const Json& round : rounds) {
        for (const Json& k : round["knockbacks"]) {
            EXPECT_EQ(k["path"], "CrateLane/1");
            EXPECT_EQ(k["obstacle"], 1);
            (k["runner"] == "player" ? player : ai) += 1;
        }
    }
    EXPECT_GT(player, 0) << "a runner that never stops meets the crate now and then";
    EXPECT_GT(ai, 0);
}

}  // namespace
}  // namespace race_app
