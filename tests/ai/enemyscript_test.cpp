/*
 * Checks the AI runners on the course: their names, the look-ahead ray, knock-backs, water, random
 * stops and losing. Tests open the small round, set gameStart or winPos on the manager, and step
 * the world or call the runner's events directly. Results are read from the behaviour's own
 * booleans, the animator flags and the spline follower. Runner 0 is the player, so loops over AI
 * runners begin at 1. Several waits end just before and just after a limit, which pins the timing
 * to a few frames.
 */
#include <algorithm>
#include <set>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "race/RoundFixture.h"

namespace ai {
namespace {

using race::gamemanager;

/// The runners' course behaviour in the small round: runner 1 (AI, lane x = -3),
/// runner 2 (x = 3), runner 3 (x = -6).
class AiRunner : public race::test::RoundScene {
protected:
    /// An "enemy" trigger box (1 deep) whose near face is `distance` ahead of
    /// runner i's look-ahead point.
    void placeAhead(const std::string& path, std::size_t i, float distance) {
        const glm::vec3 eye = runner(i).find("RayPos")->position();
        // The 0.5 is half the box's depth, since setPosition() places the centre: for a distance
        // of 2.9 the centre lies 3.4 ahead and the near face 2.9.
        object(path).setPosition({eye.x, 1.25f, eye.z + distance + 0.5f});
    }
    engine::Object& addEnemy(const std::string& name) {
        engine::Object& box = world().createObject(name);
        box.setTag("enemy");
        box.setLocalScale({2.0f, 2.5f, 1.0f});
        // Parked far outside the lanes, so the box touches no ray or runner until a test moves it
        // or passes its collider on.
        box.setPosition({80.0f, 1.25f, 0.0f});
        box.addComponent<engine::BoxCollider>().setTrigger(true);
        return box;
    }
    bool following(std::size_t i) { return follower(i).follow; }
    bool dustShown(std::size_t i) { return runner(i).child(1)->activeSelf(); }
};

TEST_F(AiRunner, EachTakesADifferentNameFromTheFirstNineLeftAndRemovesIt) {
    const std::vector<std::string> all = {"Ava", "Milo", "Zara", "Leo",  "Nina", "Otto",
                                          "Ruby", "Finn", "Ivy", "Hugo", "Luna"};
    open();
    std::set<std::string> taken;
    for (std::size_t i = 1; i <= 3; ++i) {
        const std::string& name = runner(i).name();
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
        EXPECT_EQ(std::count(manager().randomNames.begin(), manager().randomNames.end(), name), 0) << name;
        taken.insert(name);
    }
    EXPECT_EQ(taken.size(), 3u);
    // Eleven names less three drawn leaves eight; the player draws none.
    EXPECT_EQ(manager().randomNames.size(), all.size() - 3);
    EXPECT_EQ(runner(0).name(), "Player");
}

TEST_F(AiRunner, WithTooFewNamesTheDrawStaysInRangeAndARunnerLeftWithoutOneKeepsItsOwn) {
    open(false);
    // Swapped in before the first step, because the runners draw their names during it. Runner 1
    // takes the only entry, and the other two find the list empty.
    manager().randomNames = {"Solo"};
    step(1);
    EXPECT_EQ(runner(1).name(), "Solo");
    EXPECT_EQ(runner(2).name(), "AI2");
    EXPECT_EQ(runner(3).name(), "AI3");
    EXPECT_TRUE(manager().randomNames.empty());
    EXPECT_TRUE(log.contains("AI runner \"AI3\" keeps its name: randomNames has no entry left"));
}

TEST_F(AiRunner, StandsUntilTheRaceStartsButLosesAsSoonAsThePlacesAreTaken) {
    open();
    step(30);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_NEAR(runner(i).position().z, 0.0f, 1e-4f);
        EXPECT_FALSE(following(i));
    }
    // gameStart is still false here, so losing must not depend on the race having begun. Setting
    // it afterwards must not move a runner that is already over.
    manager().winPos = 3;  // four runners: every place is taken
    step(1);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_TRUE(course(i).over) << i;
        EXPECT_TRUE(anim(i).getBool("loose")) << i;
    }
    // Each wrote its sibling index; the last one to lose is the one kept.
    EXPECT_TRUE(log.contains("1") && log.contains("2") && log.contains("3"));
    EXPECT_EQ(gamemanager::destroyObject, 3);
    manager().gameStart = true;
    step(10);
    EXPECT_FALSE(following(1));
    EXPECT_NEAR(runner(1).position().z, 0.0f, 1e-4f);
}

TEST_F(AiRunner, TheLookAheadRayHaltsForAnEnemyWithinThreeUnitsAndOnlyWhileItIsThere) {
    open();
    engine::Object& far = addEnemy("4");
    // 2.9 and 3.1 lie on either side of the ray's reach of 3, so runner 1 halts and runner 2 runs.
    placeAhead("3", 1, 2.9f);
    placeAhead("4", 2, 3.1f);
    placeAhead("Wall", 3, 2.0f);  // not an obstacle: running on from the start is unchanged
    step(1);
    manager().gameStart = true;
    step(1);
    EXPECT_FALSE(following(1));
    EXPECT_FALSE(anim(1).getBool("run"));
    EXPECT_FALSE(dustShown(1));
    EXPECT_TRUE(following(2));
    EXPECT_TRUE(anim(2).getBool("run"));
    EXPECT_TRUE(dustShown(2));
    EXPECT_TRUE(following(3));
    EXPECT_FALSE(anim(3).getBool("run"));  // the wall's tick left the start's "run" off

    // Something that is no obstacle in front of a halted runner keeps it halted.
    far.setPosition({80.0f, 1.25f, 0.0f});
    // The wall arrives and the enemy leaves between two steps, so no tick sees a clear ray that
    // would set the runner off.
    placeAhead("Wall", 1, 2.0f);
    object("3").setPosition({-80.0f, 1.25f, 0.0f});
    step(3);
    EXPECT_FALSE(following(1));
    // The first tick with a clear ray sets it off again.
    object("Wall").setPosition({-60.0f, 1.25f, 0.0f});
    step(1);
    EXPECT_TRUE(following(1));
    EXPECT_TRUE(anim(1).getBool("run"));
}

// The animator flags expected after a hit, for the state the runner was in when it was struck.
struct KnockBackCase {
    const char* state;
    bool die, push, restart;
};

TEST_F(AiRunner, AKnockBackFallsAsTheRunnersStateSays) {
    const KnockBackCase cases[] = {
        {"running", true, false, false}, {"crouching", false, false, true},
        {"jumping", false, true, false}, {"crawling", true, true, false},
        {"swimming", true, false, false},
    };
    for (const KnockBackCase& c : cases) {
        // Opens the round anew for each case, so a flag raised by one state, such as "restart"
        // from crouching, cannot show up in the next.
        open();
        enemyscript& ai = course(1);
        const std::string state = c.state;
        if (state == "crouching") ai.CrouchStartMethod();
        if (state == "jumping") ai.JumpMethod();
        if (state == "crawling") ai.CrawlMethodStart();
        // Water is entered through its trigger, the other states through their event methods;
        // "running" needs no preparation.
        if (state == "swimming") ai.onTriggerEnter(component<engine::Collider>("Pool"));
        ai.onTriggerEnter(enemy());
        EXPECT_EQ(anim(1).getBool("die"), c.die) << c.state;
        EXPECT_EQ(anim(1).getBool("push"), c.push) << c.state;
        EXPECT_EQ(anim(1).getBool("restart"), c.restart) << c.state;
        EXPECT_FALSE(anim(1).getBool("run")) << c.state;
        EXPECT_TRUE(ai.hit && ai.wait && ai.dontMove) << c.state;
        EXPECT_FALSE(ai.crouch || ai.crawl) << c.state;
        EXPECT_FALSE(following(1)) << c.state;
        if (state == "jumping") {
            EXPECT_TRUE(ai.jump);  // until the jump's exit event
            EXPECT_FALSE(anim(1).getBool("jump"));
            EXPECT_FLOAT_EQ(follower(1).followSpeed, 9.9f);
        }
    }
}

TEST_F(AiRunner, AKnockedBackRunnerReturnsAtItsObstaclesRespawnPointAfterTwoSeconds) {
    open();
    engine::Object& one = addEnemy("1");
    manager().gameStart = true;
    step(1);
    enemyscript& ai = course(1);
    // The obstacle's name is its number, and the table counts from 0, so "3" reads entry 2.
    ai.onTriggerEnter(enemy());  // obstacle 3: entry 2 of the table, 0.3
    EXPECT_DOUBLE_EQ(ai.respawnCount, 0.3);
    ai.onTriggerEnter(*one.getComponent<engine::Collider>());  // ignored during the knock-back
    EXPECT_DOUBLE_EQ(ai.respawnCount, 0.3);
    // Losing is held back while hit is set: over is still false at 1.9 s and true at 2.02 s, once
    // the respawn has cleared hit.
    ai.loose = true;  // waits for the end of the knock-back
    seconds(1.9);
    EXPECT_TRUE(ai.hit);
    EXPECT_FALSE(ai.over);
    seconds(0.12);
    EXPECT_FALSE(ai.hit || ai.wait || ai.dontMove);
    // Position 0.3 of the course is z = 30 here, and x = -3 shows that the runner came back in its
    // own lane.
    EXPECT_NEAR(runner(1).position().z, 30.0f, 0.01f);
    EXPECT_NEAR(runner(1).position().x, -3.0f, 0.01f);
    EXPECT_DOUBLE_EQ(follower(1).position(), 0.3);
    EXPECT_EQ(log.count("3"), 1u);
    EXPECT_TRUE(ai.over);  // the first tick after the respawn
}

TEST_F(AiRunner, ALaserHitDuringAKnockBackStartsASecondRespawn) {
    open();
    engine::Object& one = addEnemy("1");
    enemyscript& ai = course(1);
    ai.onTriggerEnter(enemy());
    seconds(0.5);
    // Counted from the first hit, the laser strikes at 0.5 s, so the two respawns fall due at 2.0
    // and 2.5 s. The checks at 2.1 and 2.6 s see one and then two, both using the laser's target.
    ai.LaserMethod(one);  // takes over the target: entry 0
    EXPECT_TRUE(anim(1).getBool("die"));
    seconds(1.6);
    EXPECT_EQ(log.count("1"), 1u);  // the knock-back's respawn, now to the laser's point
    EXPECT_DOUBLE_EQ(follower(1).position(), 0.1);
    seconds(0.5);
    EXPECT_EQ(log.count("1"), 2u);
}

TEST_F(AiRunner, WaterSlowsAndLowersTheRunnerAndLeavingItRestoresBothInItsLane) {
    open();
    enemyscript& ai = course(2);
    ai.onTriggerEnter(component<engine::Collider>("Pool"));
    EXPECT_TRUE(ai.swim);
    EXPECT_TRUE(anim(2).getBool("swim"));
    EXPECT_FLOAT_EQ(follower(2).followSpeed, 5.0f);
    EXPECT_FLOAT_EQ(follower(2).motionOffset.y, 5.52f);
    ai.onTriggerEnter(component<engine::Collider>("PoolExit"));
    EXPECT_FALSE(ai.swim);
    EXPECT_FALSE(anim(2).getBool("swim"));
    EXPECT_FLOAT_EQ(follower(2).followSpeed, 10.0f);
    // Only the height changes, 5.52 in water against 6.02 on land; the sideways offset of 3 must
    // survive both changes.
    EXPECT_FLOAT_EQ(follower(2).motionOffset.y, 6.02f);
    EXPECT_FLOAT_EQ(follower(2).motionOffset.x, 3.0f);
}

TEST_F(AiRunner, ARandomStopLastsOneToTwoAndAHalfSecondsOfGameTime) {
    open();
    manager().gameStart = true;
    step(1);
    enemyscript& ai = course(1);
    double shortest = 10.0;
    double longest = 0.0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ai.callOperation("RandomStop"));
        EXPECT_TRUE(ai.wait);
        EXPECT_FALSE(following(1));
        const double from = world().time().time;
        while (ai.wait) step(1);
        const double lasted = world().time().time - from;
        EXPECT_GE(lasted, 1.0 - 1e-6);
        // The stop can end only on a frame, so the longest draw of 2.5 s may last one frame of
        // 0.02 s more.
        EXPECT_LE(lasted, 2.5 + 0.02 + 1e-6);  // ends on the frame the wait is over
        shortest = std::min(shortest, lasted);
        longest = std::max(longest, lasted);
        EXPECT_TRUE(following(1));
        EXPECT_TRUE(anim(1).getBool("run"));
    }
    // A stop of constant length cannot be both under 1.5 and over 2.0 s, so the twenty draws must
    // really vary.
    EXPECT_LT(shortest, 1.5);
    EXPECT_GT(longest, 2.0);
}

TEST_F(AiRunner, ARunnerThatLosesDuringARandomStopStaysStopped) {
    open();
    manager().gameStart = true;
    step(1);
    ASSERT_TRUE(course(1).callOperation("RandomStop"));
    course(1).loose = true;
    step(1);
    EXPECT_TRUE(course(1).over);
    // 3 s outlasts the longest possible stop, so its end has come: it clears wait but must not set
    // a runner that has lost going again.
    seconds(3.0);
    EXPECT_FALSE(course(1).wait);
    EXPECT_FALSE(following(1));
    EXPECT_FALSE(anim(1).getBool("run"));
    EXPECT_FALSE(dustShown(1));
}

}  // namespace
}  // namespace ai
