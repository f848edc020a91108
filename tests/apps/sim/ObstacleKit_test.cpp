/*
 * Plays bot rounds on the fixture course and checks what its obstacles do to runners. One test
 * reads finished rounds as JSON and counts the knockbacks of the player and the others. The other
 * opens its own session per seed and looks at the runners after every frame, through the shared
 * gamemanager instance, which is reset between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FixtureRounds.h"
#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "race/gamemanager.h"

namespace race_app {
namespace {

using Json = nlohmann::ordered_json;

// A straight course with the shipped kit's two prefabs: the ball-and-crate
// pair (a ball and a crate shuttling across the track in two lanes at
// z = 37.3, the crate numbered 1) and a row of sinking pads, 3 deep, at z = 60.
const std::string kKit = std::string(RACE_SOURCE_DIR) + "/tests/apps/sim/fixtures/kit";
constexpr int kSeeds = 6;

TEST(ObstacleKit, TheCrateSendsBackTheRunnersItMeets) {
    const auto rounds = test::playFixtureRounds(kKit, {findBotSkill("hold")}, kSeeds);
    ASSERT_EQ(rounds.size(), static_cast<std::size_t>(kSeeds));
    int player = 0;
    int ai = 0;
    for (const Json& round : rounds) {
        for (const Json& k : round["knockbacks"]) {
            EXPECT_EQ(k["path"], "Pair/CrateLane/1");
            EXPECT_EQ(k["obstacle"], 1);
            (k["runner"] == "player" ? player : ai) += 1;
        }
    }
    EXPECT_GT(player, 0) << "a runner that never stops meets the crate now and then";
    EXPECT_GT(ai, 0);
}

TEST(ObstacleKit, ARunnerWhoComesToASunkPadSwimsAcrossItAndClimbsOut) {
    constexpr float kPadNear = 60.0f - 1.5f;
    constexpr float kPadFar = 60.0f + 1.5f;
    int swimmingOnPads = 0;
    int swimmingPast = 0;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        // The gamemanager state is static and outlives a session, so it is cleared before each one
        // is built.
        race::gamemanager::resetRoundState();
        GameSession session({"", seed, ""});
        ASSERT_FALSE(session.open(kKit, 1));
        BotRoundOptions options;
        options.seed = seed;
        options.skill = findBotSkill("hold");
        const auto afterFrame = [&] {
            for (const auto& runner : race::gamemanager::Instance->playerList) {
                const auto* model = runner ? runner->child(0) : nullptr;
                const auto* animator = model ? model->getComponent<engine::Animator>() : nullptr;
                if (animator == nullptr || !animator->getBool("swim")) continue;
                const float z = runner->position().z;
                // Pad rows span z = 58.5 to 61.5. A swimmer counts as past only beyond 63.0, so
                // the 1.5 between is left for climbing out and counts in neither tally.
                if (z >= kPadNear && z <= kPadFar) ++swimmingOnPads;
                if (z > kPadFar + 1.5f) ++swimmingPast;
            }
        };
        RoundResult result;
        ASSERT_FALSE(playBotRound(session.world(), options, result, nullptr, afterFrame));
    }
    // Leaves no state of the last round to whichever test runs next in this process.
    race::gamemanager::resetRoundState();
    EXPECT_GT(swimmingOnPads, 0) << "the runners behind the first find its pad sunk";
    EXPECT_EQ(swimmingPast, 0) << "every swimmer climbs out at the pad's far edge";
}

}  // namespace
}  // namespace race_app
