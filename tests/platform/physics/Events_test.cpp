/*
 * Checks which begin events a PhysicsWorld hands out when shapes start to touch or overlap, and
 * how often. EventLog steps the world and gathers the events of each step, so a test can run a
 * scene for a while and then count them. A lasting contact must be reported once, and again only
 * after it has ended or its shape has been replaced. The tests also cover pairs that must stay
 * silent, shapes destroyed in mid contact and the trigger flag being switched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

using test::addBody;
using test::kDt;
using test::run;

/// Steps the world and keeps every event it hands out.
struct EventLog {
    // Both lists keep growing over repeated calls of run, so the counts in the tests are totals
    // since the log was made.
    std::vector<TriggerBeginEvent> triggers;
    std::vector<CollisionBeginEvent> collisions;

    void run(PhysicsWorld& world, int steps) {
        for (int i = 0; i < steps; ++i) {
            world.step(kDt);
            // Events are read after every single step, because a world's lists tell what began in
            // its latest step. Both handles must still be valid at that moment, so that a receiver
            // can look the shapes up.
            for (const auto& e : world.triggerBeginEvents()) {
                EXPECT_TRUE(world.isValid(e.shapeA) && world.isValid(e.shapeB));
                triggers.push_back(e);
            }
            for (const auto& e : world.collisionBeginEvents()) {
                EXPECT_TRUE(world.isValid(e.shapeA) && world.isValid(e.shapeB));
                collisions.push_back(e);
            }
        }
    }
};

// gateFirst decides whether the gate or the mover's shape is created first, so that the outcome
// can be shown not to depend on creation order.
struct TriggerCase {
    std::string name;
    BodyType moverType;
    bool moverIsTrigger;
    bool gateIsTrigger;
    bool gateFirst;
};

TEST(PhysicsEvents, TriggerBeginsOncePerOverlapInEveryArrangement) {
    const TriggerCase cases[] = {
        {"static trigger, kinematic mover", BodyType::Kinematic, false, true, true},
        {"static trigger made after mover", BodyType::Kinematic, false, true, false},
        {"dynamic mover", BodyType::Dynamic, false, true, true},
        {"moving trigger through solid box", BodyType::Dynamic, true, false, false},
        {"both triggers", BodyType::Kinematic, true, true, true},
    };
    for (const TriggerCase& c : cases) {
        PhysicsWorld world;
        ShapeDef gateDef = ShapeDef::box({1, 1, 1});
        gateDef.isTrigger = c.gateIsTrigger;
        ShapeId gate;
        if (c.gateFirst) gate = world.createStaticShape(gateDef);
        // The ball starts at z = -3 and meets the gate, which ends at z = -1, when its centre
        // reaches -1.3. At 5 m/s for 2 s it travels 10 m, enough to enter, leave and end near z =
        // 7.
        const BodyId mover = addBody(world, {0, 0, -3}, c.moverType, false);
        ShapeDef ball = ShapeDef::sphere(0.3f);
        ball.isTrigger = c.moverIsTrigger;
        const ShapeId moverShape = world.createShape(mover, ball);
        if (!c.gateFirst) gate = world.createStaticShape(gateDef);
        ASSERT_TRUE(world.setVelocity(mover, {0, 0, 5}));

        EventLog log;
        log.run(world, 100);  // passes through and out
        ASSERT_EQ(log.triggers.size(), 1u) << c.name;
        // The event names the trigger as shapeA. If both shapes are triggers, the one with the
        // lower index comes first; if the gate is solid, the mover's shape is the trigger and
        // takes that place.
        const ShapeId expectedTrigger =
            c.gateIsTrigger && !(c.moverIsTrigger && moverShape.index < gate.index) ? gate
                                                                                    : moverShape;
        EXPECT_EQ(log.triggers[0].shapeA, expectedTrigger) << c.name;
        EXPECT_EQ(log.triggers[0].shapeB, expectedTrigger == gate ? moverShape : gate) << c.name;
        EXPECT_TRUE(log.collisions.empty()) << c.name;
        // Past 1.3, the gate's half extent of 1 plus the radius of 0.3, the ball is fully out on
        // the far side.
        EXPECT_GT(world.position(mover).z, 1.3f) << c.name << ": the trigger must not block";

        // The velocity of 5 m/s is still set, so after being put back the ball passes through the
        // gate once more, and the total rises to two.
        ASSERT_TRUE(world.setPosition(mover, {0, 0, -3}));
        log.run(world, 100);
        EXPECT_EQ(log.triggers.size(), 2u) << c.name << ": a new overlap begins again";
    }
}

// The sphere lies wholly inside the trigger box, so the silence is due to both being static and
// not to a lack of overlap.
TEST(PhysicsEvents, StaticShapesNeverReportToEachOther) {
    PhysicsWorld world;
    ShapeDef zone = ShapeDef::box({1, 1, 1});
    zone.isTrigger = true;
    (void)world.createStaticShape(zone);
    (void)world.createStaticShape(ShapeDef::sphere(0.5f));
    EventLog log;
    log.run(world, 5);
    EXPECT_TRUE(log.triggers.empty());
    EXPECT_TRUE(log.collisions.empty());
}

// The ball drops 1 m, lands after about 0.45 s and then rests for the remainder of 3 s. Resting
// contact must not be reported anew on each step.
TEST(PhysicsEvents, CollisionBeginsOncePerContact) {
    PhysicsWorld world;
    const ShapeId floor = test::addFloor(world);
    const BodyId ball = addBody(world, {0, 1.5f, 0});
    const ShapeId ballShape = world.createShape(ball, ShapeDef::sphere(0.5f));
    EventLog log;
    log.run(world, 150);  // falls, lands, rests
    ASSERT_EQ(log.collisions.size(), 1u);
    const CollisionBeginEvent& hit = log.collisions[0];
    // For two solid shapes either one may come first in the event, so the checks below depend on
    // which one did.
    ASSERT_TRUE((hit.shapeA == ballShape && hit.shapeB == floor) ||
                (hit.shapeA == floor && hit.shapeB == ballShape));
    // The normal points from shapeA towards shapeB, so it points up when the floor is shapeA and
    // down when the ball is.
    EXPECT_NEAR(hit.normal.y, hit.shapeA == floor ? 1.0f : -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);

    ASSERT_TRUE(world.setPosition(ball, {0, 1.5f, 0}));
    log.run(world, 150);
    EXPECT_EQ(log.collisions.size(), 2u);
}

TEST(PhysicsEvents, KinematicAgainstStaticNeitherCollidesNorReports) {
    PhysicsWorld world;
    (void)world.createStaticShape(ShapeDef::box({1, 1, 1}));
    const BodyId mover = addBody(world, {0, 0, -3}, BodyType::Kinematic);
    (void)world.createShape(mover, ShapeDef::sphere(0.3f));
    ASSERT_TRUE(world.setVelocity(mover, {0, 0, 5}));
    EventLog log;
    log.run(world, 100);
    EXPECT_TRUE(log.collisions.empty());
    // From -3, at 5 m/s for 2 s, the mover ends at 7, straight through the solid box without being
    // slowed.
    EXPECT_NEAR(world.position(mover).z, 7.0f, 1e-3f);
}

TEST(PhysicsEvents, ShapesOfOneBodyNeverPair) {
    PhysicsWorld world;
    const BodyId body = addBody(world, {0, 0, 0}, BodyType::Dynamic, false);
    (void)world.createShape(body, ShapeDef::box({1, 1, 1}));
    ShapeDef sensor = ShapeDef::sphere(0.5f);
    sensor.isTrigger = true;
    (void)world.createShape(body, sensor);
    (void)world.createShape(body, ShapeDef::capsule(0.3f, 0.5f));
    EventLog log;
    log.run(world, 10);
    EXPECT_TRUE(log.triggers.empty());
    EXPECT_TRUE(log.collisions.empty());
    // The shapes overlap deeply and gravity is off, so the smallest push between them would move
    // the body off the origin.
    EXPECT_EQ(world.position(body), glm::vec3(0.0f));
}

TEST(PhysicsEvents, DestroyingMidContactEndsItWithoutStaleEvents) {
    PhysicsWorld world;
    const ShapeId floor = test::addFloor(world);
    const BodyId ball = addBody(world, {0, 0.5f, 0});
    const ShapeId first = world.createShape(ball, ShapeDef::sphere(0.5f));
    ShapeDef zone = ShapeDef::box({2, 2, 2});
    zone.isTrigger = true;
    (void)world.createStaticShape(zone);
    EventLog log;
    // The trigger zone also overlaps the floor, but both are static, so the one trigger event
    // comes from the ball.
    log.run(world, 5);
    ASSERT_EQ(log.collisions.size(), 1u);
    ASSERT_EQ(log.triggers.size(), 1u);

    // A replacement in the same slot is a new contact, reported with its own handle.
    world.destroyShape(first);
    EXPECT_FALSE(world.isValid(first));
    const ShapeId second = world.createShape(ball, ShapeDef::sphere(0.5f));
    // The new shape has the old one's index, so the world must not take the pair for the contact
    // it already knew and stay silent.
    EXPECT_EQ(second.index, first.index);
    log.run(world, 5);
    ASSERT_EQ(log.collisions.size(), 2u);
    EXPECT_TRUE(log.collisions[1].shapeA == second || log.collisions[1].shapeB == second);
    EXPECT_EQ(log.triggers.size(), 2u);

    world.destroyShape(floor);
    log.run(world, 20);
    // In 0.4 s of free fall the ball drops nearly 0.8 m, to about y = -0.3. That is still inside
    // the zone, so no further trigger event is due.
    EXPECT_LT(world.position(ball).y, 0.4f) << "the floor is gone";
    world.destroyBody(ball);
    EXPECT_FALSE(world.isValid(second));
    log.run(world, 5);
    EXPECT_EQ(log.collisions.size(), 2u);
    EXPECT_EQ(log.triggers.size(), 2u);
    // The ball's shape went with its body and the floor was destroyed, which leaves the trigger
    // zone.
    EXPECT_EQ(world.shapeCount(), 1u);
}

TEST(PhysicsEvents, TriggerFlagCanBeSwitchedWhileOverlapping) {
    PhysicsWorld world;
    (void)world.createStaticShape(ShapeDef::box({0.5f, 2, 2}));
    const test::Runner runner = test::addRunner(world, {0.8f, 0, 0});  // 5 cm into the wall
    // There is no floor in this scene, so gravity would pull the runner down along the wall.
    ASSERT_TRUE(world.setUseGravity(runner.body, false));
    // Set before the first step, so the overlap is never seen as a solid contact.
    ASSERT_TRUE(world.setTrigger(runner.shape, true));
    EventLog log;
    log.run(world, 5);
    EXPECT_EQ(log.triggers.size(), 1u);
    EXPECT_TRUE(log.collisions.empty());
    EXPECT_FLOAT_EQ(world.position(runner.body).x, 0.8f) << "a trigger is not pushed";

    // The overlap has lasted since the start, yet as a solid contact it is new and must be
    // reported as a collision.
    ASSERT_TRUE(world.setTrigger(runner.shape, false));
    log.run(world, 10);
    EXPECT_EQ(log.collisions.size(), 1u);
    // 0.85 is the wall's half extent of 0.5 plus the runner's radius of 0.35. Up to 6 mm of
    // overlap may remain.
    EXPECT_GE(world.position(runner.body).x, 0.85f - 0.006f) << "a solid is pushed out";
}

}  // namespace
}  // namespace engine::physics
