/*
 * Checks obstacles that move along a path or turn in steps: a stick between two markers, a block
 * on a loop of way points and a glove that turns, pauses and spins. The tests step the world by
 * known times and compare positions and angles with the distance the speed allows. They also read
 * the components' own state, such as change, count and rotate, to see on which frame a phase ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "obstacles/glovesObs.h"
#include "obstacles/squareMoveObs.h"
#include "obstacles/stickObs.h"
#include "platform/core/Object.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

using Movers = ObstacleWorld;

TEST_F(Movers, StickStartsTowardsStartPosAndTakesTwoSecondsALeg) {
    engine::Object& start = object("Start", {-3, 0, 0});
    engine::Object& last = object("Last", {3, 0, 0});
    engine::Object& stick = object("1", {3, 0, 0});
    auto& shuttle = stick.addComponent<stickObs>();
    shuttle.startPos = &start;
    shuttle.lastPos = &last;
    // The leg is 6 units long, so eight steps of 0.75 land on the marker, and change flips on the
    // arriving frame.
    frames(7, 0.25f);  // 0.75 units a frame
    EXPECT_FALSE(shuttle.change);
    frames(1, 0.25f);
    EXPECT_TRUE(shuttle.change);
    EXPECT_EQ(stick.position(), start.position());
    frames(8, 0.25f);
    EXPECT_FALSE(shuttle.change);
    EXPECT_EQ(stick.position(), last.position());
}

TEST_F(Movers, SquareLoopUsesFiveThenTenAndIdlesOneTickBeforeStartingOver) {
    engine::Object& ways = object("Ways");
    const std::vector<glm::vec3> corners{{0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {0, 0, 0}};
    for (const glm::vec3& c : corners) object("Way", c, &ways);
    engine::Object& block = object("5");
    auto& mover = block.addComponent<squareMoveObs>();
    mover.pathWays = &ways;

    // -1 marks a leg on which no whole step was measured, so a skipped leg fails the comparison
    // below.
    std::vector<float> speedOfLeg(4, -1.0f);
    int idleTicks = 0;
    for (int frame = 0; frame < 200 && idleTicks == 0; ++frame) {
        const glm::vec3 before = block.position();
        // Read before the step: a different count afterwards means the block arrived and its last
        // step may have been shorter. A count of 4 is past the last corner and stands for the idle
        // tick.
        const int leg = mover.count;
        frames(1, 0.1f);
        const float moved = glm::distance(before, block.position());
        if (leg == 4) {
            ++idleTicks;
            EXPECT_EQ(moved, 0.0f);
            EXPECT_EQ(mover.count, 0);
        } else if (mover.count == leg) {  // a whole step, not the arriving one
            EXPECT_NEAR(moved, mover.moveSpeed * 0.1f, 1e-4f);
            speedOfLeg[static_cast<std::size_t>(leg)] = mover.moveSpeed;
        }
    }
    EXPECT_EQ(speedOfLeg, (std::vector<float>{5, 5, 10, 10}));
    EXPECT_EQ(idleTicks, 1);
    frames(1, 0.1f);  // then back towards the first way point
    // One step of 0.1 s at the first leg's speed of 5 covers 0.5 units from the last corner.
    EXPECT_NEAR(glm::distance(block.position(), corners[3]), 0.5f, 1e-4f);
}

TEST_F(Movers, SquareWithoutWayPointsStandsStill) {
    engine::Object& block = object("5", {1, 2, 3});
    block.addComponent<squareMoveObs>().pathWays = &object("Ways");
    frames(20);
    EXPECT_EQ(block.position(), glm::vec3(1, 2, 3));
}

class GloveTest : public ObstacleWorld {
protected:
    static float yawError(const engine::Object& o, float yaw) {
        return glovesObs::angleBetween(o.rotation(), engine::eulerToQuat({0, yaw, 0}));
    }
};

TEST_F(GloveTest, PausesWithinADegreeOfTheQuarterTurnSpinsThenAimsAQuarterFurther) {
    engine::Object& glove = object("4");
    auto& gloves = glove.addComponent<glovesObs>();
    float lastError = 0.0f;
    while (gloves.rotate && world.time().time < 10.0) {
        // Taken before each step, so after the loop it holds the error one frame before the pause
        // began.
        lastError = yawError(glove, -90.0f);
        frames(1);
    }
    ASSERT_FALSE(gloves.rotate);
    EXPECT_LT(yawError(glove, -90.0f), 1.0f);
    EXPECT_GE(lastError, 1.0f);  // the pause began on the first frame within a degree
    EXPECT_TRUE(gloves.handleScale);

    const glm::quat paused = glove.rotation();
    frames(50);  // 1 s of the pause: a spin of -60 degrees about its own up axis
    EXPECT_NEAR(glovesObs::angleBetween(glove.rotation(), paused), 60.0f, 0.5f);
    EXPECT_TRUE(gloves.handleScale);
    // 80 frames make 1.6 s: the spin is over but the pause still holds. The next 21 reach 2.02 s,
    // when turning resumes towards -180.
    frames(30);
    EXPECT_FALSE(gloves.handleScale);
    EXPECT_FALSE(gloves.rotate);
    frames(21);
    EXPECT_TRUE(gloves.rotate);
    EXPECT_EQ(gloves.value, -180);
}

TEST_F(GloveTest, AFrameLongerThanAThirdOfASecondLandsOnTheTarget) {
    // Raised above the 0.5 s step used below, so that the step is not longer than the permitted
    // frame.
    world.time().maximumDeltaTime = 1.0f;
    engine::Object& glove = object("4");
    auto& gloves = glove.addComponent<glovesObs>();
    frames(1, 0.5f);
    EXPECT_LT(yawError(glove, -90.0f), 1e-3f);
    EXPECT_FALSE(gloves.rotate);
}

}  // namespace
}  // namespace obstacles::test
