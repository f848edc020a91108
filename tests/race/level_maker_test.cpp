#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "race/LevelMaker.h"
#include "race/MadeLevelScene.h"
#include "race/RaceLevelCheck.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return hash;
}

LevelKit shippedKit() {
    std::string error;
    const auto catalog = engine::SceneCatalog::load(kLevels + "/scenes.json", error);
    EXPECT_TRUE(catalog) << error;
    LevelKit kit;
    if (catalog) {
        EXPECT_FALSE(readLevelKit(*catalog, kit));
    }
    return kit;
}

/// A kit of one small theme, so that the bytes below depend on the maker alone.
LevelKit fixtureKit() {
    LevelKit kit;
    kit.themes.push_back(nlohmann::ordered_json::parse(
        R"({"name": "Theme", "components": [{"type": "materialmanager", "startTheme": []}]})"));
    return kit;
}

// The same number gives the same bytes: this hash is checked by the native
// and the browser build alike, so a build whose making differs fails here.
// A change of the maker's rules changes it on purpose.
TEST(LevelMaker, TheSameNumberMakesTheSameBytesOnEveryBuild) {
    const LevelKit kit = fixtureKit();
    const std::string thirteen = makeLevelVariant(13, 0, kit).dump(1);
    EXPECT_EQ(thirteen, makeLevelVariant(13, 0, kit).dump(1));
    EXPECT_NE(thirteen, makeLevelVariant(14, 0, kit).dump(1));
    EXPECT_NE(thirteen, makeLevelVariant(13, 1, kit).dump(1));
    std::printf("made level 13 variant 0 hash %llu\n", static_cast<unsigned long long>(fnv1a(thirteen)));
    EXPECT_EQ(fnv1a(thirteen), 7125229740310017659ull);
}

TEST(LevelMaker, MadeLevelsPassEveryCheckAndTheLimitsAreRefused) {
    const LevelKit kit = shippedKit();
    race_app::GameSession session({});
    ASSERT_FALSE(session.loadGameData(kLevels));
    const std::string prefabs = kLevels + "/prefabs";
    const auto started = std::chrono::steady_clock::now();
    int made = 0;
    for (const int level : {13, 27, 40, 1000, kLastMadeLevel}) {
        SCOPED_TRACE(level);
        MadeLevel out;
        const auto one = std::chrono::steady_clock::now();
        ASSERT_FALSE(makeLevel(level, kit, session.world(), prefabs, out));
        const std::chrono::duration<double, std::milli> oneTook = std::chrono::steady_clock::now() - one;
        std::printf("made level %d (variant %d) in %.1f ms\n", level, out.variant, oneTook.count());
        ++made;
        // Checked again from its text, as `race validate` reads a file.
        engine::SceneLoader loader(session.world(), prefabs);
        engine::LoadedScene scene;
        ASSERT_FALSE(loader.loadText(out.text(), "made", scene));
        const RaceLevelReview review = reviewRaceLevel(scene, "made");
        EXPECT_TRUE(review.faults.empty()) << review.faults.front();
        EXPECT_TRUE(review.warnings.empty()) << review.warnings.front();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    std::printf("made %d levels in %.1f ms, %.2f ms a level\n", made, took.count(), took.count() / made);
    for (const int level : {12, 1, 0, -1, -2147483647 - 1}) {
        MadeLevel out;
        const auto error = makeLevel(level, kit, session.world(), prefabs, out);
        ASSERT_TRUE(error) << level;
        EXPECT_NE(error->find("not a made level"), std::string::npos) << *error;
    }
}

// Past the twelfth level the navigation plays the made level, and the stored
// level keeps its meaning: the HUD counts on from 12.
TEST(LevelMaker, TheNavigationPlaysAMadeLevelAfterTheTwelfth) {
    gamemanager::resetRoundState();
    race_app::GameSession session({});
    ASSERT_FALSE(session.open(kLevels, 12));
    engine::World& world = session.world();
    session.settings().setInt("Levels", 13);
    loadLevel(world, 13);
    world.step(0.02f);
    EXPECT_EQ(world.activeSceneName(), kMadeLevelSceneName);
    EXPECT_EQ(preparedMadeLevel(world), 13);
    EXPECT_EQ(currentLevelNumber(world), 13);
    ASSERT_TRUE(canvasmanager::Instance);
    EXPECT_EQ(canvasmanager::Instance->levelNo, 13);
    ASSERT_TRUE(gamemanager::Instance);
    // The next made level takes the same scene, the handmade ones keep theirs.
    loadLevel(world, 14);
    world.step(0.02f);
    EXPECT_EQ(preparedMadeLevel(world), 14);
    EXPECT_EQ(world.catalog().indexOf(kMadeLevelSceneName), world.activeSceneIndex());
    loadLevel(world, 12);
    world.step(0.02f);
    EXPECT_EQ(world.activeSceneIndex(), 12);
    gamemanager::resetRoundState();
}

}  // namespace
}  // namespace race
