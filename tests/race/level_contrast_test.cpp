/*
 * Checks the contrast rule for race levels at two depths: the ratio of two bare colours, then the
 * warnings a whole level draws. The second test makes a level, reviews it unspoiled as a baseline,
 * recolours its track in the JSON and reviews it again through the same loader.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneLoader.h"
#include "race/LevelMaker.h"
#include "race/RaceLevelCheck.h"
#include "race/RaceLevelCheckParts.h"

namespace race {
namespace {

using Json = nlohmann::ordered_json;
const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

TEST(ObstacleContrast, TheRatioIsWcags) {
    struct Case {
        glm::vec3 a, b;
        double ratio;
    };
    // Black and white appear in both orders because the ratio must not depend on which colour
    // comes first: (1 + 0.05) / (0 + 0.05) = 21 either way. Equal colours give the lower bound, 1.
    for (const Case& c : {Case{{0, 0, 0}, {1, 1, 1}, 21.0}, Case{{1, 1, 1}, {0, 0, 0}, 21.0},
                          Case{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1.0},
                          // #777777 on white: the classic just-below-4.5 grey
                          Case{{0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f}, {1, 1, 1}, 4.48}})
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.01);
}

/// A made level (every check passes) whose theme is then spoiled: the track
/// takes the obstacles' own red and the entry that set them apart goes.
TEST(ObstacleContrast, AnObstacleInTheTracksColourIsWarnedOf) {
    LevelKit kit;
    kit.themes.push_back(Json::parse(R"({"name": "Theme", "components": [{"type": "materialmanager",
        "materials": [{"Name": "T", "mat": "Track", "MaterialColor": "#FFFFFF", "TopColor": "#F0F0F0",
                       "BottomColor": "#E0E0E0"},
                      {"Name": "W", "mat": "Wall", "MaterialColor": "#FFFFFF", "TopColor": "#303030",
                       "BottomColor": "#202020"}],
        "startTheme": ["T"]}]})"));
    race_app::GameSession session({});
    ASSERT_FALSE(session.loadGameData(kLevels));
    MadeLevel made;
    ASSERT_FALSE(makeLevel(13, kit, session.world(), kLevels + "/prefabs", made));

    const auto review = [&](const Json& scene) {
        engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
        engine::LoadedScene loaded;
        // EXPECT rather than ASSERT: a fatal assertion returns void, which a lambda returning a
        // review can't do.
        EXPECT_FALSE(loader.loadText(scene.dump(), "fixture", loaded));
        return reviewRaceLevel(loaded, "fixture");
    };
    // Without this clean baseline, the warnings below could not be put down to the recolouring.
    EXPECT_TRUE(review(made.scene).warnings.empty());

    Json spoiled = made.scene;
    for (auto& object : spoiled["objects"]) {
        if (object.value("name", "") != "Theme") continue;
        Json& manager = object["components"][0];
        // Replaces the whole array, so "W" goes too; startTheme is then reset to name the one
        // material left.
        manager["materials"] = Json::array({{{"Name", "T"}, {"mat", "Track"}, {"MaterialColor", "#FFFFFF"},
                                             {"TopColor", "#FF5959"}, {"BottomColor", "#A61A26"}}});
        manager["startTheme"] = Json::array({"T"});
    }
    const RaceLevelReview spoiledReview = review(spoiled);
    // Poor contrast is a warning, never a fault.
    EXPECT_TRUE(spoiledReview.faults.empty());
    int warned = 0;
    for (const std::string& warning : spoiledReview.warnings) {
        if (warning.find("hardly stands out from the track") == std::string::npos) continue;
        ++warned;
        EXPECT_NE(warning.find("fixture: object \""), std::string::npos) << warning;
        EXPECT_NE(warning.find("at least 3:1"), std::string::npos) << warning;
    }
    // Guards against the loop passing because no warning matched.
    EXPECT_GE(warned, 1);
}

}  // namespace
}  // namespace race
