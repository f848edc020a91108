/*
 * Loads the first level through the game session and scene loader, then checks that the sixteen
 * fans under the arena's crowd form two mirrored rows of eight, in child order.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneLoader.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

// The arena's crowd hops in child order: the left row from the arena's
// start, then the right one.
TEST(FanRows, TheArenaSeatsARowOfEightOnEachSideInOrder) {
    race_app::GameSession session({});
    ASSERT_FALSE(session.loadGameData(kLevels));
    engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
    engine::LoadedScene scene;
    const auto error = loader.loadFile(kLevels + "/level1.json", scene);
    ASSERT_FALSE(error) << *error;
    const engine::Object* crowd = nullptr;
    for (const engine::Object* root : scene.roots)
        if (root->name() == "Arena") crowd = root->find("Crowd");
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->childCount(), 16u);
    // The fan number restarts with each row: i = 10 is on the right, i % 8 = 2, so it must be
    // FanR3 at x 8.5 and z 2 + 4 * 2 = 10.
    for (std::size_t i = 0; i < 16; ++i) {
        const engine::Object& fan = *crowd->child(i);
        const bool left = i < 8;
        EXPECT_EQ(fan.name(), std::string(left ? "FanL" : "FanR") + std::to_string(i % 8 + 1));
        EXPECT_EQ(fan.localPosition(), glm::vec3(left ? -8.5f : 8.5f, 0.0f, 2.0f + 4.0f * static_cast<float>(i % 8)));
        EXPECT_EQ(fan.localScale(), glm::vec3(0.8f));
    }
}

}  // namespace
}  // namespace race
