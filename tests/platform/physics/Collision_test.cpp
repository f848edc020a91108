/*
 * Checks the narrow phase on poses whose answers can be worked out by hand. Small helpers build
 * spheres, capsules, boxes and poses, and a table feeds pairs of them to collide(), comparing
 * normal and separation. Further tests cover the contact point, the cut-off distance and the
 * bounds of turned shapes.
 */
#include "platform/physics/Collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace engine::physics {
namespace {

ShapeGeometry sphere(float r) {
    return {ShapeType::Sphere, glm::vec3(0.0f), r, 0.0f};
}
ShapeGeometry capsule(float r, float hh) {
    return {ShapeType::Capsule, glm::vec3(0.0f), r, hh};
}
ShapeGeometry box(const glm::vec3& h) {
    return {ShapeType::Box, h, 0.0f, 0.0f};
}

Pose at(const glm::vec3& p, const glm::quat& q = glm::identity<glm::quat>()) {
    return {p, q};
}
// The axis is normalised here, so callers may pass one of any length but zero.
glm::quat turn(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

struct PairCase {
    std::string name;
    ShapeGeometry a;
    Pose poseA;
    ShapeGeometry b;
    Pose poseB;
    // Points from a towards b, so swapping the shapes flips it. It need not have unit length, as
    // the test normalises it.
    glm::vec3 normal;
    // The gap between the surfaces, negative by the depth when they overlap.
    float separation;
};

TEST(PhysicsCollision, EveryShapePairGivesNormalAndSeparation) {
    const ShapeGeometry floor = box({5, 0.5f, 5});
    // Puts the top of the floor at y = 0, so a sphere of radius 0.5 at height 0.48 sinks in by
    // 0.02.
    const Pose floorPose = at({0, -0.5f, 0});
    // When a centre or core lies inside the box, the way out through the nearest face counts too:
    // at x = 0.9 the face is 0.1 away, and with the radius of 0.2 the separation is -0.3. The
    // sphere at (1.3, 1.4) is past the box by (0.3, 0.4), a distance of 0.5 along (0.6, 0.8),
    // which its radius just uses up. A capsule tilted by 45 degrees reaches sqrt(0.5) sideways
    // with its core of half height 1.
    const PairCase cases[] = {
        {"sphere-sphere apart",
         sphere(0.5f),
         at({0, 0, 0}),
         sphere(0.25f),
         at({1, 0, 0}),
         {1, 0, 0},
         0.25f},
        {"sphere-sphere overlap",
         sphere(0.5f),
         at({0, 0, 0}),
         sphere(0.5f),
         at({0, 0, -0.9f}),
         {0, 0, -1},
         -0.1f},
        {"box-sphere resting",
         floor,
         floorPose,
         sphere(0.5f),
         at({1, 0.48f, 2}),
         {0, 1, 0},
         -0.02f},
        {"sphere-box reversed",
         sphere(0.5f),
         at({1, 0.48f, 2}),
         floor,
         floorPose,
         {0, -1, 0},
         -0.02f},
        {"sphere centre inside box",
         box({1, 1, 1}),
         at({0, 0, 0}),
         sphere(0.2f),
         at({0.9f, 0, 0}),
         {1, 0, 0},
         -0.3f},
        {"sphere at box corner",
         box({1, 1, 1}),
         at({0, 0, 0}),
         sphere(0.5f),
         at({1.3f, 1.4f, 0}),
         {0.6f, 0.8f, 0},
         0.0f},
        {"capsule standing",
         floor,
         floorPose,
         capsule(0.35f, 0.55f),
         at({0, 0.89f, 0}),
         {0, 1, 0},
         -0.01f},
        {"capsule lying",
         floor,
         floorPose,
         capsule(0.3f, 1.0f),
         at({0, 0.31f, 0}, turn(90, {1, 0, 0})),
         {0, 1, 0},
         0.01f},
        {"capsule tilted into wall",
         box({0.25f, 2, 2}),
         at({0, 0, 0}),
         capsule(0.3f, 1.0f),
         at({0.6f, 0, 0}, turn(45, {0, 0, 1})),
         {1, 0, 0},
         0.6f - 0.25f - 0.3f - std::sqrt(0.5f)},
        {"capsule core inside box",
         box({1, 1, 1}),
         at({0, 0, 0}),
         capsule(0.2f, 0.5f),
         at({0.8f, 0, 0}),
         {1, 0, 0},
         -0.4f},
        {"capsule-capsule side by side",
         capsule(0.35f, 0.55f),
         at({0, 1, 0}),
         capsule(0.35f, 0.55f),
         at({0.6f, 1, 0}),
         {1, 0, 0},
         -0.1f},
        {"capsule-capsule crossed",
         capsule(0.3f, 1.0f),
         at({0, 0, 0}),
         capsule(0.3f, 1.0f),
         at({0, 0, 0.5f}, turn(90, {0, 0, 1})),
         {0, 0, 1},
         -0.1f},
        {"capsule over sphere",
         sphere(0.5f),
         at({0, 0, 0}),
         capsule(0.25f, 0.5f),
         at({0, 1.2f, 0}),
         {0, 1, 0},
         -0.05f},
        {"box on box",
         floor,
         floorPose,
         box({0.5f, 0.5f, 0.5f}),
         at({2, 0.49f, 0}),
         {0, 1, 0},
         -0.01f},
        {"turned box on box",
         floor,
         floorPose,
         box({0.5f, 0.5f, 0.5f}),
         at({0, 0.7f, 0}, turn(45, {0, 1, 0})),
         {0, 1, 0},
         0.2f},
        {"box on its edge",
         floor,
         floorPose,
         box({0.5f, 0.5f, 0.5f}),
         at({0, 0.7f, 0}, turn(45, {0, 0, 1})),
         {0, 1, 0},
         0.7f - std::sqrt(0.5f)},
        {"box beside box",
         box({0.5f, 0.5f, 0.5f}),
         at({0, 0, 0}),
         box({0.5f, 0.5f, 0.5f}),
         at({-0.95f, 0.3f, 0}),
         {-1, 0, 0},
         -0.05f},
    };
    for (const PairCase& c : cases) {
        // The cut-off of 1 is above the largest gap in the table, 0.25, so the separated pairs
        // give a contact as well.
        const auto contact = collide(c.a, c.poseA, c.b, c.poseB, 1.0f);
        ASSERT_TRUE(contact.has_value()) << c.name;
        EXPECT_NEAR(contact->separation, c.separation, 1e-3f) << c.name;
        // A dot product near 1 checks direction and sign together; for a unit normal the tolerance
        // allows about 2.5 degrees.
        EXPECT_NEAR(glm::dot(contact->normal, glm::normalize(c.normal)), 1.0f, 1e-3f) << c.name;
    }
}

TEST(PhysicsCollision, ContactPointLiesBetweenTheSurfaces) {
    // The capsule's lower end is at 0.9 - 0.35 - 0.55 = 0, just touching the floor's top, so the
    // point is fixed in all three coordinates. Along the floor it must follow the capsule and not
    // the centre of the box.
    const auto contact = collide(box({5, 0.5f, 5}), at({0, -0.5f, 0}), capsule(0.35f, 0.55f),
                                 at({1, 0.9f, 2}), 1.0f);
    ASSERT_TRUE(contact.has_value());
    EXPECT_NEAR(contact->point.x, 1.0f, 1e-3f);
    EXPECT_NEAR(contact->point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(contact->point.z, 2.0f, 1e-3f);
}

TEST(PhysicsCollision, NothingBeyondMaxSeparation) {
    // The gap is 1.2 - 0.5 - 0.5 = 0.2, beyond the 0.1 allowed; the capsule below is also 0.2
    // away.
    EXPECT_FALSE(collide(sphere(0.5f), at({0, 0, 0}), sphere(0.5f), at({1.2f, 0, 0}), 0.1f));
    EXPECT_FALSE(collide(box({1, 1, 1}), at({0, 0, 0}), capsule(0.3f, 1), at({0, 0, 1.5f}), 0.1f));
    // Turned by 45 degrees the upper box reaches down sqrt(2), about 1.414, which leaves a gap of
    // about 0.086 and so no contact at a limit of 0.
    EXPECT_FALSE(collide(box({1, 1, 1}), at({0, 0, 0}), box({1, 1, 1}),
                         at({0, 2.5f, 0}, turn(45, {0, 0, 1})), 0.0f));
    // The counterpart: a gap of 0.05 is within the limit, so a contact is given although the boxes
    // do not touch.
    EXPECT_TRUE(collide(box({1, 1, 1}), at({0, 0, 0}), box({1, 1, 1}), at({0, 2.05f, 0}), 0.1f));
}

TEST(PhysicsCollision, BoundsCoverRotatedShapes) {
    // A quarter turn about Z swaps the extents on x and y, so the long half size of 1 ends up on
    // y.
    const Aabb turned = computeAabb(box({1, 0.5f, 0.5f}), at({0, 0, 0}, turn(90, {0, 0, 1})));
    EXPECT_NEAR(turned.max.x, 0.5f, 1e-5f);
    EXPECT_NEAR(turned.max.y, 1.0f, 1e-5f);
    // Turned about X, the capsule lies along Z and reaches 1.0 + 0.3 there. Upwards the radius
    // alone counts, from a centre at y = 1, which gives 1.3 again.
    const Aabb lying = computeAabb(capsule(0.3f, 1.0f), at({0, 1, 0}, turn(90, {1, 0, 0})));
    EXPECT_NEAR(lying.min.z, -1.3f, 1e-5f);
    EXPECT_NEAR(lying.max.y, 1.3f, 1e-5f);
}

}  // namespace
}  // namespace engine::physics
