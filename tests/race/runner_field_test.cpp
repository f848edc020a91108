/*
 * Loads edited copies of level 7's JSON text through the scene loader and checks the runner field
 * it builds. The helpers change the file's text in memory, so the tests exercise the same parsing
 * and prefab expansion as a level read whole. One test follows a valid count through to runners,
 * lanes and meters; the other expects exact error messages and an empty scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneLoader.h"
#include "platform/spline/SplineFollower.h"
#include "race/SliderScript.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";

/// Level 7 (a field of 10 with a component on every runner), with one piece of its text replaced.
std::string level7(std::string_view written, std::string_view instead) {
    std::string text = engine::readTextFile(kLevels + "/level7.json").value();
    // Only the first match is replaced. The check is non-fatal because a function returning a
    // value cannot use ASSERT, so a missing match returns the text unedited.
    const auto at = text.find(written);
    EXPECT_NE(at, std::string::npos) << written;
    if (at != std::string::npos) text.replace(at, written.size(), instead);
    return text;
}

/// Level 7 with its HUD entry moved ahead of every other.
std::string hudFirst() {
    std::string text = engine::readTextFile(kLevels + "/level7.json").value();
    const std::string hud = R"({"prefab": "race_hud"})";
    // The match includes the comma before the entry, so erasing it leaves a valid array even when
    // the HUD is the last entry. The 10 added to the erase length is that comma, the newline and
    // eight spaces.
    const auto last = text.rfind(",\n        " + hud);
    EXPECT_NE(last, std::string::npos);
    if (last == std::string::npos) return text;
    text.erase(last, hud.size() + 10);
    const std::string objects = "\"objects\": [\n        ";
    const auto first = text.find(objects);
    EXPECT_NE(first, std::string::npos);
    if (first == std::string::npos) return text;
    text.insert(first + objects.size(), hud + ",\n        ");
    return text;
}

// The first path segment picks the root and the rest is searched below it: "Canvas/UIPanel/Meters"
// looks up "UIPanel/Meters" under "Canvas". A path without a slash gives null.
const engine::Object* child(const engine::LoadedScene& scene, const std::string& path) {
    for (const engine::Object* root : scene.roots)
        if (path.starts_with(root->name() + "/")) return root->find(path.substr(root->name().size() + 1));
    return nullptr;
}

TEST(RunnerField, OneCountMakesTheRunnersInTheirLanesAndAMeterForEach) {
    race_app::GameSession session({});
    ASSERT_FALSE(session.loadGameData(kLevels));
    engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
    engine::LoadedScene scene;
    const auto error = loader.loadText(level7(R"("runners": 10,)", R"("runners": 3,)"), "level7.json", scene);
    ASSERT_FALSE(error) << *error;

    const char* const names[] = {"Player", "AI1", "AI2"};
    const float lanes[] = {0.0f, -2.4f, 2.4f};
    // The index relies on the field being the level's third root; the name check stops the test if
    // the order changes.
    const engine::Object* field = scene.roots[2];
    ASSERT_EQ(field->name(), "partcipants");
    ASSERT_EQ(field->childCount(), 3u);
    const engine::Object* meters = child(scene, "Canvas/UIPanel/Meters");
    ASSERT_NE(meters, nullptr);
    ASSERT_EQ(meters->childCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const engine::Object& runner = *field->child(i);
        EXPECT_EQ(runner.name(), names[i]);
        EXPECT_EQ(runner.tag(), i == 0 ? "Player" : "AI");
        const auto* follower = runner.getComponent<engine::SplineFollower>();
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->motionOffset, glm::vec2(lanes[i], 6.02f)) << names[i];
        // The level's "components" reach every runner.
        EXPECT_NE(runner.components().back()->typeName().find("DropperCue"), std::string_view::npos) << names[i];

        const engine::Object& meter = *meters->child(i);
        EXPECT_EQ(meter.name(), "Meter" + std::to_string(i));
        const auto* script = meter.getComponent<SliderScript>();
        ASSERT_NE(script, nullptr);
        // Compares addresses, so meter i must be bound to runner i itself, not merely to one with
        // the same name.
        EXPECT_EQ(script->Player.get(), &runner);
        EXPECT_EQ(script->isPlayer, i == 0);
    }
}

TEST(RunnerField, CountsOutOfRangeAndAHudBeforeItsFieldAreRefusedNamingTheEntry) {
    race_app::GameSession session({});
    struct Case {
        std::string text;
        std::string message;
    };
    // Shared start of the count errors; "level7.json" is the name handed to loadText, not a path.
    const std::string field = R"(level7.json: object "partcipants" (prefab "race_field"), "with" "runners": )";
    const Case cases[] = {
        {level7(R"("runners": 10,)", R"("runners": 1,)"), field + "the field takes 2 to 12 runners, got 1"},
        {level7(R"("runners": 10,)", R"("runners": 2.5,)"), field + "expected a whole number, got 2.5"},
        // The HUD's meters follow the field: a HUD entry ahead of it finds none.
        {hudFirst(),
         R"(level7.json: object "Canvas" (prefab "race_hud"): )" + kLevels +
             R"(/prefabs/race_hud.json: object "Canvas/UIPanel/Meters", component "RunnerMeters", field "field": no object at "partcipants" yet: the runner field must come before the HUD in the scene)"},
    };
    // A fresh loader and scene per case keep one failure from affecting the next, though the
    // session is shared.
    for (const Case& c : cases) {
        engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
        engine::LoadedScene scene;
        const auto error = loader.loadText(c.text, "level7.json", scene);
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(*error, c.message);
        // A refused level must leave no objects listed in the scene.
        EXPECT_TRUE(scene.objects.empty());
    }
}

}  // namespace
}  // namespace race
