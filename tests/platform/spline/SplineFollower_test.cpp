/*
 * Steps a small world frame by frame and checks where a follower puts its runner, which way it
 * faces and which course events it reports. The fixture registers the component types, builds a
 * course and sets a runner on it; a test then changes the follower, the course or the runner's
 * body and steps again. Changed points take effect through rebuild(), and a step of zero seconds
 * places the runner at its start before any time passes. Two tests work without a runner: one
 * loads scene files that must be refused, the other checks how a course places and sorts its
 * events.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/ComponentSwitch.h"
#include "platform/core/CoreTypes.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RegisterPhysics.h"
#include "platform/physics/RigidBody.h"
#include "platform/spline/RegisterSpline.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"

namespace engine {
namespace {

/// Stands in for a runner behaviour: records the course events it is told.
class Listener : public Component {
public:
    void CrawlEnter() { heard.push_back("CrawlEnter"); }
    // The obstacle's name becomes part of the record, so a test also sees which object the event
    // passed on: an object named "7" gives "LaserMethod:7".
    void LaserMethod(Object& obstacle) { heard.push_back("LaserMethod:" + obstacle.name()); }
    std::vector<std::string> heard;
};

class Following : public ::testing::Test {
protected:
    Following() : world(registry), physics(world) {
        registerPhysicsTypes(registry);
        registerSplineTypes(registry);
        // Course events and ComponentSwitch refer to operations and components by string, so these
        // names must match the ones the tests write into events and into handover.enable.
        registry.add<Listener>("Listener")
            .operation("CrawlEnter", &Listener::CrawlEnter)
            .operation("LaserMethod", &Listener::LaserMethod);
        registerCoreTypes(registry);
    }

    /// A quarter circle of radius 20 through 9 points, on the ground.
    SplineCourse& curvedCourse() {
        auto& course = world.createObject("course").addComponent<SplineCourse>();
        for (int i = 0; i <= 8; ++i) {
            // Starts at the origin heading along +Z and bends towards +X: i = 4 gives 45 degrees
            // and about (5.9, 0, 14.1), i = 8 ends at (20, 0, 20). The length is about 31.4.
            const float a = glm::radians(90.0f * static_cast<float>(i) / 8.0f);
            course.points.push_back({20.0f - 20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)});
        }
        course.rebuild();
        return course;
    }

    // Puts a Listener and a follower on a new object. The listener member then points at this
    // newest runner, so a second call loses the way to the first one's records.
    SplineFollower& runner(SplineCourse& course) {
        Object& o = world.createObject("runner");
        listener = &o.addComponent<Listener>();
        auto& f = o.addComponent<SplineFollower>();
        f.course = &course;
        return f;
    }

    // Adding 0.5 rounds to the nearest whole frame, so a quotient just under 60 still gives 60
    // frames; run(1.0f / 60.0f) is exactly one step.
    void run(float seconds, float dt = 1.0f / 60.0f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) world.step(dt);
    }

    // The order matters: world is built from registry and physics from world. Members are
    // initialised in this order and destroyed in reverse, so each outlives what was built on it.
    TypeRegistry registry;
    World world;
    PhysicsSystem physics;
    Listener* listener = nullptr;
};

TEST_F(Following, FollowSpeedIsUnitsOfArcLengthPerSecondOnACurve) {
    SplineCourse& course = curvedCourse();
    SplineFollower& f = runner(course);
    world.step(0.0f);  // before-first-frame: placed at the start
    run(1.0f);
    // followSpeed is left at its default, which this expects to be 10 units per second. position()
    // is a fraction of the course, so it is scaled by the length to get units.
    EXPECT_NEAR(f.position() * course.length(), 10.0, 0.1);  // within 1 %
    // Yaw follows the course: facing along the tangent, level.
    const glm::vec3 tangent = course.path()->tangent(f.position());
    EXPECT_NEAR(glm::dot(f.object().forward(), glm::normalize(glm::vec3(tangent.x, 0, tangent.z))),
                1.0f, 1e-3f);
    f.applyYaw = false;
    const glm::quat before = f.object().rotation();
    run(0.5f);
    EXPECT_EQ(f.object().rotation(), before);
    // Ten more seconds ask for about 100 units on a course of 31.4, far beyond its end.
    run(10.0f);
    EXPECT_DOUBLE_EQ(f.position(), 1.0);  // clamped at the end
}

// On a straight course the facing keeps its bits from frame to frame, and the
// follower leaves the rotation alone while nothing has turned the runner: a
// turn of the runner itself, of its parent or a move to another parent must
// still be undone on the next frame.
TEST_F(Following, YawComesBackAfterTheRunnerOrItsParentIsTurned) {
    struct Case {
        const char* name;
        void (*disturb)(Object& runner, Object& other);
    };
    const Case cases[] = {
        {"runner turned", [](Object& r, Object&) { r.setRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0))); }},
        {"parent turned",
         [](Object& r, Object&) { r.parent()->setRotation(glm::angleAxis(-0.7f, glm::vec3(0, 1, 0))); }},
        {"new parent", [](Object& r, Object& other) { r.setParent(&other, false); }},
    };
    for (const Case& c : cases) {
        auto& course = world.createObject("straight").addComponent<SplineCourse>();
        course.points = {{0, 0, 0}, {30, 0, 30}};
        course.rebuild();
        Object& holder = world.createObject("runners");
        Object& other = world.createObject("other");
        // Turned by 2 radians so that a runner moved under it no longer faces along the course.
        other.setRotation(glm::angleAxis(2.0f, glm::vec3(0, 1, 0)));
        SplineFollower& f = runner(course);
        f.object().setParent(&holder, false);
        const glm::vec3 along = glm::normalize(glm::vec3(1, 0, 1));
        run(0.2f);
        ASSERT_NEAR(glm::dot(f.object().forward(), along), 1.0f, 1e-5f) << c.name;
        c.disturb(f.object(), other);
        // Proves that the disturbance took effect, or the check after the next frame would pass
        // without any correction. The turns of 1, 0.7 and 2 radians give dot products of about
        // 0.54, 0.76 and -0.42.
        ASSERT_LT(glm::dot(f.object().forward(), along), 0.99f) << c.name;
        run(1.0f / 60.0f);
        EXPECT_NEAR(glm::dot(f.object().forward(), along), 1.0f, 1e-5f) << c.name;
    }
}

TEST_F(Following, EventsFireOnceAsPassedAndNotWhenThePositionIsSet) {
    SplineCourse& course = curvedCourse();
    Object& laser = world.createObject("7");
    // "CrawlMethodStart" is not an operation of Listener; the test expects it to leave no record
    // and not to hinder its neighbour "CrawlEnter".
    course.events = {{0.3, {}, {"CrawlEnter", "CrawlMethodStart"}, {}, {}},
                     {0.5, {}, {"LaserMethod"}, Ref<Object>(&laser), {}}};
    SplineFollower& f = runner(course);
    world.step(0.0f);
    run(1.0f);  // 10 of ~31.4 units: past 0.3 only
    EXPECT_EQ(listener->heard, std::vector<std::string>{"CrawlEnter"});
    f.setPosition(0.6);  // jumps over the laser's event without firing it
    run(0.2f);
    EXPECT_EQ(listener->heard.size(), 1u);
    f.setPosition(0.2);
    f.follow = false;
    run(1.0f);
    EXPECT_EQ(listener->heard.size(), 1u);
    // Two seconds cover about 20 units, taking the position from 0.2 to about 0.84. "CrawlEnter"
    // is heard a second time, since an event may fire again after the runner has been set back
    // before it.
    f.follow = true;
    run(2.0f);  // passes both again
    EXPECT_EQ(listener->heard,
              (std::vector<std::string>{"CrawlEnter", "CrawlEnter", "LaserMethod:7"}));
}

TEST_F(Following, MotionOffsetAndEvaluatePosition) {
    auto& course = world.createObject("course").addComponent<SplineCourse>();
    course.points = {{0, 0, 0}, {0, 0, 100}};
    course.rebuild();
    SplineFollower& f = runner(course);
    // The first number shifts along the course's right, which is +X for a course along +Z, and the
    // second shifts upwards.
    f.motionOffset = {2.0f, 6.02f};
    f.follow = false;
    world.step(0.0f);
    EXPECT_EQ(f.evaluatePosition(0.5), glm::vec3(2.0f, 6.02f, 50.0f));
    EXPECT_EQ(f.object().position(), glm::vec3(2.0f, 6.02f, 0.0f));
}

// The follower keeps the course frame of its position between frames; a
// course rebuilt in place (same object, new points) must not leave it stale.
TEST_F(Following, ARunnerStandingStillMovesWithItsRebuiltCourse) {
    auto& course = world.createObject("course").addComponent<SplineCourse>();
    course.points = {{0, 0, 0}, {0, 0, 100}};
    course.rebuild();
    SplineFollower& f = runner(course);
    // At zero speed the position stays at 0.5, so no change of position can prompt the follower to
    // fetch the new frame.
    f.followSpeed = 0.0f;
    f.startPosition = 0.5;
    world.step(0.0f);
    world.step(0.01f);
    EXPECT_EQ(f.object().position(), glm::vec3(0.0f, 0.0f, 50.0f));
    course.points = {{10, 0, 0}, {10, 0, 100}};
    course.rebuild();
    EXPECT_EQ(f.evaluatePosition(0.5), glm::vec3(10.0f, 0.0f, 50.0f));
    world.step(0.01f);
    EXPECT_EQ(f.object().position(), glm::vec3(10.0f, 0.0f, 50.0f));
}

TEST_F(Following, AJumpLiftsTheRunnerAndBringsItBackOntoTheCourse) {
    auto& course = world.createObject("course").addComponent<SplineCourse>();
    course.points = {{0, 0, 0}, {0, 0, 200}};
    course.rebuild();
    SplineFollower& f = runner(course);
    auto& body = f.object().addComponent<RigidBody>();
    body.freezeRotation = true;
    f.object().addComponent<CapsuleCollider>();
    world.step(0.0f);
    // The scene has no floor, so it is the follower that must hold the body at course height.
    run(0.5f);
    EXPECT_NEAR(f.object().position().y, 0.0f, 1e-4f);  // gravity does not pull it under
    body.addImpulse({0, 15, 0});
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        world.step(1.0f / 60.0f);
        highest = std::max(highest, f.object().position().y);
    }
    EXPECT_GT(highest, 5.0f);  // 15 up on mass 1: about v²/2g = 11 units
    run(3.0f);
    EXPECT_NEAR(f.object().position().y, 0.0f, 1e-3f);  // landed on the course
    EXPECT_NEAR(body.velocity().y, 0.0f, 0.2f);
    EXPECT_GT(f.object().position().z, 30.0f);  // and kept running meanwhile

    // Stopped, the body is free but never sinks below the course.
    f.follow = false;
    // Pushes the body back along the course. It must end more than one unit behind the place that
    // the follower still reports as its position.
    body.addImpulse({0, 0, -15});
    run(0.5f);
    EXPECT_LT(f.object().position().z, f.evaluatePosition(f.position()).z - 1.0f);
    EXPECT_NEAR(f.object().position().y, 0.0f, 1e-3f);
}

TEST_F(Following, TheEndEventHandsTheRunnerOverToItsFinishBehaviours) {
    auto& course = world.createObject("course").addComponent<SplineCourse>();
    course.points = {{0, 0, 0}, {0, 0, 10}};
    course.events = {{1.0, {}, {"Switch"}, {}, {}}};
    course.rebuild();
    SplineFollower& f = runner(course);
    auto& handover = f.object().addComponent<ComponentSwitch>();
    handover.enable = {"Listener"};
    handover.disable = {"SplineFollower"};
    // Disabled beforehand so that the final check shows the switch turning it on. The event sits
    // at 1.0, the very end of the course, and also switches off the follower that fires it.
    listener->setEnabled(false);
    world.step(0.0f);
    run(2.0f);
    EXPECT_FALSE(f.enabled());
    EXPECT_TRUE(listener->enabled());
}

TEST_F(Following, BadCoursesAreRefusedBySceneFiles) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "SplineCourse", "points": [[0, 0, 0]]})", "\"points\""},
        {R"({"type": "SplineCourse", "points": [[0, 0, 0], [0, 0, 1]], "events": [{"at": 1.5, "call": "X"}]})", "within 0..1"},
        {R"({"type": "SplineCourse", "points": [[0, 0, 0], [0, 0, 1]], "events": [{"at": 0.5, "call": []}]})", "at least one"},
        {R"({"type": "SplineCourse", "points": [[0, 0, 0], [0, 0, 1]], "events": [{"call": "X"}]})", "needs one of"},
        {R"({"type": "SplineFollower", "followSpeed": -1})", "\"followSpeed\""},
    };
    const auto folder = std::filesystem::temp_directory_path() / "race-spline-scenes";
    std::filesystem::create_directories(folder);
    for (const auto& [component, expected] : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before openSceneFile reads it. Each case overwrites the same file.
        std::ofstream(folder / "bad.json")
            << R"({"objects": [{"name": "c", "components": [)" << component << "]}]}";
        const auto error = world.openSceneFile((folder / "bad.json").string());
        ASSERT_TRUE(error) << component;
        EXPECT_NE(error->find(expected), std::string::npos) << *error;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(CourseEvents, NearAPointSitsAtTheClosestCoursePosition) {
    TypeRegistry registry;
    World world(registry);
    auto& course = world.createObject("course").addComponent<SplineCourse>();
    course.points = {{0, 0, 0}, {0, 0, 100}};
    // The point lies beside z = 75 on a course of 100, so rebuild() must replace the given 0.0 by
    // 0.75. Had 0.0 been kept, "B" would still sort before "A".
    course.events = {{0.0, glm::vec3(3, 1, 75), {"B"}, {}, {}}, {0.5, {}, {"A"}, {}, {}}};
    course.rebuild();
    ASSERT_EQ(course.events.size(), 2u);
    EXPECT_EQ(course.events[0].operations.front(), "A");  // sorted by position
    EXPECT_NEAR(course.events[1].position, 0.75, 1e-4);
}

}  // namespace
}  // namespace engine
