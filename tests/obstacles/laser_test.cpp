#include <gtest/gtest.h>

#include "obstacles/laser.h"
#include "platform/core/Object.h"
#include "platform/render/LineRenderer.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

using Directions = laser::Directions;

class LaserTest : public ObstacleWorld {
protected:
    /// A laser at the origin sweeping along +X towards a marker `leg` away.
    laser& sweeper(float leg) {
        engine::Object& start = object("Start");
        engine::Object& last = object("Last", {leg, 0, 0});
        engine::Object& head = object("Laser");
        engine::Object& ray = object("RayPos", {0, 0, 0}, &head);
        head.addComponent<engine::LineRenderer>().points = {{0, 0, 0}, {0, 0, 0}};
        laser& l = head.addComponent<laser>();
        l.rayPos = &ray;
        l.startPos = &start;
        l.LastPos = &last;
        return l;
    }
};

TEST_F(LaserTest, LegAtFiveUnitsPerSecondEndsOnTheMarkerOrWithinATenth) {
    struct Case {
        float leg;
        float endX;  // where the eighth quarter-second frame leaves the laser
    };
    // 8 frames of 0.25 s at speed 5 cover 10 units: a leg of 10 lands exactly,
    // a shorter one lands in its last frame, a longer one flips 0.05 short.
    for (const Case c : {Case{10.0f, 10.0f}, Case{9.0f, 9.0f}, Case{10.05f, 10.0f}}) {
        SCOPED_TRACE(c.leg);
        laser& l = sweeper(c.leg);
        frames(7, 0.25f);
        EXPECT_FALSE(l.change);
        frames(1, 0.25f);
        EXPECT_TRUE(l.change);
        EXPECT_EQ(l.object().position(), glm::vec3(c.endX, 0, 0));
        frames(8, 0.25f);  // and back: the heading flips again on the start marker
        EXPECT_FALSE(l.change);
        EXPECT_NEAR(l.object().position().x, 0.0f, 1e-5f);
        for (const char* name : {"Start", "Last", "Laser"}) world.destroyImmediate(*world.find(name));
    }
}

TEST_F(LaserTest, AxesFollowTheObjectAndAnUnknownDirectionIsZero) {
    engine::Object& o = object("o");
    o.setEulerAngles({0, 90, 0});  // forward +X, right -Z
    const struct {
        Directions direction;
        glm::vec3 axis;
    } cases[] = {
        {Directions::Up, {0, 1, 0}},     {Directions::Forward, {1, 0, 0}}, {Directions::Down, {0, -1, 0}},
        {Directions::Right, {0, 0, -1}}, {Directions::Left, {0, 0, 1}},
        {static_cast<Directions>(7), {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const glm::vec3 axis = laser::axisOf(o, c.direction);
        EXPECT_NEAR(glm::distance(axis, c.axis), 0.0f, 1e-5f) << static_cast<int>(c.direction);
    }
}

TEST_F(LaserTest, DownBeamIsFixedAtStartAndKeepsItsLastHit) {
    laser& l = sweeper(0.0f);  // both markers at the origin: the laser stays put
    l.directions = Directions::Down;
    l.object().setEulerAngles({0, 0, 90});  // up is now -X, so "Down" is +X
    engine::Object& wall = box("Wall", {5, 0, 0});
    box("Floor", {0, -5, 0});
    frames(1);
    const auto& points = l.object().getComponent<engine::LineRenderer>()->points;
    EXPECT_NEAR(glm::distance(l.dir, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(points[1], glm::vec3(4.5f, 0, 0)), 0.0f, 1e-4f);

    // Turned later (its "Down" now points at the floor), the beam still follows the first axis.
    l.object().setEulerAngles({0, 0, 0});
    frames(1);
    EXPECT_NEAR(points[1].x, 4.5f, 1e-4f);

    wall.setActive(false);  // nothing along the beam any more
    frames(1);
    EXPECT_EQ(points[0], glm::vec3(0, 0, 0));
    EXPECT_NEAR(points[1].x, 4.5f, 1e-4f);
}

TEST_F(LaserTest, BeamOfALineInItsOwnSpaceIsWrittenInThatSpace) {
    laser& l = sweeper(0.0f);
    for (const char* marker : {"Start", "Last"}) world.find(marker)->setPosition({0, 2, 0});
    l.object().setPosition({0, 2, 0});
    auto* line = l.object().getComponent<engine::LineRenderer>();
    line->useWorldSpace = false;
    l.directions = Directions::Down;
    box("Floor", {0, -5, 0});
    frames(1);
    EXPECT_NEAR(glm::distance(line->points[1], glm::vec3(0, -6.5f, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(line->worldPoints()[1], glm::vec3(0, -4.5f, 0)), 0.0f, 1e-4f);
}

TEST_F(LaserTest, MissingMarkersAreRefused) {
    laser& l = sweeper(1.0f);
    EXPECT_FALSE(l.validate().has_value());
    l.LastPos.reset();
    ASSERT_TRUE(l.validate().has_value());
    EXPECT_EQ(l.validate()->field, "LastPos");
    frames(3);  // a marker lost at run time leaves the laser standing
    EXPECT_EQ(l.object().position(), glm::vec3(0));
}

}  // namespace
}  // namespace obstacles::test
