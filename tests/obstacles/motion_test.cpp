#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "obstacles/DropStones.h"
#include "obstacles/glovesObs.h"
#include "obstacles/laser.h"
#include "obstacles/punch.h"
#include "obstacles/squareMoveObs.h"
#include "obstacles/stickObs.h"
#include "platform/core/Object.h"
#include "race/ObstacleMotion.h"
#include "tests/obstacles/ObstacleWorld.h"

namespace obstacles::test {
namespace {

using race::ObstacleMotion;

constexpr float kFrame = 0.02f;

struct Sample {
    double time;
    glm::vec3 position;
    glm::quat rotation;
};

class MotionTold : public ObstacleWorld {
protected:
    /// The object's pose every frame for `seconds`.
    std::vector<Sample> record(const engine::Object& o, double seconds) {
        std::vector<Sample> out;
        for (double t = 0.0; t <= seconds; t += kFrame) {
            out.push_back({t, o.position(), o.rotation()});
            frames(1, kFrame);
        }
        return out;
    }

    /// How far the recording strays from the told motion (units, or degrees
    /// for a turn) when the two are lined up as well as they can be: the
    /// recording may start at any moment of a repeating motion.
    static double mismatch(const ObstacleMotion& told, const std::vector<Sample>& real, bool turns) {
        const double cycle = told.kind == ObstacleMotion::Kind::Repeating ? told.seconds : 0.0;
        double best = std::numeric_limits<double>::infinity();
        for (double offset = 0.0; offset <= cycle; offset += 0.005) {
            double worst = 0.0;
            for (const Sample& s : real) {
                const race::ObstaclePose pose = told.poseAt(s.time + offset);
                const double off = turns ? glovesObs::angleBetween(pose.rotation, s.rotation)
                                         : glm::distance(pose.position, s.position);
                worst = std::max(worst, off);
            }
            best = std::min(best, worst);
        }
        return best;
    }
};

// The level checks time runners against the motion each behaviour tells
// them; here each behaviour's own frames are held against what it tells.
TEST_F(MotionTold, ShuttlesAndLoopsTellTheRoundTheirFramesMake) {
    engine::Object& a = object("A", {-3, 1, 0});
    engine::Object& b = object("B", {3, 1, 0});
    engine::Object& stick = object("1", {-3, 1, 0});
    auto& shuttle = stick.addComponent<stickObs>();
    shuttle.startPos = &a;
    shuttle.lastPos = &b;
    shuttle.moveSpeed = 4.0f;
    engine::Object& beam = object("2", {-3, 1, 5});
    auto& sweeper = beam.addComponent<laser>();
    sweeper.startPos = &a;
    sweeper.LastPos = &b;
    sweeper.speed = 6.0f;
    engine::Object& ways = object("Ways");
    for (const glm::vec3 c : {glm::vec3(0, 0, 4), glm::vec3(4, 0, 4), glm::vec3(4, 0, 0), glm::vec3(0, 0, 0)})
        object("Way", c, &ways);
    engine::Object& block = object("3");
    auto& square = block.addComponent<squareMoveObs>();
    square.pathWays = &ways;

    const ObstacleMotion stickTold = shuttle.motion(), laserTold = sweeper.motion(), squareTold = square.motion();
    EXPECT_NEAR(stickTold.seconds, 12.0 / 4.0, 1e-6);
    EXPECT_NEAR(laserTold.seconds, 12.0 / 6.0, 1e-6);
    EXPECT_NEAR(squareTold.seconds, 4.0 / 5 + 4.0 / 5 + 4.0 / 10 + 4.0 / 10, 1e-6);
    frames(100, kFrame);  // past the first leg, from where the scene put them
    std::vector<Sample> stickReal, laserReal, squareReal;
    for (double t = 0.0; t <= 3.0; t += kFrame) {
        stickReal.push_back({t, stick.position(), stick.rotation()});
        laserReal.push_back({t, beam.position(), beam.rotation()});
        squareReal.push_back({t, block.position(), block.rotation()});
        frames(1, kFrame);
    }
    // Each leg ends within 0.1 of its marker, so a frame-stepped round is a
    // little shorter than the told one.
    EXPECT_LT(mismatch(stickTold, stickReal, false), 0.2);
    EXPECT_LT(mismatch(laserTold, laserReal, false), 0.2);
    EXPECT_LT(mismatch(squareTold, squareReal, false), 0.3);
}

TEST_F(MotionTold, SpinnersTellTheTurnsTheirFramesMake) {
    engine::Object& fist = object("1");
    fist.addComponent<punch>();
    engine::Object& glove = object("2", {5, 0, 0});
    auto& gloves = glove.addComponent<glovesObs>();
    const ObstacleMotion punchTold = fist.getComponent<punch>()->motion();
    const ObstacleMotion glovesTold = gloves.motion();
    EXPECT_NEAR(punchTold.seconds, 360.0 / 140.0, 1e-6);
    // Eased onto each quarter turn, then a 2 s pause spinning 120 degrees:
    // the next quarter is 30 degrees back, four of them a round.
    EXPECT_NEAR(glovesTold.seconds, 4 * (std::log(30.0) / 3.0 + 2.0), 1e-6);

    frames(400, kFrame);  // the gloves' first turn starts from the scene's heading
    std::vector<Sample> punchReal, glovesReal;
    for (double t = 0.0; t <= glovesTold.seconds; t += kFrame) {
        punchReal.push_back({t, fist.position(), fist.rotation()});
        glovesReal.push_back({t, glove.position(), glove.rotation()});
        frames(1, kFrame);
    }
    EXPECT_LT(mismatch(punchTold, punchReal, true), 2.0);
    EXPECT_LT(mismatch(glovesTold, glovesReal, true), 6.0);
}

TEST_F(MotionTold, AStoneTellsItsDropAndRise) {
    engine::Object& dropper = object("Stones", {0, 4, 0});
    engine::Object& stone = object("1", glm::vec3(0.0f), &dropper);
    stone.setLocalPosition({1, 3, 0});
    auto& drop = stone.addComponent<DropStones>();
    drop.valueY = 0.0f;
    const ObstacleMotion told = drop.motion();
    ASSERT_EQ(told.kind, ObstacleMotion::Kind::Once);
    EXPECT_NEAR(told.seconds, 3.0 / 10 + 3.0 / 20, 1e-6);
    EXPECT_EQ(told.poseAt(0.3).position, glm::vec3(1, 4, 0)) << "the lowest point, in the world";
    const auto real = record(stone, told.seconds - kFrame);
    EXPECT_LT(mismatch(told, real, false), 0.05);
}

}  // namespace
}  // namespace obstacles::test
