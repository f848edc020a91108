#include "platform/physics/Raycast.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <random>
#include <string>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// A shape whose near surface faces the origin along +Z at the given distance.
ShapeId placeAhead(PhysicsWorld& world, ShapeType type, float surfaceDistance) {
    switch (type) {
        case ShapeType::Sphere: {
            ShapeDef def = ShapeDef::sphere(0.5f);
            def.position = {0, 0, surfaceDistance + 0.5f};
            return world.createStaticShape(def);
        }
        case ShapeType::Capsule: {  // lying across the ray
            ShapeDef def = ShapeDef::capsule(0.4f, 1.0f);
            def.position = {0, 0, surfaceDistance + 0.4f};
            def.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
            return world.createStaticShape(def);
        }
        case ShapeType::Box: {
            ShapeDef def = ShapeDef::box({1, 1, 0.25f});
            def.position = {0, 0, surfaceDistance + 0.25f};
            return world.createStaticShape(def);
        }
    }
    return {};
}

TEST(PhysicsRaycast, LengthDecidesHitOrMissForEveryShape) {
    struct Case {
        float surfaceDistance;
        float maxDistance;
        bool hits;
    };
    for (const ShapeType type : {ShapeType::Sphere, ShapeType::Capsule, ShapeType::Box}) {
        for (const Case& c : {Case{2.9f, 3.0f, true}, Case{3.1f, 3.0f, false},
                              Case{3.1f, kInfinity, true}, Case{1000.0f, kInfinity, true}}) {
            PhysicsWorld world;
            const ShapeId target = placeAhead(world, type, c.surfaceDistance);
            const auto hit = world.raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance);
            const std::string label = "type " + std::to_string(static_cast<int>(type)) + " at " +
                                      std::to_string(c.surfaceDistance);
            ASSERT_EQ(hit.has_value(), c.hits) << label;
            if (!hit) continue;
            EXPECT_EQ(hit->shape, target) << label;
            EXPECT_NEAR(hit->distance, c.surfaceDistance, 1e-3f * c.surfaceDistance) << label;
            EXPECT_NEAR(hit->point.z, c.surfaceDistance, 1e-3f * c.surfaceDistance) << label;
            EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f) << label;
        }
    }
}

TEST(PhysicsRaycast, NearestOfSeveralAndTurnedBoxNormal) {
    PhysicsWorld world;
    (void)placeAhead(world, ShapeType::Sphere, 8.0f);
    ShapeDef turned = ShapeDef::box({0.5f, 0.5f, 0.5f});
    turned.position = {0, 0, 5};
    turned.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));
    const ShapeId diamond = world.createStaticShape(turned);
    (void)placeAhead(world, ShapeType::Box, 6.0f);
    const auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, kInfinity);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->shape, diamond);
    EXPECT_NEAR(hit->distance, 5.0f - std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::abs(hit->normal.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(hit->normal.z, -std::sqrt(0.5f), 1e-4f);
}

TEST(PhysicsRaycast, RayFromInsideItsOwnShapeSeesWhatIsAhead) {
    PhysicsWorld world;
    const test::Runner runner = test::addRunner(world, {0, 1, 0});
    const ShapeId wall = placeAhead(world, ShapeType::Box, 4.0f);
    for (const RayFilter filter : {RayFilter{}, RayFilter{runner.body, true}}) {
        const auto hit = world.raycast({0, 1, 0}, {0, 0, 1}, 10.0f, filter);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->shape, wall);
        EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
    }
    EXPECT_FALSE(world.raycast({0, 0, 4.1f}, {0, 0, 1}, kInfinity))
        << "inside the wall, nothing beyond";
}

TEST(PhysicsRaycast, FilterSkipsOneBodyAndOptionallyTriggers) {
    PhysicsWorld world;
    const test::Runner blocker = test::addRunner(world, {0, 0, 2});
    ShapeDef zone = ShapeDef::box({1, 1, 0.5f});
    zone.position = {0, 0, 5};
    zone.isTrigger = true;
    const ShapeId trigger = world.createStaticShape(zone);
    const ShapeId wall = placeAhead(world, ShapeType::Box, 8.0f);

    EXPECT_EQ(world.raycast({0, 0, 0}, {0, 0, 1}, kInfinity)->shape, blocker.shape);
    RayFilter filter{blocker.body, true};
    EXPECT_EQ(world.raycast({0, 0, 0}, {0, 0, 1}, kInfinity, filter)->shape, trigger);
    filter.includeTriggers = false;
    EXPECT_EQ(world.raycast({0, 0, 0}, {0, 0, 1}, kInfinity, filter)->shape, wall);
}

TEST(PhysicsRaycast, SeesShapesWhereTheCallerJustMovedThem) {
    PhysicsWorld world;
    const test::Runner runner = test::addRunner(world, {0, 0, 20});
    ASSERT_TRUE(world.setPosition(runner.body, {0, 0, 3}));
    const auto hitBody = world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f);
    ASSERT_TRUE(hitBody.has_value());
    EXPECT_NEAR(hitBody->distance, 3.0f - test::kRunnerRadius, 1e-4f);

    world.destroyBody(runner.body);
    const ShapeId post = world.createStaticShape(ShapeDef::sphere(0.5f));
    ASSERT_TRUE(world.setShapeTransform(post, {0, 0, 6}, glm::identity<glm::quat>()));
    EXPECT_NEAR(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 5.5f, 1e-4f);
}

TEST(PhysicsRaycast, AgreesWithTestingEveryShapeOnACrowdedScene) {
    PhysicsWorld world;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 1.5f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    struct Placed {
        ShapeId id;
        ShapeGeometry geometry;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 300; ++i) {
        ShapeDef def = i % 3 == 0 ? ShapeDef::box({size(rng), size(rng), size(rng)})
                                  : (i % 3 == 1 ? ShapeDef::sphere(size(rng))
                                                : ShapeDef::capsule(size(rng), size(rng)));
        def.position = {place(rng), place(rng), place(rng)};
        def.rotation = glm::quat(unit(rng) + 1.5f, unit(rng), unit(rng), unit(rng));
        if (i % 2 == 0) {
            placed.push_back({world.createStaticShape(def), def.geometry()});
        } else {  // half of them on bodies, moved once so the moving tree is rebuilt
            const BodyId body = test::addBody(world, glm::vec3(0.0f));
            placed.push_back({world.createShape(body, def), def.geometry()});
            ASSERT_TRUE(world.setPosition(body, {0, 0, 1}));
        }
    }
    int hits = 0;
    // Random directions, then directions along one axis or within one axis plane: the box
    // tests take another form for each set of axes a ray runs parallel to.
    const glm::vec3 alongAxes[] = {{1, 0, 0},       {0, -1, 0},       {0, 0, 1}, {0.6f, -0.8f, 0},
                                   {0, 0.6f, 0.8f}, {-0.8f, 0, 0.6f}, {0, 0, -1}};
    for (int ray = 0; ray < 300 + 7 * 40; ++ray) {
        const glm::vec3 origin(place(rng), place(rng), place(rng));
        const glm::vec3 dir =
            ray < 300 ? glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng) + 0.01f))
                      : alongAxes[ray % 7];
        const float maxDistance = ray % 2 == 0 ? 15.0f : kInfinity;
        std::optional<RayShapeHit> nearest;
        ShapeId nearestShape;
        for (const Placed& p : placed) {
            const auto hit =
                raycastShape(p.geometry, world.shapeWorldPose(p.id), origin, dir, maxDistance);
            if (hit && (!nearest || hit->distance < nearest->distance)) {
                nearest = hit;
                nearestShape = p.id;
            }
        }
        const auto found = world.raycast(origin, dir, maxDistance);
        ASSERT_EQ(found.has_value(), nearest.has_value()) << "ray " << ray;
        if (!found) continue;
        ++hits;
        EXPECT_EQ(found->shape, nearestShape) << "ray " << ray;
        EXPECT_NEAR(found->distance, nearest->distance, 1e-4f * nearest->distance) << "ray " << ray;
    }
    EXPECT_GT(hits, 30) << "the scene should be crowded enough to test anything";
}

TEST(PhysicsRaycast, BadQueriesHitNothing) {
    PhysicsWorld world;
    (void)placeAhead(world, ShapeType::Box, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}, 10.0f));
    EXPECT_FALSE(world.raycast({nan, 0, 0}, {0, 0, 1}, 10.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, nan, 1}, 10.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, nan));
    EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
}

}  // namespace
}  // namespace engine::physics
