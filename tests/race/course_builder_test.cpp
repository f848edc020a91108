#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "ObjectAt.h"
#include "ai/enemyscript.h"
#include "apps/sim/session/GameSession.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/spline/SplineFollower.h"
#include "platform/ui/Button.h"
#include "race/CourseBuilder.h"
#include "race/SliderScript.h"
#include "race/gamemanager.h"

namespace race {
namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
const std::string kCurved = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/curved";

/// Where each kind of section leads, from the origin heading +Z.
TEST(CourseSections, EachKindEndsWhereItsGeometrySays) {
    using K = CourseSection::Kind;
    auto section = [](K kind, float length, float angle = 90.0f, float radius = 10.0f, float rise = 0.0f) {
        CourseSection s;
        s.kind = kind;
        s.length = length;
        s.angle = angle;
        s.radius = radius;
        s.rise = rise;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<CourseSection> sections;
        glm::vec3 end;
        float headingDegrees;
    };
    const Case cases[] = {
        {"straight", {section(K::Straight, 10)}, {0, 0, 10}, 0},
        {"right turn", {section(K::Right, 0)}, {10, 0, 10}, 90},
        {"left turn", {section(K::Left, 0)}, {-10, 0, 10}, -90},
        {"left then right: an S back to +Z", {section(K::Left, 0), section(K::Right, 0)}, {-20, 0, 20}, 0},
        {"hairpin", {section(K::Left, 0, 180, 5)}, {-10, 0, 0}, -180},
        {"ramp up", {section(K::Up, 20, 90, 10, 4)}, {0, 4, 20}, 0},
        {"ramp down after a straight", {section(K::Straight, 5), section(K::Down, 10, 90, 10, 2)}, {0, -2, 15}, 0},
        {"ladder", {section(K::Ladder, 0, 90, 10, 6)}, {0, 6, 3}, 0},
    };
    for (const Case& c : cases) {
        CourseBuilder builder;
        builder.sections = c.sections;
        const auto samples = builder.sample(1.0f);
        const auto& end = samples.back().at;
        EXPECT_NEAR(glm::distance(end.position, c.end), 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(glm::degrees(end.heading), c.headingDegrees, 1e-3f) << c.what;
        for (std::size_t i = 1; i < samples.size(); ++i)  // no sample jumps: the pieces join up
            EXPECT_LE(glm::distance(samples[i].at.position, samples[i - 1].at.position), 6.01f) << c.what;
    }
    CourseBuilder ramp;
    ramp.sections = {section(K::Up, 20, 90, 10, 4)};
    const auto mid = ramp.sample(10.0f)[1].at;
    EXPECT_NEAR(mid.position.y, 2.0f, 1e-4f);
    EXPECT_NEAR(mid.slope, 0.3f, 1e-4f);  // steepest in the middle of the smooth ramp
}

/// Scene text around a course built from these sections.
std::string courseScene(const std::string& course) {
    return R"({"objects": [{"name": "Course", "components": [)" + course + R"(, {"type": "SplineCourse"}]}]})";
}

TEST(CourseSections, BadSectionListsAreRefusedWithWhatToChange) {
    race_app::GameSession session({});
    struct Case {
        const char* what;
        std::string course;
        std::vector<const char*> mustName;
    };
    const Case cases[] = {
        {"ends off +Z", R"({"type": "CourseBuilder", "sections": [{"kind": "left", "angle": 45}]})",
         {"\"sections\"", "-45 degrees off +Z", "turn the course back"}},
        {"unknown kind", R"({"type": "CourseBuilder", "sections": [{"kind": "loop", "length": 5}]})",
         {"\"sections\": section 1: unknown section kind \"loop\"", "straight, left"}},
        {"straight without a length", R"({"type": "CourseBuilder", "sections": [{"kind": "straight"}]})",
         {"needs a \"length\""}},
        {"ramp without a rise", R"({"type": "CourseBuilder", "sections": [{"kind": "up", "length": 5}]})",
         {"\"rise\" above 0"}},
        {"zone on a ladder", R"({"type": "CourseBuilder", "sections": [{"kind": "ladder", "rise": 3, "zone": "water"}]})",
         {"ladder holds no other zone"}},
        {"unknown zone", R"({"type": "CourseBuilder", "sections": [{"kind": "straight", "length": 5, "zone": "lava"}]})",
         {"\"zone\" must be one of"}},
        {"negative length", R"({"type": "CourseBuilder", "sections": [{"kind": "water", "length": -5}]})",
         {"section 1 (water): \"length\" must be 1 to 2,000 metres, got -5"}},
        // Lengths and radii that once built millions of pieces (1e8), or turned a float
        // past any int into a piece count (3e38), are refused by their bounds.
        {"length of 1e8", R"({"type": "CourseBuilder", "sections": [{"kind": "straight", "length": 5},
            {"kind": "straight", "length": 1e8}]})",
         {"section 2 (straight): \"length\" must be 1 to 2,000 metres, got 100000000"}},
        {"length of 3e38", R"({"type": "CourseBuilder", "sections": [{"kind": "up", "length": 3e38, "rise": 2}]})",
         {"section 1 (up): \"length\" must be 1 to 2,000 metres"}},
        {"radius of 1e7", R"({"type": "CourseBuilder", "sections": [{"kind": "left", "angle": 90, "radius": 1e7}]})",
         {"section 1 (left): \"radius\" must be 5 to 2,000 metres"}},
        {"rise of 1e6", R"({"type": "CourseBuilder", "sections": [{"kind": "ladder", "rise": 1e6}]})",
         {"section 1 (ladder): \"rise\" must be 0 to 100 metres"}},
        {"a course too long", R"({"type": "CourseBuilder", "sections": [{"kind": "straight", "length": 2000},
            {"kind": "straight", "length": 2000}, {"kind": "straight", "length": 2000},
            {"kind": "straight", "length": 2000}, {"kind": "straight", "length": 2000},
            {"kind": "water", "length": 1}]})",
         {"a course 10001 metres long; at most 10000"}},
        {"event past its section", R"({"type": "CourseBuilder", "sections": [{"kind": "straight", "length": 5,
            "events": [{"at": 2, "call": ["RandomStop"]}]}]})",
         {"section 1 (straight): event 1: \"at\" must be a fraction 0 to 1 of the section, got 2"}},
        {"points as well as sections", R"({"type": "CourseBuilder", "sections": [{"kind": "straight", "length": 5}]},
            {"type": "SplineCourse", "points": [[0, 0, 0], [0, 0, 1]]})",
         {"one or the other"}},
    };
    for (const Case& c : cases) {
        engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
        engine::LoadedScene scene;
        const auto error = loader.loadText(courseScene(c.course), "course.json", scene);
        ASSERT_TRUE(error) << c.what;
        for (const char* piece : c.mustName) EXPECT_NE(error->find(piece), std::string::npos) << c.what << ": " << *error;
    }
}

// A level's course and field come from the kit's prefabs through "with": a
// fault there is the level's, and its message names the level file, the
// instance and the parameter, and states the range the value takes.
TEST(CourseSections, FaultsInALevelsCourseAndFieldNameTheLevelFileAndTheEntry) {
    race_app::GameSession session({});
    const std::string level = engine::readTextFile(kLevels + "/level7.json").value();
    const std::string course = R"(level7.json: object "Course" (prefab "race_course"), "with" "sections": )";
    struct Case {
        const char* written;
        const char* spoilt;
        std::string message;
    };
    const Case cases[] = {
        {R"({"kind": "up", "length": 25, "rise": 3})", R"({"kind": "up", "length": -25, "rise": 3})",
         course + R"(section 5 (up): "length" must be 1 to 2,000 metres, got -25)"},
        {R"({"kind": "up", "length": 25, "rise": 3})", R"({"kind": "loop", "length": 25})",
         course + R"(section 5: unknown section kind "loop" (straight, left, right, up, down, ladder, water, crawl, crouch, jump, slow))"},
        // A check of the whole course, after it is built, is the level's too.
        // (the last section: the only one that no comma follows; a turn long
        // enough for the shuttle placed 19 m into it)
        {R"({"kind": "straight", "length": 40})" "\n", R"({"kind": "left", "angle": 45, "radius": 40})" "\n",
         course + "the last section ends -45 degrees off +Z: the push arena after it pushes along +Z, so turn the "
                  "course back"},
        {R"({"kind": "straight", "length": 6})",
         R"({"kind": "straight", "length": 6, "events": [{"at": 1.5, "call": ["RandomStop"]}]})",
         course + R"(section 1 (straight): event 1: "at" must be a fraction 0 to 1 of the section, got 1.5)"},
        {R"("runners": 10,)", R"("runners": 13,)",
         R"(level7.json: object "partcipants" (prefab "race_field"), "with" "runners": the field takes 2 to 12 runners, got 13)"},
        {R"("runners": 10,)", R"("runners": 1000000,)",
         R"(level7.json: object "partcipants" (prefab "race_field"), "with" "runners": the field takes 2 to 12 runners, got 1000000)"},
    };
    for (const Case& c : cases) {
        std::string text = level;
        const auto at = text.find(c.written);
        ASSERT_NE(at, std::string::npos) << c.written;
        text.replace(at, std::string_view(c.written).size(), c.spoilt);
        engine::SceneLoader loader(session.world(), kLevels + "/prefabs");
        engine::LoadedScene scene;
        const auto error = loader.loadText(text, "level7.json", scene);
        ASSERT_TRUE(error) << c.spoilt;
        EXPECT_EQ(*error, c.message);
    }
}

/// The curved fixture: 30 units straight, a hairpin left (two 90-degree
/// bends of radius 15), 20 units with a shuttle, a 20-unit ramp 3 up, a
/// hairpin right, 10 units of water, 30 straight and the push arena, raced
/// by 4 runners. Course distances below are from the start.
class CurvedCourse : public ::testing::Test {
protected:
    CurvedCourse() : session_({}) { gamemanager::resetRoundState(); }

    void open() {
        ASSERT_FALSE(session_.open(kCurved, 1));
        world().step(0.02f);
    }
    engine::World& world() { return session_.world(); }
    engine::Object& object(const std::string& path) { return test::objectAt(world(), path); }
    engine::Object& runner(std::size_t i) { return *object("partcipants").child(i); }
    engine::SplineFollower& follower(std::size_t i) { return *runner(i).getComponent<engine::SplineFollower>(); }
    const engine::SplinePath& path() { return *follower(0).course->path(); }
    /// The course position `distance` units from the start.
    double at(double distance) { return distance / path().length(); }
    float meter(std::size_t i) { return object("Canvas/UIPanel/Meters").child(i)->getComponent<SliderScript>()->value(); }

private:
    race_app::GameSession session_;
};

TEST_F(CurvedCourse, TheKitFieldsTheRunnersAndTheArenaStandsAtTheCourseEnd) {
    open();
    ASSERT_EQ(object("partcipants").childCount(), 4u);
    EXPECT_EQ(runner(0).tag(), "Player");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(runner(i).tag(), "AI") << i;
    ASSERT_EQ(object("Canvas/UIPanel/Meters").childCount(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(object("Canvas/UIPanel/Meters").child(i)->getComponent<SliderScript>()->Player.get(), &runner(i));

    // Runners ride 6.02 above the course line: the track's surface, here 3 up after the ramp.
    EXPECT_NEAR(glm::distance(path().position(1.0), glm::vec3(-60, 3 - 6.02f, 30)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(object("Arena").position(), glm::vec3(-60, 3, 30)), 0.0f, 1e-3f);
    EXPECT_NEAR(path().tangent(1.0).z, 1.0f, 1e-3f);
    const engine::Object& water = *object("Course").find("Section7WaterIn");
    EXPECT_EQ(water.tag(), "swim");
    EXPECT_TRUE(water.getComponent<engine::Collider>()->isTrigger);
    EXPECT_NEAR(glm::distance(water.position(), glm::vec3(-60, 3.5f, -9.5f)), 0.0f, 1e-3f);
}

TEST_F(CurvedCourse, MetersRankByDistanceAlongTheCourseNotStraightFromTheStart) {
    open();
    // Runner 1 in the first bend; runner 2 halfway up the ramp, 70 units
    // further on but nearer the start point as the crow flies.
    const double early = at(35.0), late = at(107.0);
    for (auto [i, t] : {std::pair{1, early}, std::pair{2, late}}) {
        follower(i).setEnabled(false);  // thrown off the course: measured where the body is
        runner(i).setPosition(follower(i).evaluatePosition(t));
    }
    follower(3).setPosition(late);  // on its follower: measured by its course position
    follower(3).follow = true;
    object("Canvas/UIPanel").setActive(true);  // the meters run while the race HUD shows
    world().step(0.02f);
    const glm::vec3 start = object("Course/Start").position();
    ASSERT_GT(glm::distance(runner(1).position(), start), glm::distance(runner(2).position(), start));
    EXPECT_GT(meter(2), meter(1));
    EXPECT_NEAR(meter(2), meter(3), 0.5f);
    EXPECT_NEAR(meter(1) / meter(2), 35.0f / 107.0f, 0.02f);
}

TEST_F(CurvedCourse, TheAiLooksAlongTheRampAndLevelOnTheFlat) {
    open();
    auto& ai = *runner(1).getComponent<ai::enemyscript>();
    follower(1).setPosition(at(107.0));  // halfway up the ramp, facing along it
    const glm::vec3 along = path().tangent(at(107.0));
    runner(1).setRotation(engine::lookRotation({along.x, 0.0f, along.z}));
    const glm::vec3 up = ai.lookDirection();
    EXPECT_GT(up.y, 0.1f);  // level, the ray would meet the ramp's own ground
    EXPECT_NEAR(up.y, along.y, 0.02f);
    follower(1).setPosition(at(10.0));
    runner(1).setRotation(engine::lookRotation({0, 0, 1}));
    EXPECT_NEAR(ai.lookDirection().y, 0.0f, 1e-5f);
}

TEST_F(CurvedCourse, TheCameraStaysBehindThePlayerThroughTheHairpin) {
    open();
    world().find("Canvas/MenuPanel/StartButton")->getComponent<engine::Button>()->click();
    world().input().push({engine::TouchEvent::Kind::Down});
    // Hold until the player is on the stretch back towards -Z, past the hairpin.
    for (int frame = 0; frame < 60 * 50 && follower(0).position() < at(85.0); ++frame) world().step(0.02f);
    ASSERT_GE(follower(0).position(), at(85.0)) << "the player never got round the hairpin";
    for (int frame = 0; frame < 50; ++frame) world().step(0.02f);  // let the camera settle
    engine::Object& camera = object("RaceCamera");
    ASSERT_TRUE(camera.activeSelf());
    const glm::vec3 heading = runner(0).forward();
    ASSERT_LT(heading.z, -0.9f);
    EXPECT_LT(glm::dot(camera.position() - runner(0).position(), heading), -3.0f);
    EXPECT_GT(glm::dot(camera.forward(), heading), 0.5f);
}

TEST_F(CurvedCourse, AKnockedBackRunnerReturnsAfterTheHairpinFacingAlongTheCourse) {
    open();
    gamemanager::Instance->gameStart = true;
    follower(1).setPosition(at(86.0));  // before the shuttle, on the stretch back
    world().step(0.02f);
    runner(1).getComponent<ai::enemyscript>()->LaserMethod(object("Shuttle/1"));
    for (int frame = 0; frame < 110; ++frame) world().step(0.02f);  // the 2-second wait, and a little
    // The respawn table sends it to 0.38: the end of the first hairpin.
    const double back = 0.38;
    EXPECT_NEAR(follower(1).position(), back, 0.02);
    const double t = follower(1).position();
    EXPECT_LT(glm::distance(runner(1).position(), follower(1).evaluatePosition(t)), 0.3f);
    const glm::vec3 along = path().tangent(t);
    EXPECT_GT(glm::dot(runner(1).forward(), glm::normalize(glm::vec3(along.x, 0.0f, along.z))), 0.99f);
}

}  // namespace
}  // namespace race
