#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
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
    EXPECT_EQ(fnv1a(thirteen), 8290890697132058397ull);
}

/// The sections of a made level's course.
nlohmann::ordered_json sectionsOf(const nlohmann::ordered_json& scene) {
    for (const auto& object : scene["objects"])
        if (object.value("prefab", "") == "race_course") return object["with"]["sections"];
    return nlohmann::ordered_json::array();
}

/// The first `metres` of a course as its sections state them (the last one
/// cut to what is left), with π taken as 3 for the turns' length.
std::string openingOf(const nlohmann::ordered_json& sections, int metres) {
    nlohmann::ordered_json opening = nlohmann::ordered_json::array();
    for (const auto& section : sections) {
        if (metres <= 0) break;
        auto cut = section;
        const std::string kind = section.value("kind", "");
        const int run = kind == "left" || kind == "right" ? section.value("radius", 20) * section.value("angle", 90) / 60
                                                         : section.value("length", 0);
        if (run > metres && section.contains("length")) cut["length"] = metres;
        opening.push_back(cut);
        metres -= run;
    }
    return opening.dump();
}

// Made courses turn: some through 90 degrees or more, every one back to +Z
// for the arena (right and left quarter turns cancel), and no two levels of
// a stretch open alike.
TEST(LevelMaker, CoursesTurnEndHeadingOnAndOpenApart) {
    const LevelKit kit = fixtureKit();
    std::map<std::string, int> openings;
    int turning = 0;
    for (int level = 13; level <= 60; ++level) {
        SCOPED_TRACE(level);
        for (int variant = 0; variant < 3; ++variant) {
            const auto sections = sectionsOf(makeLevelVariant(level, variant, kit));
            int quarters = 0;
            bool turns = false;
            for (const auto& section : sections) {
                const std::string kind = section.value("kind", "");
                if (kind != "left" && kind != "right") continue;
                const int angle = section.value("angle", 90);
                EXPECT_EQ(angle % 90, 0) << section.dump();
                quarters += (kind == "right" ? 1 : -1) * angle / 90;
                turns = turns || angle >= 90;
            }
            EXPECT_EQ(quarters % 4, 0) << "the course ends heading " << quarters << " quarter turns off +Z";
            if (variant == 0) turning += turns ? 1 : 0;
        }
        const std::string opening = openingOf(sectionsOf(makeLevelVariant(level, 0, kit)), 30);
        const auto [at, fresh] = openings.emplace(opening, level);
        EXPECT_TRUE(fresh) << "opens as level " << at->second << " does: " << opening;
        // The opening is the level's, whichever variant passes the checks.
        EXPECT_EQ(opening, openingOf(sectionsOf(makeLevelVariant(level, 5, kit)), 30));
    }
    EXPECT_GE(turning, 24) << "of 48 made levels, only " << turning << " turn through a right angle";
}

TEST(LevelMaker, MadeLevelsPassEveryCheckAndTheLimitsAreRefused) {
    const LevelKit kit = shippedKit();
    race_app::GameSession session({});
    ASSERT_FALSE(session.loadGameData(kLevels));
    const std::string prefabs = kLevels + "/prefabs";
    for (const int level : {13, 27, 40, 1000, kLastMadeLevel}) {
        SCOPED_TRACE(level);
        MadeLevel out;
        const auto error = makeLevel(level, kit, session.world(), prefabs, out);
        ASSERT_FALSE(error) << *error;
        // Checked again from its text, as `race validate` reads a file.
        engine::SceneLoader loader(session.world(), prefabs);
        engine::LoadedScene scene;
        ASSERT_FALSE(loader.loadText(out.text(), "made", scene));
        const RaceLevelReview review = reviewRaceLevel(scene, "made");
        EXPECT_TRUE(review.faults.empty()) << review.faults.front();
        EXPECT_TRUE(review.warnings.empty()) << review.warnings.front();
    }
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
