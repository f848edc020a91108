/*
 * Tests the timed release of stones by an armed dropper, and the fall and return of a single
 * stone. The fixture builds a root carrying the dropper with the stones as its children, and run()
 * steps the world while noting when each stone first reports that it has started. The release
 * tests build the dropper, arm it, then run, and compare the noted times with childNo and the
 * "Hello" lines in the log.
 */
#include <gtest/gtest.h>

#include <vector>

#include "obstacles/DropStones.h"
#include "obstacles/DropperCue.h"
#include "obstacles/stoneobs.h"
#include "platform/core/Object.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

class StonesTest : public ObstacleWorld {
protected:
    /// A dropper with `count` switched-off stones 3 units above their drop height.
    stoneobs& dropper(int count) {
        engine::Object& root = object("Stones", {0, 10, 0});
        for (int i = 0; i < count; ++i) {
            // World height 13 under a root at height 10 is a local height of 3, so with valueY at
            // 0 the stone has 3 units to fall.
            engine::Object& stone = object("3", {0, 13, static_cast<float>(i)}, &root);
            auto& drop = stone.addComponent<DropStones>();
            drop.valueY = 0.0f;
            // Switched off before any frame runs, so that started() turning true marks the
            // release.
            drop.setEnabled(false);
            stones.push_back(&drop);
        }
        return root.addComponent<stoneobs>();
    }

    /// Steps until `seconds` have passed, noting the game time each stone is switched on.
    void run(double seconds, std::vector<double>& released) {
        // -1 marks a stone not yet released; game times are never negative, so the first time
        // noted is kept.
        released.resize(stones.size(), -1.0);
        const double end = world.time().time + seconds;
        // The small margin keeps rounding in the summed time from adding an extra frame.
        while (world.time().time < end - 1e-9) {
            frames(1);
            for (std::size_t i = 0; i < stones.size(); ++i)
                if (released[i] < 0.0 && stones[i]->started()) released[i] = world.time().time;
        }
    }

    std::vector<DropStones*> stones;
};

TEST_F(StonesTest, FiveStonesGoInChildOrderAboutAFifthOfASecondApart) {
    stoneobs& drops = dropper(5);
    frames(10);
    EXPECT_EQ(drops.childNo, 0);  // not armed: nothing happens
    drops.TurnOnBool();
    const double armed = world.time().time;
    std::vector<double> released;
    run(3.0, released);
    // Counting from the moment of arming makes the first stone wait its 0.2 s as well.
    double previous = armed;
    for (std::size_t i = 0; i < released.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(released[i], 0.0);
        EXPECT_GE(released[i] - previous, 0.2 - 1e-6);
        EXPECT_LE(released[i] - previous, 0.2 + 0.045);  // the wait, and the frame that starts it
        previous = released[i];
    }
    EXPECT_EQ(drops.childNo, 5);
    EXPECT_EQ(log.count("Hello"), 5u);
}

TEST_F(StonesTest, ArmingAgainWhileAReleaseIsPendingOverlapsAndStillReleasesEachStoneOnce) {
    stoneobs& drops = dropper(3);
    drops.TurnOnBool();
    frames(1);  // the first release is waiting
    drops.TurnOnBool();
    std::vector<double> released;
    run(3.0, released);
    EXPECT_NEAR(released[1] - released[0], 0.02, 0.021);  // a frame apart, not a wait
    // The overlapping releases outrun the stones: the last finds none left.
    EXPECT_EQ(drops.childNo, 3);
    EXPECT_EQ(log.count("Hello"), 3u);
}

TEST_F(StonesTest, ADropperWithNothingLeftReleasesNothing) {
    stoneobs& drops = dropper(2);
    // childNo is the index of the next child to release, so 2 is already past the last of two
    // stones.
    drops.childNo = 2;
    drops.TurnOnBool();
    std::vector<double> released;
    run(1.0, released);
    EXPECT_LT(released[0], 0.0);
    EXPECT_LT(released[1], 0.0);
    EXPECT_EQ(log.count("Hello"), 0u);
}

TEST_F(StonesTest, RunnersCueArmsTheDropperItIsGivenAndRefusesAnythingElse) {
    stoneobs& drops = dropper(1);
    auto& cue = object("Runner").addComponent<DropperCue>();
    cue.ArmDropper(object("Tree"));
    EXPECT_EQ(log.lines().size(), 1u);
    cue.ArmDropper(drops.object());
    EXPECT_TRUE(drops.strt);
}

TEST_F(StonesTest, StoneDropsToItsHeightRisesTwiceAsFastAndSwitchesOff) {
    dropper(1);
    DropStones& stone = *stones[0];
    stone.setEnabled(true);
    double landed = -1.0;
    double home = -1.0;
    while (world.time().time < 1.0) {
        frames(1);
        // started() is asked as well, so that the value of down before the stone's first frame is
        // not taken for a landing.
        if (landed < 0.0 && stone.started() && !stone.down) landed = world.time().time;
        if (home < 0.0 && !stone.enabled()) home = world.time().time;
    }
    // 3 units in 0.3 s is 10 units/s down; the way back at 20 units/s takes 0.15 s. Both allow
    // about one frame.
    EXPECT_NEAR(landed, 0.3, 0.021);
    EXPECT_NEAR(home - landed, 0.15, 0.021);
    EXPECT_EQ(stone.newPos, glm::vec3(0, 0, 0));
    EXPECT_NEAR(glm::distance(stone.object().localPosition(), glm::vec3(0, 3, 0)), 0.0f, 0.1f);
    frames(10);  // switched off, it stays at rest
    EXPECT_NEAR(glm::distance(stone.object().localPosition(), glm::vec3(0, 3, 0)), 0.0f, 0.1f);
}

}  // namespace
}  // namespace obstacles::test
