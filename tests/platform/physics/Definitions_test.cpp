/*
 * Checks that malformed input is turned away before it reaches the simulation. Bad definitions go
 * first through the free validators and then through a PhysicsWorld, and both must give the same
 * reason, the world by way of lastError. Later tests turn to stale or null handles and to setters
 * given unusable numbers. In each case the refusal must also leave the world as it was, so the
 * tests end by reading counts or state back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

// NaN compares false with everything, so a check written as mass <= 0 would let it through; it
// needs cases of its own.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(PhysicsDefinitions, DefaultsAreAccepted) {
    // The validators return an optional reason, so an empty result means the definition is
    // accepted.
    EXPECT_FALSE(validateBodyDef(BodyDef{}));
    EXPECT_FALSE(validateShapeDef(ShapeDef{}));
    EXPECT_FALSE(validateShapeDef(ShapeDef::capsule(0.3f, 0.0f)))
        << "a capsule may shrink to a sphere";
}

TEST(PhysicsDefinitions, BadBodiesAreRefusedWithAReason) {
    // Each spoil function gets a fresh default BodyDef, which is known to be valid, so the one
    // field it changes must be the cause of the refusal.
    struct Case {
        std::string name;
        std::function<void(BodyDef&)> spoil;
    };
    const Case cases[] = {
        {"zero mass", [](BodyDef& d) { d.mass = 0.0f; }},
        {"negative mass", [](BodyDef& d) { d.mass = -1.0f; }},
        {"NaN mass", [](BodyDef& d) { d.mass = kNan; }},
        {"infinite mass", [](BodyDef& d) { d.mass = kInf; }},
        {"negative drag", [](BodyDef& d) { d.linearDrag = -0.1f; }},
        {"NaN angular drag", [](BodyDef& d) { d.angularDrag = kNan; }},
        {"NaN position", [](BodyDef& d) { d.position.y = kNan; }},
        {"infinite velocity", [](BodyDef& d) { d.velocity.x = kInf; }},
        {"zero rotation", [](BodyDef& d) { d.rotation = glm::quat(0, 0, 0, 0); }},
        {"unknown type", [](BodyDef& d) { d.type = static_cast<BodyType>(7); }},
    };
    PhysicsWorld world;
    for (const Case& c : cases) {
        BodyDef def;
        c.spoil(def);
        const auto reason = validateBodyDef(def);
        // Asserted rather than expected, because *reason is read below and an empty optional must
        // not be dereferenced.
        ASSERT_TRUE(reason.has_value()) << c.name;
        EXPECT_TRUE(world.createBody(def).isNull()) << c.name;
        EXPECT_EQ(world.lastError(), *reason) << c.name;
    }
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST(PhysicsDefinitions, BadShapesAreRefusedWithAReason) {
    struct Case {
        std::string name;
        ShapeDef def;
    };
    // The box, sphere and capsule factories take only sizes, so faults in the other fields are set
    // by hand on a default shape.
    ShapeDef nanFriction;
    nanFriction.friction = kNan;
    ShapeDef bouncy;
    bouncy.restitution = 2.0f;
    ShapeDef nanPose;
    nanPose.position.z = kNan;
    ShapeDef unknown;
    unknown.type = static_cast<ShapeType>(9);
    const Case cases[] = {
        {"zero box", ShapeDef::box({1, 0, 1})},
        {"negative box", ShapeDef::box({1, 1, -1})},
        {"NaN box", ShapeDef::box({kNan, 1, 1})},
        {"zero sphere", ShapeDef::sphere(0.0f)},
        {"negative sphere", ShapeDef::sphere(-0.5f)},
        {"NaN sphere", ShapeDef::sphere(kNan)},
        {"zero capsule radius", ShapeDef::capsule(0.0f, 1.0f)},
        {"negative capsule height", ShapeDef::capsule(0.3f, -0.1f)},
        {"infinite capsule", ShapeDef::capsule(0.3f, kInf)},
        {"NaN friction", nanFriction},
        {"restitution above one", bouncy},
        {"NaN position", nanPose},
        {"unknown type", unknown},
    };
    PhysicsWorld world;
    // A live body is needed here: with a dead one, createShape would refuse the handle and prove
    // nothing about the definition.
    const BodyId body = world.createBody({});
    for (const Case& c : cases) {
        const auto reason = validateShapeDef(c.def);
        ASSERT_TRUE(reason.has_value()) << c.name;
        EXPECT_TRUE(world.createStaticShape(c.def).isNull()) << c.name;
        EXPECT_TRUE(world.createShape(body, c.def).isNull()) << c.name;
        EXPECT_EQ(world.lastError(), *reason) << c.name;
    }
    EXPECT_EQ(world.shapeCount(), 0u);
}

TEST(PhysicsDefinitions, DeadOrNullHandlesAreRefusedEverywhere) {
    PhysicsWorld world;
    const BodyId body = world.createBody({});
    const ShapeId shape = world.createShape(body, ShapeDef::sphere(0.5f));
    // Destroying the body and making another puts the new one in the same slot. The old handle
    // then has a matching index but must still count as dead, so the index alone cannot decide
    // validity.
    world.destroyBody(body);
    const BodyId reused = world.createBody({});
    ASSERT_EQ(reused.index, body.index);
    for (const BodyId dead : {body, BodyId{}}) {
        EXPECT_FALSE(world.isValid(dead));
        EXPECT_TRUE(world.createShape(dead, ShapeDef::sphere(0.5f)).isNull());
        EXPECT_FALSE(world.setPosition(dead, {1, 2, 3}));
        EXPECT_FALSE(world.applyImpulse(dead, {1, 0, 0}));
        EXPECT_EQ(world.mass(dead), 0.0f);
        // If this went by index alone it would destroy the reused body, which the check after the
        // loop would catch.
        world.destroyBody(dead);  // ignored
    }
    EXPECT_TRUE(world.isValid(reused));
    // The shape was destroyed along with its body.
    EXPECT_FALSE(world.isValid(shape));
    EXPECT_FALSE(world.setTrigger(shape, true));
    EXPECT_FALSE(world.shapeBounds(shape));
    world.destroyShape(shape);  // ignored
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.shapeCount(), 0u);
}

TEST(PhysicsDefinitions, SettersRefuseNonFiniteOrOutOfRangeValues) {
    PhysicsWorld world;
    const BodyId body = test::addBody(world, {1, 2, 3});
    EXPECT_FALSE(world.setPosition(body, {kNan, 0, 0}));
    EXPECT_FALSE(world.setVelocity(body, {0, kInf, 0}));
    EXPECT_FALSE(world.setRotation(body, glm::quat(0, 0, 0, 0)));
    EXPECT_FALSE(world.setMass(body, 0.0f));
    EXPECT_FALSE(world.setLinearDrag(body, -1.0f));
    EXPECT_FALSE(world.applyImpulse(body, {kNan, 0, 0}));
    EXPECT_FALSE(world.setGravity({0, kNan, 0}));
    EXPECT_EQ(world.position(body), glm::vec3(1, 2, 3));
    EXPECT_EQ(world.mass(body), 1.0f);
    // The body falls under gravity, so a single accepted step of 0.02 s would already give it
    // about -0.196 m/s and fail the checks below.
    for (const float dt : {0.0f, -0.02f, kNan, kInf}) world.step(dt);
    EXPECT_EQ(world.position(body), glm::vec3(1, 2, 3)) << "a bad step does nothing";
    EXPECT_EQ(world.velocity(body), glm::vec3(0.0f));
}

}  // namespace
}  // namespace engine::physics
