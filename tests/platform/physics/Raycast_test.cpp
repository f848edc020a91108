/*
 * Tests ray casts against the physics world, from single shapes with known distances up to a
 * crowded random scene. The larger tests compare the world's answer with nearestByHand, which
 * tries each placed shape in turn and so needs no tree. They also cover scenery that moves, is
 * destroyed or shares a place, where ties must resolve the same way regardless of what moved last.
 * The last test goes below the world and compares the four-box slab test with the one-box test,
 * bit for bit.
 */
#include "platform/physics/Raycast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

// As a maximum distance this means an unlimited ray.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// A shape whose near surface faces the origin along +Z at the given distance.
ShapeId placeAhead(PhysicsWorld& world, ShapeType type, float surfaceDistance) {
    // Each centre is pushed back by the shape's extent along Z, so the requested distance is to
    // the surface: a sphere asked for at 2.9 has its centre at 3.4.
    switch (type) {
        case ShapeType::Sphere: {
            ShapeDef def = ShapeDef::sphere(0.5f);
            def.position = {0, 0, surfaceDistance + 0.5f};
            return world.createStaticShape(def);
        }
        case ShapeType::Capsule: {  // lying across the ray
            ShapeDef def = ShapeDef::capsule(0.4f, 1.0f);
            def.position = {0, 0, surfaceDistance + 0.4f};
            // A capsule's long axis is its local Y. This turn lays it along X, still square to the
            // ray, so the near surface is one radius from the centre.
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
            // The direction has length 2 on purpose: limit and result are still in world units, so
            // a surface at 2.9 must read 2.9 and not 1.45.
            const auto hit = world.raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance);
            const std::string label = "type " + std::to_string(static_cast<int>(type)) + " at " +
                                      std::to_string(c.surfaceDistance);
            ASSERT_EQ(hit.has_value(), c.hits) << label;
            if (!hit) continue;
            EXPECT_EQ(hit->shape, target) << label;
            // The tolerance grows with distance: about 0.003 at 2.9, and 1 at 1000.
            EXPECT_NEAR(hit->distance, c.surfaceDistance, 1e-3f * c.surfaceDistance) << label;
            EXPECT_NEAR(hit->point.z, c.surfaceDistance, 1e-3f * c.surfaceDistance) << label;
            EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f) << label;
        }
    }
}

// The nearest shape is created between two farther ones, so neither the first nor the last created
// can pass for the answer.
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
    // Turned by 45 degrees, the box points an edge at the ray; the edge is half a diagonal,
    // sqrt(0.5), in front of the centre, at about 4.293.
    EXPECT_NEAR(hit->distance, 5.0f - std::sqrt(0.5f), 1e-4f);
    // The ray meets the edge between two faces, and either face's normal is acceptable, so the
    // sign of x is left open.
    EXPECT_NEAR(std::abs(hit->normal.x), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(hit->normal.z, -std::sqrt(0.5f), 1e-4f);
}

TEST(PhysicsRaycast, RayFromInsideItsOwnShapeSeesWhatIsAhead) {
    PhysicsWorld world;
    const test::Runner runner = test::addRunner(world, {0, 1, 0});
    // The wall spans y from -1 to 1, so the rays below, at y = 1, run exactly along its top face;
    // touching must count as a hit.
    const ShapeId wall = placeAhead(world, ShapeType::Box, 4.0f);
    // The ray starts inside the runner's capsule. A shape that contains the origin is not
    // reported, whether or not its body is filtered out.
    for (const RayFilter filter : {RayFilter{}, RayFilter{runner.body, true}}) {
        const auto hit = world.raycast({0, 1, 0}, {0, 0, 1}, 10.0f, filter);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->shape, wall);
        EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
    }
    // The wall fills z from 4 to 4.5, so this ray starts within it and has to leave without a hit.
    EXPECT_FALSE(world.raycast({0, 0, 4.1f}, {0, 0, 1}, kInfinity))
        << "inside the wall, nothing beyond";
}

// Three targets stand in line, at about 1.65, 4.5 and 8. Each tightening of the filter has to
// reveal the next one.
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
    // No step runs between the move and the ray, so the query itself must see the new position.
    ASSERT_TRUE(world.setPosition(runner.body, {0, 0, 3}));
    const auto hitBody = world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f);
    ASSERT_TRUE(hitBody.has_value());
    EXPECT_NEAR(hitBody->distance, 3.0f - test::kRunnerRadius, 1e-4f);

    // Destroying the body must take its capsule along; left behind, it would be hit at 2.65,
    // before the post at 5.5.
    world.destroyBody(runner.body);
    const ShapeId post = world.createStaticShape(ShapeDef::sphere(0.5f));
    ASSERT_TRUE(world.setShapeTransform(post, {0, 0, 6}, glm::identity<glm::quat>()));
    EXPECT_NEAR(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f)->distance, 5.5f, 1e-4f);
}

// Keeps the geometry next to the id so a shape can be tested by hand; carried is true for a shape
// on a body and breaks ties.
struct Placed {
    ShapeId id;
    ShapeGeometry geometry;
    bool carried = false;
};

/// What a ray must meet, found by testing every shape: the nearest, and at the very same
/// distance a shape on a body before a static one, then the lower index.
std::optional<std::pair<ShapeId, float>> nearestByHand(const PhysicsWorld& world,
                                                       const std::vector<Placed>& placed,
                                                       const glm::vec3& origin,
                                                       const glm::vec3& dir, float maxDistance) {
    std::optional<std::pair<ShapeId, float>> nearest;
    bool nearestCarried = false;
    for (const Placed& p : placed) {
        // Destroyed shapes stay in the list, so their stale ids are skipped here.
        if (!world.isValid(p.id)) continue;
        const auto hit = raycastShape(p.geometry, world.shapeWorldPose(p.id), origin, dir, maxDistance);
        if (!hit) continue;
        // The distances are compared for exact equality: a tie is settled by the rule only when
        // both are the same float. This makes the result independent of the order of the list.
        const bool wins = !nearest || hit->distance < nearest->second ||
                          (hit->distance == nearest->second &&
                           (p.carried != nearestCarried ? p.carried : p.id.index < nearest->first.index));
        if (!wins) continue;
        nearest = std::make_pair(p.id, hit->distance);
        nearestCarried = p.carried;
    }
    return nearest;
}

TEST(PhysicsRaycast, AgreesWithTestingEveryShapeOnACrowdedScene) {
    PhysicsWorld world;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 1.5f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Placed> placed;
    for (int i = 0; i < 300; ++i) {
        ShapeDef def = i % 3 == 0 ? ShapeDef::box({size(rng), size(rng), size(rng)})
                                  : (i % 3 == 1 ? ShapeDef::sphere(size(rng))
                                                : ShapeDef::capsule(size(rng), size(rng)));
        def.position = {place(rng), place(rng), place(rng)};
        // With w between 0.5 and 2.5 the quaternion cannot come near zero length, which would
        // describe no rotation.
        def.rotation = glm::quat(unit(rng) + 1.5f, unit(rng), unit(rng), unit(rng));
        if (i % 2 == 0) {
            placed.push_back({world.createStaticShape(def), def.geometry()});
        } else {  // half of them on bodies, moved once so the moving tree is rebuilt
            const BodyId body = test::addBody(world, glm::vec3(0.0f));
            placed.push_back({world.createShape(body, def), def.geometry(), true});
            ASSERT_TRUE(world.setPosition(body, {0, 0, 1}));
        }
    }
    int hits = 0;
    // Random directions, then directions along one axis or within one axis plane: the box
    // tests take another form for each set of axes a ray runs parallel to.
    const glm::vec3 alongAxes[] = {{1, 0, 0},       {0, -1, 0},       {0, 0, 1}, {0.6f, -0.8f, 0},
                                   {0, 0.6f, 0.8f}, {-0.8f, 0, 0.6f}, {0, 0, -1}};
    // 300 random rays, then 280 along the fixed directions; 280 is a multiple of 7, so each
    // direction is used 40 times from random origins.
    for (int ray = 0; ray < 300 + 7 * 40; ++ray) {
        const glm::vec3 origin(place(rng), place(rng), place(rng));
        const glm::vec3 dir =
            ray < 300 ? glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng) + 0.01f))
                      : alongAxes[ray % 7];
        // Even rays are limited to 15 and odd ones unlimited, so both kinds of search are
        // compared.
        const float maxDistance = ray % 2 == 0 ? 15.0f : kInfinity;
        const auto nearest = nearestByHand(world, placed, origin, dir, maxDistance);
        const auto found = world.raycast(origin, dir, maxDistance);
        ASSERT_EQ(found.has_value(), nearest.has_value()) << "ray " << ray;
        if (!found) continue;
        ++hits;
        EXPECT_EQ(found->shape, nearest->first) << "ray " << ray;
        EXPECT_NEAR(found->distance, nearest->second, 1e-4f * nearest->second) << "ray " << ray;
    }
    // Guards against an empty comparison: if both sides missed nearly every time, the checks above
    // would prove little.
    EXPECT_GT(hits, 30) << "the scene should be crowded enough to test anything";
}

TEST(PhysicsRaycast, FollowsSceneryThatKeepsMovingAndBreaksTiesTheSameWayWhateverMoved) {
    // A row of static boxes along +X, rays down onto each; some boxes are then moved step
    // after step (a few, then more than the restless list keeps), destroyed and made anew.
    PhysicsWorld world;
    std::vector<Placed> placed;
    const auto box = [&](glm::vec3 at) {
        ShapeDef def = ShapeDef::box({0.4f, 0.5f, 0.4f});
        def.position = at;
        placed.push_back({world.createStaticShape(def), def.geometry()});
        return placed.back().id;
    };
    // The boxes are 0.8 wide and 1 apart, so a ray at i + 0.1 meets box i and no neighbour.
    for (int i = 0; i < 60; ++i) box({i * 1.0f, 0, 0});
    const auto expectRaysAgree = [&](const std::string& when) {
        // Starts before the row and ends past it, so rays beyond both ends are checked as misses
        // too.
        for (int i = -1; i < 62; ++i) {
            // The rows -0.3 and 0 both cross a box at z = 0, while 2.5 meets only boxes that were
            // moved there; a shape left behind or lost shows up in one of them.
            for (const float z : {-0.3f, 0.0f, 2.5f}) {
                const glm::vec3 origin(i * 1.0f + 0.1f, 10, z);
                const auto nearest = nearestByHand(world, placed, origin, {0, -1, 0}, 20.0f);
                const auto found = world.raycast(origin, {0, -1, 0}, 20.0f);
                ASSERT_EQ(found.has_value(), nearest.has_value()) << when << ", ray " << i;
                if (!found) continue;
                EXPECT_EQ(found->shape, nearest->first) << when << ", ray " << i;
                EXPECT_EQ(found->distance, nearest->second) << when << ", ray " << i;
            }
        }
    };
    expectRaysAgree("placed");
    const auto moveEvery = [&](int every, int step) {
        for (std::size_t i = 0; i < placed.size(); i += static_cast<std::size_t>(every)) {
            // The step picks the row: 0, 2.5, -0.3, then round again. Step 0 sets boxes to the
            // place they already have, so a move that changes nothing is covered as well.
            const float z = (step % 3 == 0) ? 0.0f : (step % 3 == 1 ? 2.5f : -0.3f);
            ASSERT_TRUE(world.setShapeTransform(placed[i].id, {static_cast<float>(i), 0, z},
                                                glm::identity<glm::quat>()));
        }
    };
    for (int step = 0; step < 6; ++step) {
        moveEvery(12, step);  // five boxes keep moving
        expectRaysAgree("a few moving, step " + std::to_string(step));
    }
    for (int step = 0; step < 3; ++step) {
        moveEvery(1, step);  // all sixty
        expectRaysAgree("all moving, step " + std::to_string(step));
    }
    // Both were among the boxes that kept moving, so they must also vanish from whatever tracks
    // the moving ones.
    world.destroyShape(placed[12].id);
    world.destroyShape(placed[24].id);
    box({12, 0, 2.5f});  // takes a freed slot
    expectRaysAgree("moved ones destroyed, one made");
    // Ties: a copy of box 30 exactly where it stands, then a body's shape there too.
    ASSERT_TRUE(world.setShapeTransform(placed[30].id, {30, 0, 0}, glm::identity<glm::quat>()));
    const ShapeId copy = box({30, 0, 0});
    // The copy may take a slot freed above and so get the smaller index; which of the two is lower
    // is worked out, not assumed.
    const ShapeId lower = copy.index < placed[30].id.index ? copy : placed[30].id;
    const ShapeId higher = lower == copy ? placed[30].id : copy;
    const glm::vec3 above(30.1f, 10, 0);
    EXPECT_EQ(world.raycast(above, {0, -1, 0}, 20.0f)->shape, lower) << "the lower index";
    // Each is set again to the place it already has. This may change where the world keeps it, but
    // must not change which of the two wins.
    for (const ShapeId moved : {copy, higher, lower}) {
        ASSERT_TRUE(world.setShapeTransform(moved, {30, 0, 0}, glm::identity<glm::quat>()));
        EXPECT_EQ(world.raycast(above, {0, -1, 0}, 20.0f)->shape, lower) << "whichever moved";
    }
    const BodyId cart = test::addBody(world, {30, 0, 0});
    ShapeDef onCart = ShapeDef::box({0.4f, 0.5f, 0.4f});
    // The definition has no offset, so the shape sits at the cart's position, level with the two
    // static boxes, and wins because it is on a body, whatever its index.
    const ShapeId carried = world.createShape(cart, onCart);
    EXPECT_EQ(world.raycast(above, {0, -1, 0}, 20.0f)->shape, carried) << "a body's shape first";
}

// Covers a zero direction, NaN in the origin, direction or length, and a negative length. Each
// must give no hit rather than a wrong one.
TEST(PhysicsRaycast, BadQueriesHitNothing) {
    PhysicsWorld world;
    (void)placeAhead(world, ShapeType::Box, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}, 10.0f));
    EXPECT_FALSE(world.raycast({nan, 0, 0}, {0, 0, 1}, 10.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, nan, 1}, 10.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, nan));
    // The same ray with good values does hit, so the misses above come from the bad input and not
    // from an empty scene.
    EXPECT_TRUE(world.raycast({0, 0, 0}, {0, 0, 1}, 10.0f));
}

// The trees test four boxes at once: that must accept exactly the boxes the one-box test
// accepts, at the same distances to the bit, for every set of axes a ray runs parallel to.
// Whole-number corners put origins on faces and edges; boxes are flat or behind the origin
// as often as not; rays are short or unlimited.
TEST(RaySlabs, FourBoxesAtOnceAgreeWithOneAtATime) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_int_distribution<int> extent(0, 5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int entered[7] = {};  // by set of parallel axes
    for (int ray = 0; ray < 3000; ++ray) {
        // Bit 0 stands for X, bit 1 for Y and bit 2 for Z: 5 means that the ray has no X or Z
        // part. The remainder stops at 6, because 7 would leave a zero vector that cannot be
        // normalised.
        const unsigned flat = static_cast<unsigned>(ray % 7);  // all three: no direction
        glm::vec3 direction(unit(rng), unit(rng), unit(rng) + 0.01f);
        for (int axis = 0; axis < 3; ++axis)
            if ((flat >> axis & 1u) != 0) direction[axis] = 0.0f;
        direction = glm::normalize(direction);
        glm::vec3 origin(cell(rng), cell(rng), cell(rng));
        // A third of the origins leave the whole-number grid. As 2, 3 and 7 share no factor, each
        // mix of length limit, origin kind and parallel axes comes up.
        if (ray % 3 == 0) origin += glm::vec3(unit(rng), unit(rng), unit(rng));
        const float maxDistance = ray % 2 == 0 ? 3.0f : kInfinity;
        FourBoxes four;
        Aabb boxes[4];
        for (int lane = 0; lane < 4; ++lane) {
            // The low corner lies between -5 and 1 on each axis; an extent of 0 gives a box with
            // no thickness there.
            const glm::vec3 low = glm::vec3(cell(rng), cell(rng), cell(rng)) - 2.0f;
            boxes[lane] = {low, low + glm::vec3(extent(rng), extent(rng), extent(rng))};
            for (int axis = 0; axis < 3; ++axis) {
                // The four boxes are stored by axis first and lane second, so the same bounds are
                // written here in a different layout.
                four.min[axis][lane] = boxes[lane].min[axis];
                four.max[axis][lane] = boxes[lane].max[axis];
            }
        }
        const RaySlabs slabs(origin, direction);
        ASSERT_EQ(slabs.flatAxes(), flat);
        // Hands the ray's set of parallel axes to the lambda as a compile-time constant, so both
        // tests run in the form made for that set. A failed ASSERT inside leaves only the lambda,
        // not the test.
        slabs.withFlatAxes([&]<unsigned Flat>() {
            lanes::Lanes at;
            const unsigned hits = slabs.enterFour<Flat>(four, maxDistance, at);
            for (int lane = 0; lane < 4; ++lane) {
                const auto one = slabs.enter<Flat>(boxes[lane], maxDistance);
                // Bit number lane of the mask says whether that box was entered. The distance in
                // at is read only for boxes that were.
                ASSERT_EQ((hits >> lane & 1u) != 0, one.has_value())
                    << "ray " << ray << ", box " << lane;
                if (!one) continue;
                ++entered[flat];
                const float four = at[lane];
                EXPECT_EQ(std::memcmp(&four, &*one, sizeof four), 0)
                    << "ray " << ray << ", box " << lane << ": " << four << " against " << *one;
            }
        });
    }
    // Each set gets about 428 rays and so some 1700 boxes; more than 100 must be entered for the
    // comparison of distances to mean anything.
    for (unsigned flat = 0; flat < 7; ++flat)
        EXPECT_GT(entered[flat], 100) << "too few boxes entered to compare, parallel axes " << flat;
}

}  // namespace
}  // namespace engine::physics
