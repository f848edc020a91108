#include <gtest/gtest.h>

#include "obstacles/balls.h"
#include "obstacles/stickObs.h"
#include "platform/core/Object.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

/// Notes the game time of the first solid contact its object gets.
class ContactClock : public engine::Component {
public:
    void onCollisionEnter(engine::Collider&) override {
        if (at < 0.0) at = world().time().time;
    }
    // Negative means no contact yet, which also lets the handler keep the first time and ignore
    // later ones.
    double at = -1.0;
};

class BallsTest : public ObstacleWorld {
protected:
    /// A sinking pad at local (1, 0, 2) in a parent at height 1, with a
    /// hidden zone of its own to show when it sinks.
    balls& pad() {
        engine::Object& course = object("Pads", {0, 1, 0});
        engine::Object& p = object("Pad", {1, 1, 2}, &course);
        p.addComponent<engine::BoxCollider>().size = {2, 0.2f, 2};
        clock = &p.addComponent<ContactClock>();
        balls& b = p.addComponent<balls>();
        b.controller = false;
        b.sunkZone = &object("Water", {1, 1, 2}, &p);
        b.sunkZone->setActive(false);
        return b;
    }

    /// A falling body with its collider on a child, like a runner's model.
    engine::Object& faller(const std::string& tag) {
        engine::Object& runner = object("Runner", {1, 2.5f, 2});
        runner.setTag(tag);
        runner.addComponent<engine::RigidBody>().freezeRotation = true;
        // The tag and the body sit on the parent and the collider on this child, so the pad has to
        // find the runner from a collider that does not carry the tag itself.
        object("Body", {1, 2.5f, 2}, &runner).addComponent<engine::CapsuleCollider>().height = 1.0f;
        return runner;
    }

    /// A controller ball whose first child carries the renderer.
    balls& controllerBall() {
        engine::Object& ball = object("Ball", {0, 5, 0});
        ball.addComponent<engine::BoxCollider>();
        object("Model", {0, 5, 0}, &ball).addComponent<engine::MeshRenderer>().materialName = "Enemy";
        return ball.addComponent<balls>();
    }

    /// An "enemy" crate floating still, with or without a body.
    engine::Collider& crate(const std::string& name, float x, bool withBody) {
        engine::Object& c = object(name, {x, 5, 0});
        c.setTag("enemy");
        if (withBody) c.addComponent<engine::RigidBody>().useGravity = false;
        return c.addComponent<engine::BoxCollider>();
    }

    ContactClock* clock = nullptr;
};

TEST_F(BallsTest, PadSinksSevenTenthsOfASecondAfterARunnerTouchesIt) {
    balls& sinking = pad();
    faller("AI");
    while (clock->at < 0.0 && world.time().time < 3.0) frames(1);
    ASSERT_GT(clock->at, 0.0);
    while (world.time().time < clock->at + 0.65) frames(1);
    EXPECT_EQ(sinking.object().localPosition(), glm::vec3(1, 0, 2));
    EXPECT_FALSE(sinking.sunkZone->activeSelf());
    while (world.time().time < clock->at + 0.75) frames(1);
    EXPECT_EQ(sinking.object().localPosition(), glm::vec3(1, balls::kSunkenHeight, 2));
    EXPECT_TRUE(sinking.sunkZone->activeSelf());
}

TEST_F(BallsTest, PadTouchedByAnythingButARunnerStays) {
    balls& sinking = pad();
    faller("enemy");
    frames(150);
    EXPECT_GT(clock->at, 0.0);
    EXPECT_EQ(sinking.object().localPosition(), glm::vec3(1, 0, 2));
    EXPECT_FALSE(sinking.sunkZone->activeSelf());
}

TEST_F(BallsTest, ControllerBallIsColouredOnItsOwnAndATriggerForItsFirstSecond) {
    materials.getOrCreate("Enemy")->setColor(glm::vec4(0.5f));
    balls& ball = controllerBall();
    frames(1);
    auto* box = ball.object().getComponent<engine::BoxCollider>();
    EXPECT_TRUE(box->isTrigger);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(ball.randonColor[i], 0.0f);
        EXPECT_LE(ball.randonColor[i], 1.0f);
    }
    EXPECT_EQ(ball.randonColor.w, 1.0f);
    EXPECT_EQ(ball.rend->material().color(), ball.randonColor);
    EXPECT_EQ(ball.rend->sharedMaterial()->color(), glm::vec4(0.5f));  // the asset is untouched
    // 49 frames make 0.98 s, still a trigger; two more make 1.02 s, past the first second.
    frames(48);
    EXPECT_TRUE(box->isTrigger);
    frames(2);
    EXPECT_FALSE(box->isTrigger);
}

TEST_F(BallsTest, StrikeFreezesEachStruckBodyForHalfASecondThenSlamsItDown) {
    balls& ball = controllerBall();
    frames(60);  // past the first trigger second
    engine::Collider& first = crate("6", 10, true);
    engine::Collider& second = crate("7", 13, true);
    engine::Collider& bodiless = crate("8", 16, false);
    frames(1);
    // The crates are 10 or more units away, so strikes are made by calling the handler. Without a
    // body there is nothing to freeze, and the ball stays solid.
    ball.onCollisionEnter(bodiless);
    EXPECT_FALSE(ball.object().getComponent<engine::BoxCollider>()->isTrigger);
    EXPECT_FALSE(ball.rb);

    auto* body1 = first.attachedRigidbody();
    auto* body2 = second.attachedRigidbody();
    body1->setVelocity({3, 0, 0});
    ball.onCollisionEnter(first);
    frames(10);
    ball.onCollisionEnter(second);  // 0.2 s later, inside the first freeze
    EXPECT_TRUE(ball.object().getComponent<engine::BoxCollider>()->isTrigger);
    EXPECT_TRUE(body1->isKinematic);
    // At 3 units per second the crate would have drifted 0.6 in these 0.2 s.
    EXPECT_EQ(first.object().position(), glm::vec3(10, 5, 0));  // held in place

    // The second strike is only 0.32 s old here, so its body must stay frozen: each one runs on
    // its own half second.
    frames(16);  // 0.52 s after the first strike
    EXPECT_FALSE(body1->isKinematic);
    EXPECT_LT(body1->velocity().y, -140.0f);
    EXPECT_TRUE(body2->isKinematic);
    frames(10);
    EXPECT_FALSE(body2->isKinematic);
    EXPECT_LT(body2->velocity().y, -140.0f);
}

TEST_F(BallsTest, AStruckShuttlingCrateStandsStillForTheFreezeThenShuttlesOn) {
    balls& ball = controllerBall();
    frames(60);  // past the first trigger second
    object("Left", {-4, 5, 0});
    object("Right", {4, 5, 0});
    engine::Collider& struck = crate("3", 0, true);
    auto& mover = struck.object().addComponent<stickObs>();
    mover.startPos = world.find("Left");
    mover.lastPos = world.find("Right");
    mover.moveSpeed = 2.0f;
    frames(5);
    ball.onCollisionEnter(struck);
    const glm::vec3 heldAt = struck.object().position();
    frames(20);  // 0.4 s: still frozen
    EXPECT_EQ(struck.object().position().x, heldAt.x);
    frames(10);  // the slam let it go (and sends it down)
    EXPECT_LT(struck.object().position().x, heldAt.x) << "it goes on towards its first marker";
}

}  // namespace
}  // namespace obstacles::test
