/*
 * Checks what happens to AI runners from the end of the course to qualifying or losing.
 * reachArena() hands a runner from its course behaviour to its finish behaviour, and the tests
 * then call onTriggerEnter() directly with the finish line, so the moment of arrival is exact.
 * Results are read from the manager's winPos and playerList, the static destroyObject, and the
 * runner's own flags, tag and collider.
 */
#include "platform/core/World.h"
#include "race/RoundFixture.h"

namespace ai {
namespace {

using race::gamemanager;

/// The AI runners' finish in the small round (four runners: three places).
class AiFinish : public race::test::RoundScene {
protected:
    /// The runner's course-end event: its finish behaviour takes over.
    void reachArena(std::size_t i) {
        // The step after the message gives the finish behaviour a frame to take over before a test
        // looks at it.
        runner(i).sendMessage("Switch");
        step(1);
    }
    engine::RigidBody& body(std::size_t i) { return *runner(i).getComponent<engine::RigidBody>(); }
    engine::Collider& ownCollider(std::size_t i) {
        return *runner(i).find("Model/Body")->getComponent<engine::Collider>();
    }
};

TEST_F(AiFinish, AtTheCourseEndTheFinishTakesOverAndPushesAlongPlusZ) {
    open();
    reachArena(1);
    EXPECT_TRUE(finish(1).enabled());
    EXPECT_FALSE(course(1).enabled());
    EXPECT_FALSE(follower(1).enabled());
    EXPECT_TRUE(anim(1).getBool("run"));
    EXPECT_TRUE(runner(1).child(1)->activeSelf());  // the dust
    EXPECT_FALSE(body(1).isKinematic);
    EXPECT_FALSE(hud().crownPos->activeSelf());
    const glm::vec3 from = runner(1).position();
    seconds(1.0);
    EXPECT_GT(runner(1).position().z - from.z, 5.0f);
    EXPECT_NEAR(runner(1).position().x, from.x, 0.01f);
}

TEST_F(AiFinish, ThePlacesGoOneByOneAndABounceBackIsNotCountedTwice) {
    open();
    for (std::size_t i = 1; i <= 3; ++i) reachArena(i);
    for (std::size_t i = 1; i <= 3; ++i) {
        finish(i).onTriggerEnter(finishLine());
        EXPECT_EQ(manager().winPos, static_cast<int>(i));
        // Name, "got" and place are joined without spaces: a runner named Ava in first place logs
        // "Avagot1".
        EXPECT_TRUE(log.contains(runner(i).name() + "got" + std::to_string(i)));
        EXPECT_EQ(runner(i).tag(), "Untagged");
        EXPECT_TRUE(anim(i).getBool("climb"));
        EXPECT_TRUE(finish(i).dontMove);
        EXPECT_TRUE(ownCollider(i).isTrigger);
    }
    finish(1).onTriggerEnter(finishLine());
    EXPECT_EQ(manager().winPos, 3);
    // Qualifying removes nobody from the list, unlike losing at the finish.
    EXPECT_EQ(manager().playerList.size(), 4u);
}

TEST_F(AiFinish, AnAiRunnerArrivingWithNoPlaceLeftLosesThereAndLeavesTheList) {
    open();
    reachArena(2);
    seconds(0.5);
    manager().winPos = 3;  // the three places are taken
    finish(2).onTriggerEnter(finishLine());
    EXPECT_EQ(manager().winPos, 3);
    // destroyObject holds the runner's index, here 2, while winPos stays at 3 because no place was
    // given.
    EXPECT_EQ(gamemanager::destroyObject, 2);
    EXPECT_TRUE(log.contains("2"));
    EXPECT_EQ(manager().playerList.size(), 3u);
    for (const auto& entry : manager().playerList) EXPECT_NE(entry.get(), &runner(2));
    EXPECT_TRUE(anim(2).getBool("loose"));
    EXPECT_EQ(runner(2).tag(), "AI");
    EXPECT_FALSE(ownCollider(2).isTrigger);
    const float stoppedAt = runner(2).position().z;
    seconds(1.0);
    EXPECT_NEAR(runner(2).position().z, stoppedAt, 0.05f);  // the push has ended
}

TEST_F(AiFinish, AnEliminatedRunnerIsNeitherPushedNorCountedAtTheFinish) {
    open();
    finish(3).looseMethod();  // still on the course: the finish is not yet on
    EXPECT_EQ(gamemanager::destroyObject, 3);
    EXPECT_TRUE(anim(3).getBool("loose"));
    // Elimination by looseMethod() keeps all four entries; only the arrival without a place
    // shortens the list.
    EXPECT_EQ(manager().playerList.size(), 4u);
    reachArena(3);
    const float from = runner(3).position().z;
    seconds(1.0);
    EXPECT_NEAR(runner(3).position().z, from, 0.05f);
    // Set back to 0 so that a second elimination at the finish line would show as a 3.
    gamemanager::destroyObject = 0;
    finish(3).onTriggerEnter(finishLine());
    EXPECT_EQ(manager().winPos, 0);
    EXPECT_EQ(gamemanager::destroyObject, 0);
    EXPECT_EQ(manager().playerList.size(), 4u);
    EXPECT_EQ(runner(3).tag(), "AI");
}

TEST_F(AiFinish, AQualifiedRunnerIsThrownUpClimbsThroughFor1Point8SecondsAndDancesAt3Point1) {
    open();
    reachArena(1);
    seconds(0.5);
    finish(1).onTriggerEnter(finishLine());
    const glm::vec3 v = body(1).velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 15.0f, 1e-3f);  // mass 1: the impulse is the velocity
    // Half a second of pushing came before, yet z is just the impulse's 1.35: the earlier speed
    // must not add to the throw.
    EXPECT_NEAR(v.z, 1.35f, 1e-3f);
    EXPECT_FALSE(runner(1).child(1)->activeSelf());
    // The waits bracket both limits, counted from the trigger: the collider is checked at 1.76 and
    // 1.82 s around 1.8, the dance at 3.08 and 3.12 s around 3.1.
    seconds(1.76);
    EXPECT_TRUE(ownCollider(1).isTrigger);
    seconds(0.06);
    EXPECT_FALSE(ownCollider(1).isTrigger);
    seconds(1.26);
    EXPECT_FALSE(anim(1).getBool("dance"));
    seconds(0.04);
    EXPECT_TRUE(anim(1).getBool("dance"));
}

}  // namespace
}  // namespace ai
