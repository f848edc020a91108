/*
 * Plays whole rounds of a three-runner scene, from menu and countdown to race, loss and win, by
 * pushing touch events and stepping the world in 0.02 s frames. The results are read back from
 * scene objects, animator flags, the log and the settings. open() loads the scene and has to come
 * before anything that looks up an object; values the scene reads while opening are set before it.
 * startRace() then carries the round through the countdown. Part of the round state is static in
 * gamemanager and outlives a test's session, so the fixture resets it before each test.
 */
#include <gtest/gtest.h>

#include "ObjectAt.h"
#include "apps/sim/session/GameSession.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "race/CameraFollow.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/playerScript.h"

namespace race {
namespace {

const std::string kFixture = std::string(RACE_SOURCE_DIR) + "/tests/race/fixtures/spine.json";

/// The spine fixture opened as scene index 1 of a two-scene build.
class Spine : public ::testing::Test {
protected:
    // The reset comes after the session is built and before the test body, so a test that needs
    // levelRepeat or destroyObject set can do so between here and open().
    Spine() : session({}) { gamemanager::resetRoundState(); }

    // Returns void because the ASSERT macros can only be used in functions that return nothing.
    void open() {
        engine::SceneCatalog catalog;
        catalog.add("Boot", kFixture);
        catalog.add("Spine", kFixture);
        world().setCatalog(catalog);
        const auto error = world().openScene(1);
        ASSERT_FALSE(error) << *error;
        // One frame has already run when open() returns, so tests see the scene after its first
        // update.
        step(1);
    }

    engine::World& world() { return session.world(); }
    /// The object at a path, shown or hidden.
    engine::Object& object(const std::string& path) { return test::objectAt(world(), path); }
    // A step shorter or longer than 0.02 s changes only this call; seconds() counts its frames on
    // the default.
    void step(int frames, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) world().step(dt);
    }
    // The added 0.5 rounds to the nearest frame, because the cast cuts off the fraction: 1.2 s
    // should be 60 frames, and a quotient just under 60 would otherwise give 59.
    void seconds(float s) { step(static_cast<int>(s / 0.02f + 0.5f)); }
    // Queues a single Down event. The finger counts as held until release() queues the Up, and
    // neither has an effect before the next step, which is why tests step once after releasing.
    void press() { world().input().push({engine::TouchEvent::Kind::Down}); }
    void release() { world().input().push({engine::TouchEvent::Kind::Up}); }

    /// Skips the menu and the countdown: the race runs.
    void startRace() {
        // Six seconds is 300 frames: three images of one second each, then about three more until
        // the race camera has taken over and gameStart is set. The runner stays at the start,
        // since nothing is pressed.
        gamemanager::Instance->StartGameMethod();
        seconds(6.0f);
        ASSERT_TRUE(gamemanager::Instance->gameStart);
    }

    playerScript& player() { return *object("partcipants/Player").getComponent<playerScript>(); }
    engine::Animator& anim() { return *object("partcipants/Player/Model").getComponent<engine::Animator>(); }
    float playerZ() { return object("partcipants/Player").position().z; }

    race_app::GameSession session;
    // Capturing begins before open(), so lines logged while the scene loads are counted as well.
    engine::LogCapture log;
};

TEST_F(Spine, AFreshSceneShowsTheMenuTheLevelLabelAndTheStoredName) {
    // Stored before the scene opens, since the label is expected to show it after the first frame.
    session.settings().setString("PlayerName", "Zed");
    open();
    EXPECT_EQ(log.count("False"), 2u);  // the session's and the HUD's view of the round state
    EXPECT_EQ(object("Canvas/LevelText").getComponent<engine::Text>()->getText(), "Race 1");
    EXPECT_EQ(object("Canvas/LevelShadow").getComponent<engine::Text>()->getText(), "Race 1");
    EXPECT_EQ(object("Canvas/NameText").getComponent<engine::Text>()->getText(), "Zed");
    // world().find passes over hidden objects, so a null result here means hidden or absent, while
    // object() also reaches the hidden ones.
    EXPECT_NE(world().find("Canvas/MenuPanel"), nullptr);
    EXPECT_EQ(world().find("Canvas/WinPanel"), nullptr);  // hidden
    EXPECT_EQ(world().find("Canvas/FailPanel"), nullptr);
    EXPECT_EQ(gamemanager::Instance->playerList.size(), 3u);
    EXPECT_EQ(world().find("Effect"), nullptr);  // the win effect waits hidden
}

TEST_F(Spine, CountdownShowsThreeImagesASecondEachThenTheCameraHandsOver) {
    open();
    gamemanager::Instance->StartGameMethod();
    EXPECT_TRUE(gamemanager::levelRepeat);
    EXPECT_EQ(world().find("Canvas/MenuPanel"), nullptr);
    // Joins the names of all visible images, so two showing at once would give "GetSet" and fail
    // the comparison.
    auto shown = [&] {
        std::string which;
        for (const char* image : {"Get", "Set", "Go"})
            if (world().find(std::string("Canvas/Countdown/") + image)) which += image;
        return which;
    };
    // No frame has run since StartGameMethod: the first image is up at once.
    EXPECT_EQ(shown(), "Get");
    seconds(1.0f);
    EXPECT_EQ(shown(), "Set");
    seconds(1.0f);
    EXPECT_EQ(shown(), "Go");
    EXPECT_FALSE(gamemanager::Instance->gameStart);
    seconds(1.0f);
    EXPECT_EQ(shown(), "");
    auto* mainCamera = object("Main Camera").getComponent<CameraFollow>();
    EXPECT_TRUE(mainCamera->move);
    // Read before the hand-over, while the race camera is still at its place in the scene. The
    // player does not move in this test, so the difference of the two positions is the offset
    // expected below.
    const glm::vec3 raceCameraAt = object("RaceCamera").position();
    seconds(3.0f);
    EXPECT_TRUE(log.contains("changecamera!!"));
    EXPECT_TRUE(gamemanager::Instance->gameStart);
    EXPECT_NE(world().find("Canvas/UIPanel"), nullptr);
    EXPECT_EQ(world().find("Main Camera"), nullptr);
    // The race camera took its offset when it was switched on.
    auto* raceCamera = object("RaceCamera").getComponent<CameraFollow>();
    EXPECT_NEAR(glm::distance(raceCamera->_cameraoffset,
                              raceCameraAt - object("partcipants/Player").position()), 0.0f, 1e-3f);
}

TEST_F(Spine, TheRunnerRunsWhileHeldOnlyOnceTheRaceRuns) {
    open();
    press();
    seconds(1.0f);
    EXPECT_NEAR(playerZ(), 0.0f, 1e-3f);  // no race yet: holding does nothing
    release();
    step(1);
    startRace();
    press();
    seconds(2.0f);
    // Two seconds at 10 units a second; the tolerance of 0.5 allows for two or three frames of
    // delay.
    EXPECT_NEAR(playerZ(), 20.0f, 0.5f);
    EXPECT_TRUE(anim().getBool("run"));
    EXPECT_NE(world().find("partcipants/Player/Dust"), nullptr);
    release();
    step(1);
    // Taken after the frame that handles the release, so any later movement would be a failure to
    // stop.
    const float stoppedAt = playerZ();
    seconds(1.0f);
    EXPECT_NEAR(playerZ(), stoppedAt, 1e-3f);
    EXPECT_FALSE(anim().getBool("run"));
    EXPECT_EQ(world().find("partcipants/Player/Dust"), nullptr);
    // The session freezing the player stops it as well.
    gamemanager::Instance->dontmove = true;
    press();
    seconds(1.0f);
    EXPECT_NEAR(playerZ(), stoppedAt, 1e-3f);
}

TEST_F(Spine, AnObstacleKnocksTheRunnerBackToItsRespawnPointAfterTwoSeconds) {
    open();
    startRace();
    press();
    // At 10 units a second the runner would be at 65 by now, so it has met the obstacle at about
    // 5.9 s and has been waiting for roughly 0.6 s.
    seconds(6.5f);  // meets obstacle "2" at z = 60
    EXPECT_TRUE(player().hit);
    EXPECT_TRUE(anim().getBool("push"));
    EXPECT_EQ(session.device().vibrationCount(), 1);
    // A fraction of the course, not a distance: 0.5 of 100 units is the z = 50 expected at the
    // end.
    EXPECT_DOUBLE_EQ(player().respawnCount, 0.5);
    const float hitAt = playerZ();
    EXPECT_GT(hitAt, 58.0f);
    release();
    // About 1.6 s after the hit, still short of the two-second wait; the 1.2 s further down bring
    // it to about 2.8 s, past the respawn.
    seconds(1.0f);
    EXPECT_NEAR(playerZ(), hitAt, 0.01f);  // waits where it was hit
    EXPECT_EQ(session.device().vibrationCount(), 1);  // still overlapping: no second knock-back
    seconds(1.2f);
    EXPECT_TRUE(log.contains("2"));
    EXPECT_FALSE(player().hit);
    EXPECT_FALSE(player().dontMove);
    EXPECT_NEAR(playerZ(), 50.0f, 0.6f);  // element 2 of the table: half the course
}

TEST_F(Spine, ReleasingInASlowDownStretchMakesTheRunnerFallBackFourPercent) {
    open();
    startRace();
    press();
    seconds(3.0f);
    player().SlowDown();
    seconds(1.0f);  // 4 units a second now
    // The follower's position runs from 0 to 1 along the 100-unit course. Three seconds at 10
    // units and one at 4 give about 34 units, or 0.34, so the fall should end near 0.30. It is
    // read before the release, which starts the fall.
    const double fellAt = object("partcipants/Player").getComponent<engine::SplineFollower>()->position();
    release();
    step(1);
    EXPECT_TRUE(log.contains("Died!!"));
    EXPECT_TRUE(anim().getBool("die"));
    EXPECT_FALSE(player().pushBack);
    seconds(2.4f);
    EXPECT_FALSE(anim().getBool("die"));
    EXPECT_FALSE(player().dontMove);
    const double now = object("partcipants/Player").getComponent<engine::SplineFollower>()->position();
    EXPECT_NEAR(now, fellAt - 0.04, 0.01);
    EXPECT_NEAR(playerZ(), static_cast<float>(now) * 100.0f, 0.6f);
}

TEST_F(Spine, WaterTakesTheRunnerToItsSwimOffsetAndPressesToggleStay) {
    open();
    startRace();
    // The trigger is called directly, so the runner need not travel to the pool first.
    player().onTriggerEnter(*object("Pool").getComponent<engine::Collider>());
    press();
    step(1);
    EXPECT_FALSE(anim().getBool("stay"));
    release();
    step(1);
    EXPECT_TRUE(anim().getBool("stay"));
    EXPECT_TRUE(anim().getBool("swim"));
    auto* follower = object("partcipants/Player").getComponent<engine::SplineFollower>();
    EXPECT_FLOAT_EQ(follower->followSpeed, 5.0f);
    EXPECT_FLOAT_EQ(follower->motionOffset.y, 5.52f);
}

TEST_F(Spine, WithThePlacesTakenThePlayersRaceIsOverAndTheRoundStateCleared) {
    open();
    startRace();
    // Set to a non-zero value so that the clearing can be seen; levelRepeat is already true from
    // StartGameMethod.
    gamemanager::killedno = 1;
    gamemanager::Instance->winPos = 2;  // three runners: both places gone
    step(1);
    EXPECT_NE(world().find("Canvas/FailPanel"), nullptr);
    EXPECT_EQ(world().find("Canvas/UIPanel"), nullptr);
    EXPECT_TRUE(player().endgame);
    // The panel is up after the first frame; the animation and the cleared round state are checked
    // one frame later.
    step(1);
    EXPECT_TRUE(anim().getBool("loose"));
    EXPECT_FALSE(gamemanager::levelRepeat);
    EXPECT_EQ(gamemanager::killedno, 0);
    EXPECT_TRUE(gamemanager::Instance->dontmove);
    EXPECT_TRUE(gamemanager::Instance->aS->enabled());
}

TEST_F(Spine, APlayerWhoHasQualifiedNeverSeesTheFailPanel) {
    open();
    startRace();
    // Set before any frame runs with the places gone: without it, this is the situation that ends
    // the player's race in the test above.
    gamemanager::Instance->rotate = true;  // the player took a place
    gamemanager::Instance->winPos = 2;     // and the others took the rest
    step(5);
    EXPECT_EQ(world().find("Canvas/FailPanel"), nullptr);
    EXPECT_FALSE(player().endgame);
    EXPECT_FALSE(anim().getBool("loose"));
    // StartGameMethod set this, and losing would have cleared it.
    EXPECT_TRUE(gamemanager::levelRepeat);  // the level can still advance
}

TEST_F(Spine, AFallNearTheStartPutsTheRunnerBackAtTheStartNotBeforeIt) {
    open();
    startRace();
    press();
    // Ten frames cover about 2 units, position 0.02. Falling back 0.04 would give -0.02, so the
    // result has to be held at exactly 0.
    seconds(0.2f);
    player().SlowDown();
    release();
    step(1);
    seconds(2.4f);
    EXPECT_DOUBLE_EQ(object("partcipants/Player").getComponent<engine::SplineFollower>()->position(), 0.0);
    EXPECT_NEAR(playerZ(), 0.0f, 0.01f);
}

TEST_F(Spine, ARepeatedRoundRemovesTheMarkedRunnerAndItsMeterAndSkipsTheMenu) {
    gamemanager::levelRepeat = true;
    // An index into the runners in scene order: 0 is the player, so 2 is AI2.
    gamemanager::destroyObject = 2;
    open();
    EXPECT_EQ(gamemanager::killedno, 1);
    EXPECT_EQ(object("partcipants").childCount(), 2u);
    EXPECT_EQ(world().find("partcipants/AI2"), nullptr);
    EXPECT_EQ(object("Canvas/UIPanel/Meters").childCount(), 2u);
    EXPECT_EQ(world().find("Canvas/MenuPanel"), nullptr);
    EXPECT_TRUE(object("Main Camera").getComponent<CameraFollow>()->move);
    EXPECT_TRUE(log.contains("2"));  // destroyObject
}

TEST_F(Spine, ARepeatedRoundWithNobodyMarkedStillDropsTheFirstMeter) {
    gamemanager::levelRepeat = true;
    // Runner and meter do not go together here: all three runners stay, while the meter at index 0
    // is removed.
    gamemanager::destroyObject = 0;
    open();
    EXPECT_EQ(object("partcipants").childCount(), 3u);
    EXPECT_EQ(object("Canvas/UIPanel/Meters").childCount(), 2u);
    EXPECT_EQ(world().find("Canvas/UIPanel/Meters/M0"), nullptr);
}

TEST_F(Spine, MetersRankHighestFirstKeepingTiesInOrderAndTheCrownFollowsTheLeader) {
    open();
    step(2);
    auto* hud = canvasmanager::Instance.get();
    // Before the race: scene order, crown on the first meter's runner.
    EXPECT_EQ((*hud->crownPos).parent(), world().find("partcipants/Player"));
    startRace();
    // Runners are placed by hand to fix the order. The player stays at the start and so drops from
    // first to last, while AI1 keeps its lead over AI2 from the earlier ranking.
    object("partcipants/AI1").setPosition({3, 0, 30});
    object("partcipants/AI2").setPosition({-3, 0, 30});  // a tie with AI1
    // Two frames leave time for the meters to take the new positions and for the ranking to read
    // them, whichever updates first.
    step(2);
    ASSERT_EQ(hud->sliders.size(), 3u);
    EXPECT_EQ(hud->sliders[0]->object().name(), "AI1");
    EXPECT_EQ(hud->sliders[1]->object().name(), "AI2");
    EXPECT_EQ(hud->sliders[2]->object().name(), "Player");
    EXPECT_EQ((*hud->crownPos).parent(), world().find("partcipants/AI1"));
    EXPECT_NEAR((*hud->crownPos).position().y, 2.7f, 1e-4f);
    // Past the end point the meter holds 100.
    object("partcipants/AI2").setPosition({0, 0, 150});
    step(2);
    EXPECT_FLOAT_EQ(hud->sliders[0]->value(), 100.0f);
    EXPECT_EQ(hud->sliders[0]->object().name(), "AI2");
}

TEST_F(Spine, SavingAnEmptyNameShowsPlayerAndStoresTheEmptyString) {
    open();
    auto* hud = canvasmanager::Instance.get();
    hud->ChangeMethod();
    EXPECT_NE(world().find("Canvas/NamePanel"), nullptr);
    object("Canvas/NamePanel/NameInput").getComponent<engine::InputField>()->setText("");
    hud->saveName();
    EXPECT_EQ(object("Canvas/NameText").getComponent<engine::Text>()->getText(), "Player");
    EXPECT_TRUE(session.settings().hasKey("PlayerName"));
    // The fallback "x" differs from the expected value, so a missing key could not pass for a
    // stored one.
    EXPECT_EQ(session.settings().getString("PlayerName", "x"), "");
    EXPECT_EQ(world().find("Canvas/NamePanel"), nullptr);
    EXPECT_NE(world().find("Canvas/MenuPanel"), nullptr);
}

TEST_F(Spine, TheWinMoveShowsTheWinPanelOnlyInItsLastStageNearTheLastViewpoint) {
    open();
    startRace();
    // The flag that taking a place sets; setting it by hand starts the win move without a run to
    // the finish.
    gamemanager::Instance->rotate = true;
    seconds(2.9f);
    EXPECT_EQ(world().find("Canvas/WinPanel"), nullptr);
    // 5.9 s in all since the move began; the panel must appear between the two checks.
    seconds(3.0f);
    EXPECT_NE(world().find("Canvas/WinPanel"), nullptr);
    EXPECT_LT(glm::distance(object("RaceCamera").position(), object("CamLast").position()), 3.0f);
}

}  // namespace
}  // namespace race
