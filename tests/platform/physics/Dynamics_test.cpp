/*
 * Exercises PhysicsWorld through its public calls in two ways. Some tests compare motion with
 * figures worked out by hand, where 50 steps of kDt make one second. Others drive two worlds side
 * by side, or one world before and after a recomputation, and demand results equal to the last
 * bit, which shows that shortcuts in the solver or in shape placement do not alter the outcome.
 * The crowd helpers supply enough simultaneous contacts for the bitwise tests to mean something.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include <glm/gtc/quaternion.hpp>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

using test::addBody;
using test::kDt;
using test::run;

// The tolerance holds for each axis separately, not for the distance between the points.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(PhysicsDynamics, ImpulseChangesVelocityByImpulseOverMass) {
    struct Case {
        float mass;
        glm::vec3 impulse;
        glm::vec3 deltaV;
    };
    // The change is impulse / mass: 15 / 2 = 7.5, 3 / 0.5 = 6 and 140 / 70 = 2. No step is run, so
    // the velocity must change within the call itself.
    for (const Case& c : {Case{2.0f, {0, 0, 15}, {0, 0, 7.5f}}, Case{0.5f, {3, 0, -1}, {6, 0, -2}},
                          Case{70.0f, {0, 140, 0}, {0, 2, 0}}}) {
        PhysicsWorld world;
        BodyDef def;
        def.mass = c.mass;
        // A start other than zero shows that the impulse is added to the velocity and does not
        // replace it.
        def.velocity = {1, 1, 1};
        const BodyId body = world.createBody(def);
        ASSERT_TRUE(world.applyImpulse(body, c.impulse));
        expectNear(world.velocity(body), glm::vec3(1.0f) + c.deltaV, 1e-5f);
        ASSERT_TRUE(world.applyImpulse(body, c.impulse));  // impulses add up
        expectNear(world.velocity(body), glm::vec3(1.0f) + 2.0f * c.deltaV, 1e-5f);
    }
}

TEST(PhysicsDynamics, KinematicIgnoresImpulsesForcesAndGravity) {
    PhysicsWorld world;
    const BodyId body = addBody(world, {0, 5, 0}, BodyType::Kinematic);
    ASSERT_TRUE(world.setVelocity(body, {1, 0, 0}));
    EXPECT_FALSE(world.applyImpulse(body, {0, 100, 0}));
    EXPECT_FALSE(world.addForce(body, {0, 100, 0}));
    // One second at 1 m/s carries the body 1 m along x. Its height must stay at 5, which also
    // shows that the refused impulse and force left nothing behind.
    run(world, 50);
    expectNear(world.velocity(body), {1, 0, 0}, 1e-6f);
    expectNear(world.position(body), {1, 5, 0}, 1e-4f);
}

TEST(PhysicsDynamics, FallsUnderGravityAsExpectedAfterOneSecond) {
    PhysicsWorld world;
    const BodyId falling = addBody(world, {0, 100, 0});
    const BodyId floating = addBody(world, {5, 100, 0}, BodyType::Dynamic, false);
    run(world, 50);
    EXPECT_NEAR(world.velocity(falling).y, -9.81f, 1e-3f);
    // The exact fall is 4.905 m. Adding up 50 discrete steps misses that by about 0.1 m, above or
    // below depending on whether velocity or position is advanced first, hence the wide tolerance.
    EXPECT_NEAR(100.0f - world.position(falling).y, 0.5f * 9.81f, 0.15f);
    expectNear(world.position(floating), {5, 100, 0}, 1e-6f);
}

TEST(PhysicsDynamics, LinearDragScalesVelocityPerStepAndNeverReverses) {
    struct Case {
        float drag;
        float expected;
    };
    // One step multiplies the velocity by 1 - drag * dt: a drag of 2 gives 10 * (1 - 0.04) = 9.6.
    // With a drag of 100 the factor would be -1 and turn the body round, so it has to stop at
    // zero.
    for (const Case& c : {Case{0.0f, 10.0f}, Case{2.0f, 9.6f}, Case{100.0f, 0.0f}}) {
        PhysicsWorld world;
        BodyDef def;
        def.useGravity = false;
        def.velocity = {0, 0, 10};
        def.linearDrag = c.drag;
        const BodyId body = world.createBody(def);
        world.step(kDt);
        EXPECT_NEAR(world.velocity(body).z, c.expected, 1e-5f) << "drag " << c.drag;
    }
}

TEST(PhysicsDynamics, ForceActsForOneStepScaledByDt) {
    PhysicsWorld world;
    BodyDef def;
    def.mass = 2.0f;
    def.useGravity = false;
    const BodyId body = world.createBody(def);
    ASSERT_TRUE(world.addForce(body, {10, 0, 0}));
    world.step(kDt);
    EXPECT_NEAR(world.velocity(body).x, 10.0f / 2.0f * kDt, 1e-6f);
    world.step(kDt);
    // Still 10 / 2 * 0.02 = 0.1 m/s after the second step: a force is used up by the step that
    // follows it and must be added again to keep acting.
    EXPECT_NEAR(world.velocity(body).x, 10.0f / 2.0f * kDt, 1e-6f);
}

TEST(PhysicsDynamics, AngularVelocityTurnsBodyUnlessFrozen) {
    struct Case {
        glm::bvec3 freeze;
        glm::vec3 expectedX;  // where the body's local +X points after half a turn about Y
    };
    for (const Case& c :
         {Case{glm::bvec3(false), {-1, 0, 0}}, Case{glm::bvec3(false, true, false), {1, 0, 0}}}) {
        PhysicsWorld world;
        BodyDef def;
        def.useGravity = false;
        // Drag would slow the spin and leave the body short of the half turn that pi rad/s makes
        // in one second.
        def.angularDrag = 0.0f;
        def.angularVelocity = {0, glm::pi<float>(), 0};
        def.freezeRotation = c.freeze;
        const BodyId body = world.createBody(def);
        run(world, 50);
        expectNear(world.rotation(body) * glm::vec3(1, 0, 0), c.expectedX, 0.02f);
    }
}

TEST(PhysicsDynamics, KinematicPushesDynamicAndIsNeverPushed) {
    PhysicsWorld world;
    test::addFloor(world);
    const BodyId pusher = addBody(world, {0, 0.5f, 0}, BodyType::Kinematic);
    (void)world.createShape(pusher, ShapeDef::box({0.5f, 0.5f, 0.5f}));
    ASSERT_TRUE(world.setVelocity(pusher, {0, 0, 2}));
    // The crate's near face is at z = 1 and the pusher's front at 0.5, so at 2 m/s they meet after
    // a quarter of a second.
    const BodyId crate = addBody(world, {0, 0.5f, 1.5f});
    (void)world.createShape(crate, ShapeDef::box({0.5f, 0.5f, 0.5f}));
    run(world, 100);
    expectNear(world.position(pusher), {0, 0.5f, 4.0f}, 1e-4f);
    // Two half extents of 0.5 keep the centres 1 m apart when the faces touch; the 0.01 is the
    // overlap tolerated between them.
    EXPECT_GE(world.position(crate).z - world.position(pusher).z, 1.0f - 0.01f);
    EXPECT_NEAR(world.position(crate).y, 0.5f, 0.01f);
}

// A crowd on its own floor: runners shoved into each other, a kinematic pusher driving into
// them and a crate, so contacts against statics, between two dynamic bodies and with a
// kinematic body all occur. Returns the bodies that are pushed.
std::vector<BodyId> addCrowd(PhysicsWorld& world, float x, int runners) {
    // Half extents, so with its centre at y = -0.5 the floor's top lies at y = 0 and it reaches 12
    // m to either side of x.
    ShapeDef floor = ShapeDef::box({12.0f, 0.5f, 4.0f});
    floor.position = {x, -0.5f, 0.0f};
    (void)world.createStaticShape(floor);
    std::vector<BodyId> pushed;
    for (int i = 0; i < runners; ++i) {
        // Runners stand 1.9 m apart starting at x - 8, so the ninth is at x + 7.2. A tenth would
        // be at x + 9.1, right on top of the crate, so callers should ask for nine at most.
        const float along = x - 8.0f + 1.9f * static_cast<float>(i);
        // Sideways offsets of 0, 0.3 and 0.6 m keep neighbours from meeting exactly head on.
        const float across = 0.3f * static_cast<float>(i % 3);
        pushed.push_back(test::addRunner(world, {along, test::kRunnerStandY, across}).body);
    }
    const BodyId crate = addBody(world, {x + 9.0f, 0.5f, 0.0f});
    (void)world.createShape(crate, ShapeDef::box({0.5f, 0.5f, 0.5f}));
    // The crate goes last because shove leaves out the last body of the list. The pusher is not
    // returned, since a kinematic body refuses impulses.
    pushed.push_back(crate);
    // At 3 m/s it travels 9 m in 150 steps and 12 m in 200, ending at x + 1.5, still over the
    // floor.
    const BodyId pusher = addBody(world, {x - 10.5f, 0.6f, 0.0f}, BodyType::Kinematic);
    (void)world.createShape(pusher, ShapeDef::box({0.5f, 0.6f, 1.5f}));
    (void)world.setVelocity(pusher, {3.0f, 0.0f, 0.0f});
    return pushed;
}

// Neighbours are pushed in opposite directions and each body's push flips on the next step, so
// they keep colliding without drifting off as a group. Only the parity of `step` matters. The last
// body gets no impulse.
void shove(PhysicsWorld& world, const std::vector<BodyId>& bodies, int step) {
    for (std::size_t i = 0; i + 1 < bodies.size(); ++i) {
        const float sign = (static_cast<int>(i) + step) % 2 == 0 ? 1.0f : -1.0f;
        (void)world.applyImpulse(bodies[i], {60.0f * sign, 0.0f, 25.0f * sign});
    }
}

// Stricter than ==, which would accept 0.0 for -0.0; a NaN, on the other hand, matches itself when
// its bits agree.
bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The solver may take contacts that push no common body in any order, or side by side; each
// body must still meet its own contacts in the same order with the same arithmetic. So a
// crowd moves bit for bit the same whether or not another crowd, far away along the sweep
// axis, is solved in the same step: one whose contacts come before the crowd's (shifting
// where the crowd's contacts land among the solver's lanes) and one whose come after.
TEST(PhysicsDynamics, ContactsOfUnrelatedBodiesDoNotChangeEachOther) {
    PhysicsWorld alone;
    // Built by the same calls as `first` in the other world, so crowd[i] and first[i] are
    // counterparts. Each id is used only with the world that made it.
    const std::vector<BodyId> crowd = addCrowd(alone, 0.0f, 9);
    PhysicsWorld together;
    const std::vector<BodyId> first = addCrowd(together, 0.0f, 9);
    // The crowds are 1000 m apart on floors 24 m long, so no contact can link one with another.
    const std::vector<BodyId> before = addCrowd(together, -1000.0f, 5);
    const std::vector<BodyId> after = addCrowd(together, 1000.0f, 6);
    std::size_t contactsAlone = 0;
    for (int step = 0; step < 150; ++step) {
        shove(alone, crowd, step);
        shove(together, first, step);
        shove(together, before, 3 * step + 1);  // not in step with the first crowd
        shove(together, after, step + 1);
        alone.step(kDt);
        together.step(kDt);
        contactsAlone = std::max(contactsAlone, alone.contactCount());
        for (std::size_t i = 0; i < crowd.size(); ++i) {
            ASSERT_TRUE(sameBits(alone.position(crowd[i]), together.position(first[i])))
                << "body " << i << ", step " << step;
            ASSERT_TRUE(sameBits(alone.velocity(crowd[i]), together.velocity(first[i])))
                << "body " << i << ", step " << step;
        }
    }
    // Nine runners and a crate make ten bodies, so some step must have had at least 14 contacts at
    // once. Without this, the comparison could pass on bodies that hardly touch.
    EXPECT_GE(contactsAlone, crowd.size() + 4) << "the crowd should press together";
}

// Runners standing apart on a floor, whose contacts settle. Returns their bodies.
std::vector<BodyId> addStandingRunners(PhysicsWorld& world) {
    ShapeDef floor = ShapeDef::box({12.0f, 0.5f, 4.0f});
    floor.position = {0.0f, -0.5f, 0.0f};
    (void)world.createStaticShape(floor);
    std::vector<BodyId> bodies;
    for (int i = 0; i < 6; ++i) {
        // Spaced 1.2 m apart, from x = -6 to x = 0.
        const glm::vec3 at(-6.0f + 1.2f * static_cast<float>(i), test::kRunnerStandY, 0.0f);
        bodies.push_back(test::addRunner(world, at).body);
    }
    return bodies;
}

// The velocity passes of a step stop once one changes nothing, bit for bit, since every pass
// after it would repeat it exactly; within the passes, a batch whose last solve changed nothing
// is skipped while its bodies keep their velocities. Runners at rest, whose passes stop early,
// must move bit for bit as they do beside a crowd shoved every step, which keeps every pass
// going while the runners' own batches are skipped.
TEST(PhysicsDynamics, VelocityPassesStopOnlyWhenAPassChangesNothing) {
    PhysicsWorld alone;
    const std::vector<BodyId> group = addStandingRunners(alone);
    PhysicsWorld together;
    const std::vector<BodyId> first = addStandingRunners(together);
    const std::vector<BodyId> shoved = addCrowd(together, 1000.0f, 6);
    // Both worlds are built with default settings, so the default definition supplies the number
    // of passes they may use.
    const int allPasses = WorldDef{}.velocityIterations;
    int contrasting = 0;  // steps where the runners alone stopped early and the others did not
    for (int step = 0; step < 200; ++step) {
        shove(together, shoved, step);
        alone.step(kDt);
        together.step(kDt);
        // Counts the steps that really put the shortcut to the test: the lone runners finished
        // early while the shoved crowd forced the other world through every pass.
        if (alone.velocityPasses() < allPasses && together.velocityPasses() == allPasses)
            ++contrasting;
        for (std::size_t i = 0; i < group.size(); ++i) {
            ASSERT_TRUE(sameBits(alone.position(group[i]), together.position(first[i])))
                << "body " << i << ", step " << step;
            ASSERT_TRUE(sameBits(alone.velocity(group[i]), together.velocity(first[i])))
                << "body " << i << ", step " << step;
        }
    }
    EXPECT_GE(contrasting, 50) << "the runners alone should settle within the passes";
}

TEST(PhysicsDynamics, KinematicMovedToTargetsPushesAndLandsExactly) {
    PhysicsWorld world;
    test::addFloor(world);
    const BodyId pusher = addBody(world, {0, 0.5f, 0}, BodyType::Kinematic);
    (void)world.createShape(pusher, ShapeDef::box({0.5f, 0.5f, 0.5f}));
    const BodyId crate = addBody(world, {0, 0.5f, 1.5f});
    (void)world.createShape(crate, ShapeDef::box({0.5f, 0.5f, 0.5f}));
    for (int i = 1; i <= 100; ++i) {
        // 0.04 m per step is 2 m/s, and the last target is z = 4.
        const glm::vec3 target(0, 0.5f, 0.04f * static_cast<float>(i));
        ASSERT_TRUE(world.setTargetTransform(pusher, target, glm::identity<glm::quat>(), kDt));
        world.step(kDt);
        // Compared exactly: the body has to land on the target itself, not on a sum of velocity
        // times dt that carries rounding.
        ASSERT_EQ(world.position(pusher), target);
        ASSERT_GE(world.position(crate).z - target.z, 1.0f - 0.006f) << "step " << i;
    }
    // If the velocity outlived its step, the pusher would coast on once the targets stop.
    EXPECT_EQ(world.velocity(pusher), glm::vec3(0.0f)) << "the target's velocity lasts one step";

    const glm::quat quarterTurn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    ASSERT_TRUE(world.setTargetTransform(pusher, {0, 0.5f, 4}, quarterTurn, kDt));
    // The velocity that reaches the target can be read before the step runs: a quarter turn in
    // 0.02 s is about 78.5 rad/s.
    EXPECT_NEAR(world.angularVelocity(pusher).y, glm::radians(90.0f) / kDt, 1e-2f);
    world.step(kDt);
    EXPECT_NEAR(glm::dot(world.rotation(pusher), quarterTurn), 1.0f, 1e-6f);
    // With no new target the pusher has to stay where it is.
    run(world, 10);
    expectNear(world.position(pusher), {0, 0.5f, 4}, 1e-6f);
    EXPECT_FALSE(world.setTargetTransform(crate, {0, 0, 0}, quarterTurn, kDt))
        << "dynamic bodies refuse";
}

TEST(PhysicsDynamics, DynamicPairSharesMomentumByMass) {
    PhysicsWorld world;
    BodyDef heavy;
    heavy.useGravity = false;
    heavy.mass = 3.0f;
    heavy.velocity = {0, 0, 4};
    const BodyId a = world.createBody(heavy);
    // Copied from the heavy body so that gravity stays off for both; mass, velocity and position
    // are then replaced.
    BodyDef light = heavy;
    light.mass = 1.0f;
    light.velocity = {0, 0, 0};
    light.position = {0, 0, 2};
    const BodyId b = world.createBody(light);
    ShapeDef ball = ShapeDef::sphere(0.5f);
    // Without friction the contact cannot turn any of the motion into spin.
    ball.friction = 0.0f;
    (void)world.createShape(a, ball);
    (void)world.createShape(b, ball);
    run(world, 50);
    // Perfectly inelastic: both continue at the shared speed, momentum 12 kg m/s kept.
    EXPECT_NEAR(world.velocity(a).z, 3.0f, 1e-3f);
    EXPECT_NEAR(world.velocity(b).z, 3.0f, 1e-3f);
    // The balls start 2 m apart and touch at 1 m, the sum of their radii, so at 4 m/s they meet
    // after a quarter of a second.
    EXPECT_GE(world.position(b).z - world.position(a).z, 1.0f - 0.01f);
}

TEST(PhysicsDynamics, BouncesOnlyWithRestitution) {
    struct Case {
        float restitution;
        float reboundHeight;  // over a 1.25 m drop (5 m/s at impact)
    };
    // Rebound speed scales with restitution and height with its square: 0.8 * 0.8 = 0.64 of the
    // 1.25 m drop, or 0.8 m.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.8f, 0.64f * 1.25f}}) {
        PhysicsWorld world;
        test::addFloor(world);
        const BodyId ball = addBody(world, {0, 0.5f + 1.25f, 0});
        ShapeDef def = ShapeDef::sphere(0.5f);
        def.restitution = c.restitution;
        (void)world.createShape(ball, def);
        int contacts = 0;
        float rebound = 0.0f;
        // The run ends after one second, when the bouncing ball is on its way down again but has
        // not landed, so one begin event is right for both cases.
        for (int i = 0; i < 50; ++i) {  // impact at 0.5 s, apex 0.4 s later
            world.step(kDt);
            contacts += static_cast<int>(world.collisionBeginEvents().size());
            // Recorded only after the first touch, as otherwise the starting height of the drop
            // would win.
            if (contacts > 0) rebound = std::max(rebound, world.position(ball).y - 0.5f);
        }
        EXPECT_EQ(contacts, 1) << "restitution " << c.restitution;
        EXPECT_NEAR(rebound, c.reboundHeight, 0.1f) << "restitution " << c.restitution;
    }
}

TEST(PhysicsDynamics, SwitchingKinematicToDynamicAndBack) {
    PhysicsWorld world;
    test::addFloor(world);
    const test::Runner runner = test::addRunner(world, {0, 3, 0});
    ASSERT_TRUE(world.setBodyType(runner.body, BodyType::Kinematic));
    run(world, 25);
    EXPECT_FLOAT_EQ(world.position(runner.body).y, 3.0f);
    EXPECT_FALSE(world.applyImpulse(runner.body, {0, 0, 70}));

    ASSERT_TRUE(world.setBodyType(runner.body, BodyType::Dynamic));
    EXPECT_EQ(world.bodyType(runner.body), BodyType::Dynamic);
    // Two seconds are enough for a fall of less than 3 m, which takes under 0.8 s, and for the
    // runner to come to rest.
    run(world, 100);
    EXPECT_NEAR(world.position(runner.body).y, test::kRunnerStandY, 0.01f);
    EXPECT_TRUE(world.applyImpulse(runner.body, {0, 0, 70}));
    // An impulse of 70 giving 1 m/s means that the runner has its mass of 70 back after being
    // kinematic.
    EXPECT_NEAR(world.velocity(runner.body).z, 1.0f, 1e-5f);

    ASSERT_TRUE(world.setBodyType(runner.body, BodyType::Kinematic));
    // The impulse above left the runner moving along z, and a kinematic body travels by its
    // velocity, so it is cleared before the body is placed.
    ASSERT_TRUE(world.setVelocity(runner.body, glm::vec3(0.0f)));
    ASSERT_TRUE(world.setPosition(runner.body, {0, 2, 0}));
    run(world, 25);
    EXPECT_FLOAT_EQ(world.position(runner.body).y, 2.0f);
}

}  // namespace
}  // namespace engine::physics

namespace engine::physics {
namespace {

// Serves rotations and whole boxes; for glm::vec3 the plain overload above is preferred. It
// compares every byte of the object, so T should have no padding, whose contents are unspecified.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A shape on a body keeps what only the body's rotation decides until that rotation
// changes: after any move it must stand, to the bit, where working it all out again puts
// it, and near where the body and its local pose say.
TEST(PhysicsDynamics, ShapesOnABodyStandWhereTheirWholePlacementPutsThemAfterEveryChange) {
    PhysicsWorld world;
    BodyDef def;
    def.useGravity = false;
    def.angularDrag = 0.0f;
    const BodyId body = world.createBody(def);
    // Local rotations whose normalisation gives their own bits back, so that setting them
    // again works the placement out afresh from the same input.
    ShapeDef capsule = ShapeDef::capsule(0.3f, 0.6f);
    capsule.position = {0.2f, 0.9f, -0.1f};
    // Four squares of 0.25 add up to exactly 1, so dividing by the length changes no bit.
    capsule.rotation = glm::quat(0.5f, 0.5f, 0.5f, 0.5f);
    ShapeDef box = ShapeDef::box({0.4f, 0.2f, 0.1f});
    box.position = {-0.3f, 0.0f, 0.7f};
    // `local` mirrors the pose last given to the shape. A case that alters a shape's own pose must
    // update it too, or the check would put the old one back.
    struct Carried {
        ShapeId id;
        Pose local;
    };
    std::vector<Carried> shapes{{world.createShape(body, capsule), {capsule.position, capsule.rotation}},
                                {world.createShape(body, box), {box.position, box.rotation}}};
    // The order matters: the kept pose and bounds are copied first, then setShapeTransform with
    // the same local pose forces a full recomputation, and the two are compared. Read afterwards,
    // the new values would only be compared with themselves. Each check also leaves the shapes
    // freshly placed, so the next case starts from there.
    const auto expectPlacedAfresh = [&](const char* what) {
        for (const Carried& s : shapes) {
            const Pose kept = world.shapeWorldPose(s.id);
            const Aabb keptBounds = *world.shapeBounds(s.id);
            const glm::quat bodyRotation = world.rotation(body);
            expectNear(kept.position, world.position(body) + bodyRotation * s.local.position, 1e-5f);
            // The absolute value is taken because q and -q are the same rotation.
            EXPECT_GT(std::abs(glm::dot(kept.rotation, bodyRotation * s.local.rotation)), 1.0f - 1e-6f)
                << what;
            ASSERT_TRUE(world.setShapeTransform(s.id, s.local.position, s.local.rotation));
            const Aabb bounds = *world.shapeBounds(s.id);
            EXPECT_TRUE(sameBits(kept.position, world.shapeWorldPose(s.id).position)) << what;
            EXPECT_TRUE(sameBits(kept.rotation, world.shapeWorldPose(s.id).rotation)) << what;
            EXPECT_TRUE(sameBits(keptBounds.min, bounds.min) && sameBits(keptBounds.max, bounds.max))
                << what;
        }
    };
    const glm::vec3 somewhere(1.0f, 2.0f, -3.0f);
    const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
    const glm::quat otherTurn = glm::angleAxis(-1.1f, glm::vec3(0, 1, 0));
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases share one body and run in order, each starting where the one before ended. "Turned
    // back" is a real change only because the case before it set another rotation.
    const Case cases[] = {
        {"moved", [&] { world.setPosition(body, somewhere); }},
        {"turned", [&] { world.setRotation(body, turn); }},
        {"moved while turned", [&] { world.setPosition(body, -somewhere); }},
        {"moved and turned at once", [&] { world.setPose(body, &somewhere, &otherTurn); }},
        {"turned back without moving", [&] { world.setPose(body, nullptr, &turn); }},
        {"a step that spins it",
         [&] {
             world.setAngularVelocity(body, {0.0f, 2.0f, 1.0f});
             world.step(kDt);
         }},
        {"a step that only moves it",
         [&] {
             // With the spin cleared, the step changes only the position, so what was worked out
             // from the rotation can still be used.
             world.setAngularVelocity(body, glm::vec3(0.0f));
             world.setVelocity(body, {1.0f, 0.0f, 0.0f});
             world.step(kDt);
         }},
        {"a shape's own turn set, then the body moved",
         [&] {
             // A half turn about Y, with components of 0 and 1 so that its length is exactly 1.
             // The recorded pose is changed before it is handed to the shape.
             shapes[1].local.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
             world.setShapeTransform(shapes[1].id, shapes[1].local.position, shapes[1].local.rotation);
             world.setPosition(body, somewhere);
         }},
    };
    // Checks the placement made at creation before anything has moved.
    expectPlacedAfresh("made");
    for (const Case& c : cases) {
        c.change();
        expectPlacedAfresh(c.what);
    }
}

// setPose does what setPosition and then setRotation would, each part only when given and
// usable, a pending target cancelled only when something was set.
TEST(PhysicsDynamics, SettingAPoseAtOnceIsSettingItsPartsOneAfterTheOther) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 to(2.0f, 1.0f, -1.0f);
    const glm::vec3 nowhere(nan, 0.0f, 0.0f);
    const glm::quat turn = glm::angleAxis(0.4f, glm::vec3(0, 0, 1));
    // A quaternion of length zero cannot be normalised, so it stands for an unusable rotation just
    // as the NaN does for a position.
    const glm::quat noTurn(0.0f, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        const glm::vec3* position;
        const glm::quat* rotation;
    };
    // A null pointer means the part is not given, which differs from a part that is given but
    // unusable.
    const Case cases[] = {
        {"both", &to, &turn},
        {"position only", &to, nullptr},
        {"rotation only", nullptr, &turn},
        {"a bad position and a rotation", &nowhere, &turn},
        {"a position and a bad rotation", &to, &noTurn},
        {"both bad", &nowhere, &noTurn},
        {"neither", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        PhysicsWorld together;
        PhysicsWorld apart;
        BodyId bodies[2];
        ShapeId shapes[2];
        // Index 0 is the world that uses setPose and index 1 the one that sets the parts
        // separately; bodies and shapes follow the same order.
        PhysicsWorld* worlds[2] = {&together, &apart};
        for (int i = 0; i < 2; ++i) {
            bodies[i] = addBody(*worlds[i], {0.0f, 0.5f, 0.0f}, BodyType::Kinematic);
            ShapeDef capsule = ShapeDef::capsule(0.3f, 0.6f);
            capsule.position = {0.0f, 0.9f, 0.0f};
            shapes[i] = worlds[i]->createShape(bodies[i], capsule);
            // Leaves a target pending, 1 m away in one step and so worth 50 m/s, which lets the
            // velocity comparison below show whether both worlds treated it alike.
            ASSERT_TRUE(worlds[i]->setTargetTransform(bodies[i], {1.0f, 0.5f, 0.0f},
                                                      glm::identity<glm::quat>(), kDt));
        }
        const bool setTogether = together.setPose(bodies[0], c.position, c.rotation);
        bool setApart = false;
        if (c.position != nullptr) setApart = apart.setPosition(bodies[1], *c.position);
        // setRotation stands to the left of || so that it runs even after the position was set;
        // the other way round, short-circuiting would skip it.
        if (c.rotation != nullptr) setApart = apart.setRotation(bodies[1], *c.rotation) || setApart;
        EXPECT_EQ(setTogether, setApart) << c.what;
        EXPECT_TRUE(sameBits(together.position(bodies[0]), apart.position(bodies[1]))) << c.what;
        EXPECT_TRUE(sameBits(together.rotation(bodies[0]), apart.rotation(bodies[1]))) << c.what;
        EXPECT_TRUE(sameBits(together.velocity(bodies[0]), apart.velocity(bodies[1])))
            << c.what << ": the target cancelled alike";
        EXPECT_TRUE(sameBits(together.shapeWorldPose(shapes[0]).position,
                             apart.shapeWorldPose(shapes[1]).position))
            << c.what;
        // No step is run in between, so the bounds must already follow the body when the setter
        // returns.
        EXPECT_TRUE(sameBits(*together.shapeBounds(shapes[0]), *apart.shapeBounds(shapes[1])))
            << c.what;
    }
}

}  // namespace
}  // namespace engine::physics
