/*
 * Builds small scenes from objects, bodies and colliders, steps the world and checks what comes
 * out: positions, velocities, recorded contact entries and ray hits. The tests share one fixture
 * that joins a type registry, a world and a physics system. Time passes only through world.step:
 * 0.02 s brings a physics tick, while 0.001 s is used for a frame without one. That difference
 * matters, because static shapes follow their objects on any frame but a moved body shows only
 * after a tick.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RegisterPhysics.h"
#include "platform/physics/RigidBody.h"

namespace engine {
namespace {

/// Counts the entries it is told about, by the other collider's object name.
class ContactCounter : public Component {
public:
    // Names are copied rather than colliders kept, so the lists stay readable after the other
    // object is destroyed. Repeats are kept too, which lets a test count entries.
    void onTriggerEnter(Collider& other) override { triggers.push_back(other.object().name()); }
    void onCollisionEnter(Collider& other) override { collisions.push_back(other.object().name()); }
    std::vector<std::string> triggers;
    std::vector<std::string> collisions;
};

// The order of the members matters: the world is built from the registry and the physics system
// from the world, and they are destroyed in reverse. The physics types are registered in the
// constructor's body, when all three exist.
class PhysicsComponents : public ::testing::Test {
protected:
    PhysicsComponents() : world(registry), physics(world) { registerPhysicsTypes(registry); }

    // Adds no RigidBody, so the box is static unless the caller gives it or a parent a body. It
    // returns the object so that a test can chain another component onto it.
    Object& box(const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
        Object& o = world.createObject(name);
        o.setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }

    // Adding up 0.02f rounds, so the number of steps can be one off. Checks after a run need room
    // for that: at 7.5 m/s one step more is 0.15 m, within the 0.2 allowed below.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) world.step(0.02f);
    }

    TypeRegistry registry;
    World world;
    PhysicsSystem physics;
};

TEST_F(PhysicsComponents, ImpulsesChangeVelocityByImpulseOverMassAndKinematicIgnoresThem) {
    Object& o = world.createObject("o");
    auto& body = o.addComponent<RigidBody>();
    body.mass = 2.0f;
    body.useGravity = false;
    body.addImpulse({0, 15, 0});
    // The velocity changes at once, before any step: 15 / 2 kg = 7.5. With gravity off it stays
    // so, and one second later the object is 7.5 up.
    EXPECT_NEAR(body.velocity().y, 7.5f, 1e-5f);
    run(1.0f);
    EXPECT_NEAR(o.position().y, 7.5f, 0.2f);

    Object& k = world.createObject("k");
    auto& kinematic = k.addComponent<RigidBody>();
    kinematic.isKinematic = true;
    kinematic.addImpulse({0, 15, 0});
    run(1.0f);
    EXPECT_EQ(kinematic.velocity(), glm::vec3(0));
    EXPECT_EQ(k.position(), glm::vec3(0));
    // Made dynamic by code, it falls.
    kinematic.setKinematic(false);
    // The fall also shows that the impulse given while kinematic was dropped and not stored:
    // applied late, it would send the object upwards.
    run(0.5f);
    EXPECT_LT(k.position().y, -0.5f);
}

TEST_F(PhysicsComponents, AForceAddedBeforeATickActsInIt) {
    Object& o = world.createObject("o");
    auto& body = o.addComponent<RigidBody>();
    body.useGravity = false;
    body.addForce({100, 0, 0});  // 1 kg: 100 m/s^2 for one 0.02 s step
    world.step(0.02f);
    EXPECT_NEAR(body.velocity().x, 2.0f, 1e-4f);
    world.step(0.02f);  // and only in that step
    // A force that was kept after its step would have made this 4.
    EXPECT_NEAR(body.velocity().x, 2.0f, 1e-4f);
}

TEST_F(PhysicsComponents, AColliderBelongsToTheNearestBodyAsTheHierarchyChanges) {
    Object& cart = world.createObject("cart");
    Object& wheel = world.createObject("wheel", &cart);
    auto& shape = wheel.addComponent<SphereCollider>();
    // No step is taken until the end of this test, so attachedRigidbody has to be right straight
    // after each change of components or parents.
    EXPECT_EQ(shape.attachedRigidbody(), nullptr);
    auto& cartBody = cart.addComponent<RigidBody>();
    EXPECT_EQ(shape.attachedRigidbody(), &cartBody);
    Object& truck = world.createObject("truck");
    auto& truckBody = truck.addComponent<RigidBody>();
    wheel.setParent(&truck);
    EXPECT_EQ(shape.attachedRigidbody(), &truckBody);
    // A body on the collider's own object is nearer than the parent's. Once it is destroyed the
    // collider falls back to the truck's, and then to none.
    auto& own = wheel.addComponent<RigidBody>();
    EXPECT_EQ(shape.attachedRigidbody(), &own);
    world.destroyImmediate(own);
    EXPECT_EQ(shape.attachedRigidbody(), &truckBody);
    world.destroyImmediate(truckBody);
    EXPECT_EQ(shape.attachedRigidbody(), nullptr);
    wheel.setParent(&cart);
    EXPECT_EQ(shape.attachedRigidbody(), &cartBody);
    // The shape moves with its body in the simulation.
    world.step(0.02f);
    // The truck's body and the wheel's own were destroyed, so only the cart's may be left in the
    // simulation.
    EXPECT_EQ(physics.physicsWorld().bodyCount(), 1u);
}

TEST_F(PhysicsComponents, StaticCollidersFollowTheirObjectTheirAncestorsAndTheirCentre) {
    Object& stand = world.createObject("stand");
    Object& post = world.createObject("post", &stand);
    auto& shape = post.addComponent<BoxCollider>();
    post.setLocalPosition({0, 0, 5});
    world.step(0.02f);
    // Gives the distance along +Z, or -1 for a miss, so a check for less than zero means that the
    // ray met nothing.
    const auto hitAt = [&](glm::vec3 from) {
        const auto hit = physics.raycast(from, {0, 0, 1}, 20.0f);
        return hit ? hit->distance : -1.0f;
    };
    // The box is 1 wide by default, so its near face lies half a unit before its centre: 5 - 0.5 =
    // 4.5. With the stand at z = 2 the same sum gives 6.5.
    EXPECT_NEAR(hitAt({0, 0, 0}), 4.5f, 1e-4f);
    stand.setPosition({0, 0, 2});  // only an ancestor moves
    world.step(0.02f);
    EXPECT_NEAR(hitAt({0, 0, 0}), 6.5f, 1e-4f);
    stand.setEulerAngles({0, 90, 0});  // turned: the post swings to +X
    world.step(0.001f);                 // a frame without a physics tick
    EXPECT_LT(hitAt({0, 0, 0}), 0.0f);
    // The post now stands at (5, 0, 2). From z = -10 that is 12 to the centre and 11.5 to the
    // face.
    EXPECT_NEAR(hitAt({5, 0, -10}), 11.5f, 1e-4f);
    shape.setCenter({0, 0, 1});  // local +Z is world +X now
    world.step(0.02f);
    // The box used to end at x = 5.5, so a hit at x = 6 is only possible if the new centre was
    // turned along with the post.
    EXPECT_NEAR(hitAt({6, 0, -10}), 11.5f, 1e-4f);
}

TEST_F(PhysicsComponents, ShapesOnABodyFollowTheTransformsBetweenThemTheCentreAndTheBodysScale) {
    // A turned, stretched cart carries a thin post two objects down.
    Object& cart = world.createObject("cart");
    auto& body = cart.addComponent<RigidBody>();
    body.isKinematic = true;
    cart.setLocalScale({2, 1, 1});
    cart.setEulerAngles({0, 30, 0});
    Object& arm = world.createObject("arm", &cart);
    arm.setLocalPosition({1, 0, 0});
    Object& post = world.createObject("post", &arm);
    post.setLocalPosition({0, 0, 1});
    auto& shape = post.addComponent<BoxCollider>();
    shape.size = {0.1f, 1, 0.2f};
    // Along the cart's own axes the centre is at x = (1 + 0.5) * 2 = 3 and z = 1, before the
    // cart's turn of 30 degrees. Leaving out the stretch would put it at x = 1.5, well outside the
    // thin post.
    shape.setCenter({0.5f, 0, 0});
    // Straight down onto where the post's centre is in the world: the shape
    // is met half its height above it, and only if it stands there.
    const auto expectShapeUnderItsObject = [&](const char* when) {
        const glm::vec3 centre = glm::vec3(post.localToWorld() * glm::vec4(shape.center(), 1.0f));
        const auto hit = physics.raycast(centre + glm::vec3(0, 10, 0), {0, -1, 0}, 20.0f);
        ASSERT_TRUE(hit.has_value()) << when;
        EXPECT_EQ(&hit->collider->object(), &post) << when;
        EXPECT_NEAR(hit->distance, 9.5f, 1e-4f) << when;
    };
    world.step(0.02f);
    expectShapeUnderItsObject("made");
    for (int i = 1; i <= 5; ++i) {  // the body moves and turns
        cart.setPosition({i * 0.7f, 0, -i * 1.3f});
        cart.setEulerAngles({0, 30.0f + i * 17.0f, 0});
        world.step(0.02f);
        expectShapeUnderItsObject("body moved");
    }
    // The arm carries neither the body nor the collider, so the change is in neither of their
    // objects' own local transforms.
    arm.setLocalPosition({2, 0, 0.5f});
    world.step(0.02f);
    expectShapeUnderItsObject("an object between moved");
    post.setLocalEulerAngles({0, 90, 0});
    world.step(0.02f);
    expectShapeUnderItsObject("the shape's object turned");
    shape.setCenter({-0.5f, 0, 0.25f});
    world.step(0.02f);
    expectShapeUnderItsObject("centre moved");
    // With the changes so far the centre is 2.25 along the cart's X before scaling. Stretching by
    // 3 instead of 2 moves it from 4.5 to 6.75, so a shape left at the old scale would be missed.
    cart.setLocalScale({3, 1, 1});
    world.step(0.02f);
    expectShapeUnderItsObject("body stretched");
}

TEST_F(PhysicsComponents, StaticShapesFollowEveryMoveWhoeverReadsTheirPoseAndWhateverSwitches) {
    // A static post on a stand, seen by a ray along +Z from x = the post's x.
    Object& stand = world.createObject("stand");
    Object& post = world.createObject("post", &stand);
    auto& shape = post.addComponent<BoxCollider>();
    Object& lamp = world.createObject("lamp");  // switched on and off: only the activity changes
    lamp.addComponent<BoxCollider>().setCenter({50, 0, 0});
    // Steps once before casting, so a move has a single tick to reach the shape. A hit on anything
    // but the post counts as a miss.
    const auto distanceAt = [&](float x) {
        world.step(0.02f);
        const auto hit = physics.raycast({x, 0, -10}, {0, 0, 1}, 40.0f);
        return hit && &hit->collider->object() == &post ? hit->distance : -1.0f;
    };
    post.setLocalPosition({0, 0, 5});
    EXPECT_NEAR(distanceAt(0), 14.5f, 1e-4f);
    // Each entry makes its change and returns where the box's centre must then be in the world.
    // They build on one another, so their order cannot be changed without working out the later
    // results again.
    const std::vector<std::pair<const char*, std::function<glm::vec3()>>> moves = {
        {"moved twice, unread between", [&] {
             post.setLocalPosition({1, 0, 0});
             post.setLocalPosition({2, 0, 1});
             return glm::vec3(2, 0, 1);
         }},
        {"read by others between moves", [&] {
             post.setLocalPosition({3, 0, 0});
             (void)post.position();
             (void)post.rotation();
             post.setLocalPosition({4, 0, 2});
             return glm::vec3(4, 0, 2);
         }},
        {"its stand moved", [&] {
             // Only the parent moves: (1, 0, 1) plus the post's local (4, 0, 2) gives (5, 0, 3).
             stand.setPosition({1, 0, 1});
             return glm::vec3(5, 0, 3);
         }},
        {"after an activity switch elsewhere", [&] {
             // The step between lets the lamp's switch be taken in by itself, so the post's move
             // has to be noticed on the frame after it.
             lamp.setActive(false);
             world.step(0.02f);
             post.setLocalPosition({0, 0, 0});
             return glm::vec3(1, 0, 1);
         }},
        {"centre set while switched off", [&] {
             // The step makes the shape leave before its centre changes. Back on, it must use the
             // new centre: the post at (1, 0, 1) plus (2, 0, 4) is (3, 0, 5).
             shape.setEnabled(false);
             world.step(0.02f);
             shape.setCenter({2, 0, 4});
             shape.setEnabled(true);
             return glm::vec3(3, 0, 5);
         }},
        {"centre set in place", [&] {
             shape.setCenter({-1, 0, -1});
             return glm::vec3(0, 0, 0);
         }},
    };
    for (const auto& [what, move] : moves) {
        const glm::vec3 centre = move();
        // The ray starts at z = -10 and meets the face half a unit before the centre, hence z + 10
        // - 0.5.
        EXPECT_NEAR(distanceAt(centre.x), centre.z + 9.5f, 1e-4f) << what;
        // Three units aside is clear of a box 1 wide. In the last case it is x = 3, just where the
        // box stood before, so a shape left behind would be hit.
        EXPECT_LT(distanceAt(centre.x + 3.0f), 0.0f) << what << ": nothing left where it was not";
    }
}

TEST_F(PhysicsComponents, TriggerEntryReachesColliderAndBodyObjectsOnceAndAgainAfterLeaving) {
    box("zone", {0, 0, 0}, {2, 2, 2}, true).addComponent<ContactCounter>();
    Object& runner = world.createObject("runner");
    runner.setPosition({-5, 0, 0});
    auto& body = runner.addComponent<RigidBody>();
    body.useGravity = false;
    auto& onBody = runner.addComponent<ContactCounter>();
    Object& model = world.createObject("model", &runner);
    model.addComponent<CapsuleCollider>();
    auto& onModel = model.addComponent<ContactCounter>();
    auto* onZone = world.find("zone")->getComponent<ContactCounter>();

    body.setVelocity({5, 0, 0});
    run(2.0f);  // through the zone and out
    // The zone is 2 wide and takes at least 0.4 s to cross at 5 m/s, some 20 ticks, but only the
    // first may report. The zone is told the collider's object, "model", and not the body's,
    // "runner".
    EXPECT_EQ(onZone->triggers, std::vector<std::string>{"model"});
    // Both the body's object and the child that holds the collider are told, once each.
    EXPECT_EQ(onBody.triggers, std::vector<std::string>{"zone"});
    EXPECT_EQ(onModel.triggers, std::vector<std::string>{"zone"});
    body.setVelocity({-5, 0, 0});
    run(2.0f);  // and back through
    EXPECT_EQ(onZone->triggers.size(), 2u);
    EXPECT_TRUE(onBody.collisions.empty());
}

TEST_F(PhysicsComponents, CollisionEntryAndRestingOnAFloor) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20}).addComponent<ContactCounter>();
    Object& ball = world.createObject("ball");
    ball.setPosition({0, 3, 0});
    ball.addComponent<RigidBody>().freezeRotation = true;
    ball.addComponent<SphereCollider>();
    auto& counter = ball.addComponent<ContactCounter>();
    run(3.0f);
    // Comparing the whole list checks the count as well: resting on the floor for many ticks must
    // not add further entries.
    EXPECT_EQ(counter.collisions, std::vector<std::string>{"floor"});
    // The floor's top is at -0.5 + 0.5 = 0, so the ball's centre comes to rest one radius, 0.5,
    // above it.
    EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsComponents, RaysSeeCollidersWithinTheirLengthIncludingTriggers) {
    box("near", {0, 0, 3.4f}, {1, 1, 1}, true);   // face at 2.9
    box("far", {2, 0, 3.6f}, {1, 1, 1});          // face at 3.1
    Object& caster = world.createObject("caster");
    auto& body = caster.addComponent<RigidBody>();
    body.isKinematic = true;
    caster.addComponent<SphereCollider>();
    // The ray starts inside the caster's own sphere. Passing its body leaves that sphere out, so
    // the first hit is the trigger box in front.
    auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 3.0f, &body);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "near");
    EXPECT_NEAR(hit->distance, 2.9f, 1e-4f);
    EXPECT_FALSE(physics.raycast({2, 0, 0}, {0, 0, 1}, 3.0f));
    // An infinite length is allowed and reaches the face at 3.1 that the ray of length 3 just
    // missed.
    EXPECT_TRUE(physics.raycast({2, 0, 0}, {0, 0, 1}, INFINITY));
    // An object moved by code is seen where it stands from the next frame on,
    // physics tick or not.
    world.find("far")->setPosition({2, 0, 1.0f});
    world.step(0.001f);
    EXPECT_TRUE(physics.raycast({2, 0, 0}, {0, 0, 1}, 3.0f));
}

// Bodies are where the last physics tick left them, for rays as for contacts:
// a body's object moved by code shows from the next tick on. A body that is
// new meets rays at once, even before the scene's first tick.
TEST_F(PhysicsComponents, RaysSeeBodiesWhereTheLastTickLeftThem) {
    Object& cart = world.createObject("cart");
    cart.setPosition({0, 0, 10});
    auto& body = cart.addComponent<RigidBody>();
    body.isKinematic = true;
    cart.addComponent<BoxCollider>();
    const auto distance = [&] {
        const auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 20.0f);
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_NEAR(distance(), 9.5f, 1e-4f);
    world.step(0.02f);
    cart.setPosition({0, 0, 5});
    world.step(0.001f);  // a frame without a physics tick
    EXPECT_NEAR(distance(), 9.5f, 1e-4f);
    world.step(0.02f);
    EXPECT_NEAR(distance(), 4.5f, 1e-4f);
    // Unlike the move above, switching off does not wait for a tick: the next frame is enough to
    // take the shape away from rays.
    cart.setActive(false);
    world.step(0.001f);
    EXPECT_LT(distance(), 0.0f);  // gone at once
}

TEST_F(PhysicsComponents, InactiveObjectsLeaveTheSimulationAndKeepTheirVelocity) {
    box("zone", {0, 0, 0}, {2, 2, 2}, true).addComponent<ContactCounter>();
    Object& mover = world.createObject("mover");
    mover.setPosition({-3, 0, 0});
    auto& body = mover.addComponent<RigidBody>();
    body.useGravity = false;
    mover.addComponent<SphereCollider>();
    body.setVelocity({2, 0, 0});
    mover.setActive(false);
    // At 2 m/s the mover would have reached x = 1, inside the zone, so both the unchanged position
    // and the empty list show that it took no part.
    run(2.0f);
    EXPECT_EQ(mover.position(), glm::vec3(-3, 0, 0));
    EXPECT_TRUE(world.find("zone")->getComponent<ContactCounter>()->triggers.empty());
    mover.setActive(true);
    run(2.0f);
    // The velocity is not set again, so getting from -3 to about 1 depends on the 2 m/s kept while
    // inactive.
    EXPECT_GT(mover.position().x, 0.5f);
    EXPECT_EQ(world.find("zone")->getComponent<ContactCounter>()->triggers.size(), 1u);
}

TEST_F(PhysicsComponents, ShapesFollowSwitchesAndLostBodiesWhileNothingMoves) {
    // Nothing moves here: each change alone must reach the shapes that rays see.
    Object& stand = world.createObject("stand");
    Object& post = world.createObject("post", &stand);
    post.setPosition({0, 0, 5});
    auto& shape = post.addComponent<BoxCollider>();
    auto& body = stand.addComponent<RigidBody>();
    body.isKinematic = true;
    const auto frameThenHit = [&] {
        world.step(0.001f);  // a frame without a physics tick
        const auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 20.0f);
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_NEAR(frameThenHit(), 4.5f, 1e-4f);
    shape.setEnabled(false);
    EXPECT_LT(frameThenHit(), 0.0f);
    shape.setEnabled(true);
    EXPECT_NEAR(frameThenHit(), 4.5f, 1e-4f);
    stand.setActive(false);  // the body's object: body and shape leave
    EXPECT_LT(frameThenHit(), 0.0f);
    stand.setActive(true);
    EXPECT_NEAR(frameThenHit(), 4.5f, 1e-4f);
    // Coming back must not leave a second body behind.
    EXPECT_EQ(physics.physicsWorld().bodyCount(), 1u);
    world.destroyImmediate(body);  // its shapes go with it: the post stands on as static
    EXPECT_NEAR(frameThenHit(), 4.5f, 1e-4f);
    // The distance is the same with or without the body, so the count is what shows that the post
    // is now static.
    EXPECT_EQ(physics.physicsWorld().bodyCount(), 0u);
}

TEST_F(PhysicsComponents, DestroyingInsideAnEntryIsSafe) {
    // Destroys the other collider's object while its entry is still being delivered. The mover
    // starts inside the zone, so this happens early in the short run.
    class Destroyer : public Component {
    public:
        void onTriggerEnter(Collider& other) override { world().destroyImmediate(other.object()); }
    };
    box("zone", {0, 0, 0}, {2, 2, 2}, true).addComponent<Destroyer>();
    Object& mover = world.createObject("mover");
    mover.addComponent<RigidBody>().useGravity = false;
    mover.addComponent<SphereCollider>();
    auto& counter = mover.addComponent<ContactCounter>();
    // A Ref turns false when its object is destroyed, which lets the test ask about the mover
    // afterwards; a plain reference could not be used then.
    Ref<Object> ref(mover);
    (void)counter;
    run(0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(PhysicsComponents, SceneFilesRefuseBadBodiesAndShapes) {
    const auto folder = std::filesystem::temp_directory_path() / "race-physics-scenes";
    std::filesystem::create_directories(folder);
    // Each case has one bad value beside the field name, in quotes, that the error must contain.
    // Zero is refused as well as negative numbers, and one zero side is enough to refuse a box.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "RigidBody", "mass": -1})", "\"mass\""},
        {R"({"type": "RigidBody", "mass": 0})", "\"mass\""},
        {R"({"type": "BoxCollider", "size": [1, 0, 1]})", "\"size\""},
        {R"({"type": "SphereCollider", "radius": 0})", "\"radius\""},
        {R"({"type": "CapsuleCollider", "height": -2})", "\"height\""},
    };
    for (const auto& [component, field] : cases) {
        const auto path = folder / "bad.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the scene is opened. Opening it again for the next case replaces the old text.
        std::ofstream(path) << R"({"objects": [{"name": "thing", "components": [)" << component
                            << "]}]}";
        const auto error = world.openSceneFile(path.string());
        ASSERT_TRUE(error) << component;
        // Looking for the field and the object's name keeps a failure for some other reason, such
        // as a file that cannot be read, from passing as the expected one.
        EXPECT_NE(error->find(field), std::string::npos) << *error;
        EXPECT_NE(error->find("\"thing\""), std::string::npos) << *error;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine
