#include "monetisation/LevelStats.h"
#include "platform/core/World.h"
#include "platform/render/ParticleEffect.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Text.h"
#include "race/RoundFixture.h"
#include "race/playerScript.h"

namespace race {
namespace {

/// The player's finish in the small round (four runners: three places).
class PlayerFinish : public test::RoundScene {
protected:
    void SetUp() override {
        open();
        // The level statistics, as the boot scene's services hold them.
        stats = &world().createObject("LevelStats").addComponent<monetisation::LevelStats>();
        stats->Level_Based_Game = true;
        stats->difficulty = "Normal";
    }
    /// The course end: the player's finish behaviour takes over.
    void reachArena() {
        runner(0).sendMessage("Switch");
        step(1);
    }
    playerForce& force() { return *runner(0).getComponent<playerForce>(); }
    engine::RigidBody& body() { return *runner(0).getComponent<engine::RigidBody>(); }
    engine::Collider& ownCollider() {
        return *runner(0).find("Model/Body")->getComponent<engine::Collider>();
    }
    bool dustShown() { return runner(0).child(1)->activeSelf(); }
    float z() { return runner(0).position().z; }

    monetisation::LevelStats* stats = nullptr;
};

TEST_F(PlayerFinish, HoldingPushesAlongPlusZEvenBeforeTheRaceRunsAndReleasingStops) {
    reachArena();
    EXPECT_TRUE(force().enabled());
    EXPECT_FALSE(follower(0).enabled());
    EXPECT_FALSE(hud().crownPos->activeSelf());
    EXPECT_FALSE(manager().gameStart);
    press();
    seconds(1.0);
    EXPECT_TRUE(log.contains("Working!!"));
    EXPECT_TRUE(anim(0).getBool("run"));
    EXPECT_TRUE(dustShown());
    EXPECT_GT(z(), 5.0f);
    EXPECT_NEAR(runner(0).position().x, 0.0f, 0.01f);
    release();
    step(1);
    EXPECT_NEAR(body().velocity().z, 0.0f, 1e-4f);
    EXPECT_FALSE(anim(0).getBool("run"));
    EXPECT_FALSE(dustShown());
}

TEST_F(PlayerFinish, NoPushWhileTheSessionFreezesThePlayerOrTheBodyIsKinematic) {
    reachArena();
    manager().dontmove = true;
    press();
    seconds(0.5);
    EXPECT_NEAR(z(), 0.0f, 0.01f);
    EXPECT_FALSE(dustShown());
    EXPECT_FALSE(log.contains("Working!!"));
    manager().dontmove = false;
    body().setKinematic(true);
    seconds(0.5);
    EXPECT_NEAR(z(), 0.0f, 0.01f);
    EXPECT_FALSE(log.contains("Working!!"));
}

TEST_F(PlayerFinish, TakingTheLastPlaceEliminatesTheLastRankedSlowsTimeAndEndsOnTheWinSteps) {
    reachArena();
    manager().winPos = 2;  // one place left
    const std::string lastRanked = runner(3).name();  // equal meters: scene order
    force().onTriggerEnter(finishLine());
    EXPECT_EQ(manager().winPos, 3);
    EXPECT_TRUE(log.contains("Playergot3"));
    EXPECT_EQ(runner(0).tag(), "Untagged");
    EXPECT_TRUE(manager().rotate);
    EXPECT_TRUE(anim(0).getBool("climb"));
    EXPECT_TRUE(ownCollider().isTrigger);
    EXPECT_FALSE(object("Canvas/UIPanel").activeSelf());
    EXPECT_EQ(component<engine::Text>("Canvas/EliminatedText").getText(), lastRanked);
    EXPECT_EQ(gamemanager::destroyObject, 3);
    EXPECT_NEAR(body().velocity().y, 15.0f, 1e-3f);
    EXPECT_NEAR(body().velocity().z, 2.1f, 1e-3f);
    EXPECT_FLOAT_EQ(world().time().timeScale, 0.5f);
    EXPECT_TRUE(object("WinEffect").activeSelf());
    // The level in play (the scene's index here) under the statistics' difficulty.
    EXPECT_EQ(session().settings().getInt("LevelsPlayed", 0), 1);
    EXPECT_EQ(session().settings().getInt("1Normal", 0), 1);
    EXPECT_FALSE(session().settings().hasKey("0"));

    seconds(1.78);  // 3.56 s of real time at half speed
    EXPECT_FLOAT_EQ(world().time().timeScale, 0.5f);
    seconds(0.04);
    EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
    EXPECT_FALSE(ownCollider().isTrigger);
    seconds(1.26);
    EXPECT_FALSE(anim(0).getBool("dance"));
    seconds(0.04);
    EXPECT_TRUE(anim(0).getBool("dance"));
    // Untagged now: touching the finish again changes nothing, and the fail
    // panel never comes, not even when a runner then finds no place.
    force().onTriggerEnter(finishLine());
    manager().playerList.pop_back();
    step(5);
    EXPECT_EQ(manager().winPos, 3);
    EXPECT_FALSE(object("Canvas/FailPanel").activeSelf());
    EXPECT_FALSE(force().over);

    manager().reduceSize();
    EXPECT_FLOAT_EQ(component<engine::ParticleEffect>("WinEffect").startSize, 0.2f);
}

TEST_F(PlayerFinish, WithNoPlaceLeftThePlayerLosesAtTheFinishEachTimeItTouches) {
    reachArena();
    press();
    seconds(0.3);
    ASSERT_GT(body().velocity().z, 1.0f);
    gamemanager::levelRepeat = true;
    gamemanager::killedno = 1;
    manager().winPos = 3;  // the others took the places just now
    force().onTriggerEnter(finishLine());
    EXPECT_TRUE(anim(0).getBool("loose"));
    EXPECT_TRUE(force().dontMove);
    EXPECT_NEAR(body().velocity().z, 0.0f, 1e-4f);
    EXPECT_FALSE(ownCollider().isTrigger);
    EXPECT_FALSE(gamemanager::levelRepeat);
    EXPECT_EQ(gamemanager::killedno, 0);
    EXPECT_EQ(runner(0).tag(), "Player");
    gamemanager::killedno = 1;
    force().onTriggerEnter(finishLine());
    EXPECT_EQ(gamemanager::killedno, 0);
}

TEST_F(PlayerFinish, MorePlacesTakenThanRunnersLeftEndsThePlayersRaceOnce) {
    reachArena();
    // The course behaviour's own race-over check would show the panel too: off here.
    runner(0).getComponent<playerScript>()->setEnabled(false);
    manager().winPos = 3;
    step(3);
    EXPECT_FALSE(force().over);  // three places for four runners: not yet
    manager().playerList.pop_back();  // a runner found no place and left the list
    step(1);
    EXPECT_TRUE(force().over);
    EXPECT_TRUE(force().dontMove);
    EXPECT_TRUE(object("Canvas/FailPanel").activeSelf());
    EXPECT_FALSE(object("Canvas/UIPanel").activeSelf());
    object("Canvas/FailPanel").setActive(false);
    step(3);
    EXPECT_FALSE(object("Canvas/FailPanel").activeSelf());
}

TEST_F(PlayerFinish, ASceneLoadedDuringTheSlowMotionRunsAtFullSpeed) {
    reachArena();
    force().onTriggerEnter(finishLine());
    ASSERT_FLOAT_EQ(world().time().timeScale, 0.5f);
    step(10);
    world().loadScene(1);
    step(1);
    EXPECT_FLOAT_EQ(world().time().timeScale, 1.0f);
}

}  // namespace
}  // namespace race
