#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "apps/sim/session/GameSession.h"
#include "platform/core/JsonText.h"
#include "platform/core/SceneLoader.h"
#include "platform/spline/SplineCourse.h"
#include "race/RaceLevelCheck.h"
#include "race/gamemanager.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
const std::string kPlaced = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/placed/placed.json";

/// The placed fixture: 30 m straight, "run" 40 m, "bend" 45 degrees left of
/// radius 30, 45 degrees right, "climb" 25 m up 3, "top" 50 m, 40 m; a
/// shuttle 15 m into "run", a laser gate 12 m into "bend", a gloves post and
/// a stone dropper in "top", every obstacle placed from the kit's prefabs
/// and the respawn points as places.
class Placed : public ::testing::Test {
protected:
    Placed() : session_({}) {
        text_ = engine::readTextFile(kPlaced).value();
        EXPECT_EQ(session_.loadGameData(kLevels), std::nullopt);
    }

    /// Loads the fixture with `written` replaced by `instead`; the loader's message, if it refused.
    std::optional<std::string> load(const std::string& written = "", const std::string& instead = "") {
        std::string text = text_;
        if (!written.empty()) {
            const auto at = text.find(written);
            if (at == std::string::npos) return "the fixture has no " + written;
            text.replace(at, written.size(), instead);
        }
        scene_ = {};
        engine::SceneLoader loader(session_.world(), kLevels + "/prefabs");
        return loader.loadText(text, "placed.json", scene_);
    }
    const engine::Object& at(const std::string& path) const {
        const auto slash = path.find('/');
        for (const engine::Object* root : scene_.roots) {
            if (root->name() != path.substr(0, slash)) continue;
            if (slash == std::string::npos) return *root;
            if (const engine::Object* found = root->find(path.substr(slash + 1))) return *found;
        }
        throw std::runtime_error("no object " + path);
    }
    const engine::LoadedScene& scene() const { return scene_; }
    const gamemanager& session() const { return *at("GameManager").getComponent<gamemanager>(); }
    const engine::SplineCourse& course() const { return *at("Course").getComponent<engine::SplineCourse>(); }
    /// The course's length as its runners will see it (the spline of its points; the course stands at the origin).
    double courseLength() const { return engine::SplinePath::create(course().points)->length(); }

private:
    race_app::GameSession session_;
    std::string text_;
    engine::LoadedScene scene_;
};

void expectNear(glm::vec3 got, glm::vec3 want, float within, const std::string& what) {
    EXPECT_LT(glm::length(got - want), within) << what << ": at " << got.x << ", " << got.y << ", " << got.z
                                               << "; expected " << want.x << ", " << want.y << ", " << want.z;
}

// Where the sections' geometry puts each place: straight stretches exactly,
// the bend and the climb as the course line through them (points every 5 m).
TEST_F(Placed, ObjectsStandWhereTheirPlacesSayTurnedWithTheCourse) {
    ASSERT_EQ(load(), std::nullopt);
    // Written with places and the kit's prefabs only, it is a sound race level.
    EXPECT_EQ(checkRaceLevel(scene(), "placed.json"), std::vector<std::string>{});
    // 15 m into "run", which starts 30 m from the start on +Z.
    expectNear(at("Shuttle1").position(), {0, 0, 45}, 1e-3f, "shuttle");
    expectNear(at("Shuttle1/1").position(), {0, 1.25f, 45}, 1e-3f, "the shuttle's mover");
    // 12 m into a left bend of radius 30 that starts at (0, 0, 70) heading +Z.
    const float turned = 12.0f / 30.0f;
    expectNear(at("Laser2").position(), {-30 * (1 - std::cos(turned)), 0, 70 + 30 * std::sin(turned)}, 0.02f, "laser gate");
    expectNear(at("Laser2").forward(), {-std::sin(turned), 0, std::cos(turned)}, 0.01f, "the gate faces along the bend");
    // After the S the course heads +Z again, 3 m up: the gloves post stands 7 m
    // left of the line and 1 m above the track; the dropper 42 m into "top".
    const glm::vec3 top = at("GlovesPost3").position() - glm::vec3(-7, 1, 0);
    EXPECT_NEAR(top.y, 3.0f, 1e-3f);
    expectNear(at("GlovesPost3").forward(), {0, 0, 1}, 1e-3f, "the post is turned back to +Z");
    expectNear(at("4").position(), top + glm::vec3(0, 0, 27), 1e-3f, "stone dropper");
    expectNear(at("4").child(0)->position(), at("4").position() + glm::vec3(-3.6f, 6, 0), 1e-3f, "its first stone");
}

TEST_F(Placed, RespawnPointsAndEventsPlacedOnTheCourseBecomeCoursePositions) {
    ASSERT_EQ(load(), std::nullopt);
    const double length = courseLength();
    const auto metresOf = [&](std::size_t k) { return session().respawnPos.at(k) * length; };
    EXPECT_NEAR(metresOf(0), 45.0 - 10.0, 1e-3);  // 10 m before the shuttle
    // 2 m into the climb, which starts where the S ends.
    const double climb = metresOf(2) - 2.0;
    EXPECT_GT(climb, 70.0 + 2 * 30 * glm::radians(45.0f) - 0.1);
    // 10 m before the dropper, on the top straight that heads +Z.
    const auto line = engine::SplinePath::create(course().points);
    EXPECT_NEAR(line->position(session().respawnPos[3]).z, at("4").position().z - 10.0f, 1e-3f);
    // The course event given in metres from the start.
    bool found = false;
    for (const engine::CourseEvent& e : course().events)
        if (e.metres && *e.metres == 200.0) found = true;
    EXPECT_TRUE(found);
}

// The file keeps the places, so a longer section moves what comes after it.
TEST_F(Placed, ALongerSectionMovesEverythingPlacedAfterIt) {
    ASSERT_EQ(load(), std::nullopt);
    const char* paths[] = {"Shuttle1", "Laser2", "GlovesPost3", "4", "4/4"};
    std::vector<glm::vec3> before;
    for (const char* p : paths) before.push_back(at(p).position());
    const RespawnTable respawnBefore = session().respawnPos;
    const double lengthBefore = courseLength();

    ASSERT_EQ(load(R"("name": "run", "kind": "straight", "length": 40)", R"("name": "run", "kind": "straight", "length": 50)"),
              std::nullopt);
    // The shuttle stands in "run" itself, 15 m in: it stays.
    expectNear(at("Shuttle1").position(), before[0], 1e-4f, "shuttle");
    // "run" heads +Z: everything after it is carried 10 m along +Z.
    for (std::size_t i = 1; i < std::size(paths); ++i)
        expectNear(at(paths[i]).position(), before[i] + glm::vec3(0, 0, 10), 1e-3f, paths[i]);
    const double lengthAfter = courseLength();
    EXPECT_NEAR(lengthAfter, lengthBefore + 10.0, 1e-3);
    EXPECT_NEAR(session().respawnPos[0] * lengthAfter, respawnBefore[0] * lengthBefore, 1e-3);  // before the shuttle
    for (std::size_t k = 1; k < respawnBefore.size(); ++k)
        EXPECT_NEAR(session().respawnPos[k] * lengthAfter, respawnBefore[k] * lengthBefore + 10.0, 1e-3) << k;
}

// A fault in a place names the level file, the entry and what it takes.
TEST_F(Placed, FaultsInPlacesNameTheLevelFileTheEntryAndTheRange) {
    struct Case {
        const char* written;
        const char* spoilt;
        std::vector<std::string> mustName;
    };
    const Case cases[] = {
        {R"("section": "run", "metres": 15)", R"("section": "runn", "metres": 15)",
         {"placed.json: object \"Shuttle1\" (prefab \"shuttle\")", "no section \"runn\"", "sections 1 to 7",
          "\"run\", \"bend\""}},
        {R"("section": "run", "metres": 15)", R"("section": 9, "metres": 15)", {"Shuttle1", "sections 1 to 7"}},
        {R"("section": "run", "metres": 15)", R"("section": "run", "metres": 45)",
         {"Shuttle1", "\"metres\" must be 0 to 40 (the length of section run"}},
        {R"("section": "bend", "metres": 12)", R"("metres": 900)", {"Laser2", "(the course's length), got 900"}},
        {R"({"before": 1, "metres": 10})", R"({"before": 1, "metres": 60})",
         {"placed.json: object \"GameManager\"", "respawnPos[0]: 60 metres before obstacle 1 lies before the course's start"}},
        {R"({"before": 4, "metres": 10})", R"({"before": 7, "metres": 10})",
         {"GameManager", "respawnPos[3]: no obstacle 7"}},
        {R"({"before": 4, "metres": 10})", R"({"before": 4, "section": "top", "metres": 10})", {"not both"}},
        {R"("events": [{"at": 0.8,)", R"("events": [{"metres": 31,)",
         {"section 1 (straight): event 1: \"metres\" must be 0 to 30 (the section's length), got 31"}},
        {R"({"metres": 200, "call")", R"({"metres": 2000, "call")", {"event 2 at 2000 metres lies past the course's end"}},
        {R"("number": 3, "section": "top")", R"("number": 3, "lane": 1e30, "section": "top")",
         {"GlovesPost3", "\"lane\" must be -1,000 to 1,000 metres"}},
        {R"({"prefab": "crown"},)", R"({"prefab": "crown"}, {"name": "Flag", "position": [1, 0, 0],
            "components": [{"type": "OnCourse", "metres": 5}]},)",
         {"object \"Flag\"", "leave out its \"position\""}},
    };
    for (const Case& c : cases) {
        const auto error = load(c.written, c.spoilt);
        ASSERT_TRUE(error) << c.spoilt;
        for (const std::string& piece : c.mustName) EXPECT_NE(error->find(piece), std::string::npos) << *error;
    }
}

}  // namespace
}  // namespace race
