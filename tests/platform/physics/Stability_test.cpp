/*
 * Runs a PhysicsWorld through scenarios where a contact solver tends to fail: long rest, a seam
 * between two boxes, hard landings and a crowd pressed against a wall. Each test builds its own
 * world, adds static shapes and moving bodies, then steps by kDt and reads positions back. Limits
 * on height and overlap are checked after each step or through a running minimum and maximum, so a
 * brief error fails the test even if the bodies recover by the end. Resting speed is judged only
 * after the last step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"

namespace engine::physics {
namespace {

using test::kDt;
using test::kRunnerRadius;
using test::kRunnerStandY;

TEST(PhysicsStability, RunnerStandsOnFloorForTenSecondsWithinOneCentimetre) {
    PhysicsWorld world;
    test::addFloor(world);
    const test::Runner runner = test::addRunner(world, {3, kRunnerStandY, -2});
    // Both extremes start at the spawn height and widen with each step, so one bad step in the 500
    // is remembered until the checks after the loop.
    float lowest = kRunnerStandY;
    float highest = kRunnerStandY;
    for (int i = 0; i < 500; ++i) {
        world.step(kDt);
        const glm::vec3 p = world.position(runner.body);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        ASSERT_NEAR(p.x, 3.0f, 1e-3f);
        ASSERT_NEAR(p.z, -2.0f, 1e-3f);
    }
    EXPECT_GT(lowest, kRunnerStandY - 0.01f);
    EXPECT_LT(highest, kRunnerStandY + 0.01f);
    EXPECT_LT(glm::length(world.velocity(runner.body)), 0.01f);
}

TEST(PhysicsStability, RunnerCrossesSeamBetweenFloorBoxesWithoutBump) {
    PhysicsWorld world;
    for (const float z : {-5.0f, 5.0f}) {
        // The half depth of 5 around z = -5 and z = 5 makes the tiles span -10 to 0 and 0 to 10,
        // so they meet at z = 0. Their tops lie at -0.5 + 0.5 = 0.
        ShapeDef tile = ShapeDef::box({2, 0.5f, 5});
        tile.position = {0, -0.5f, z};
        (void)world.createStaticShape(tile);
    }
    const test::Runner runner = test::addRunner(world, {0, kRunnerStandY, -3});
    for (int i = 0; i < 60; ++i) {  // a run controller sets the forward speed each step
        // The current vertical speed is fed back unchanged. Writing 0 instead would wipe out an
        // upward kick from the seam at the next step and could hide the bump.
        ASSERT_TRUE(world.setVelocity(runner.body, {0, world.velocity(runner.body).y, 7}));
        world.step(kDt);
        ASSERT_NEAR(world.position(runner.body).y, kRunnerStandY, 1e-3f) << "step " << i;
    }
    // Getting from z = -3 to beyond 5 takes 8 units, so passing this check proves the seam at 0
    // was really crossed.
    EXPECT_GT(world.position(runner.body).z, 5.0f);
}

TEST(PhysicsStability, DroppedSphereComesToRestOnBox) {
    struct Case {
        std::string name;
        float dropHeight;
        float yawDegrees;
        glm::vec3 halfExtents;
    };
    const Case cases[] = {
        {"short drop on floor", 0.5f, 0.0f, {5, 0.5f, 5}},
        {"high drop on floor", 20.0f, 0.0f, {5, 0.5f, 5}},
        {"drop on turned thin plank", 5.0f, 30.0f, {1, 0.1f, 3}},
    };
    for (const Case& c : cases) {
        PhysicsWorld world;
        ShapeDef boxDef = ShapeDef::box(c.halfExtents);
        boxDef.position = {0, 1, 0};
        boxDef.rotation = glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0));
        (void)world.createStaticShape(boxDef);
        // The box centre is at height 1, so the thin plank's top is 1 + 0.1 = 1.1 and a ball of
        // radius 0.5 rests with its centre at 1.6.
        const float top = 1.0f + c.halfExtents.y;
        // dropHeight is the gap under the ball, not the height of its centre: the short drop has
        // its top at 1.5 and starts the centre at 1.5 + 0.5 + 0.5 = 2.5. The sideways offset is
        // about 0.36 from the box centre, less than the smallest horizontal half extent of 1, so
        // the ball lands on the box at any yaw.
        const BodyId ball = test::addBody(world, {0.2f, top + 0.5f + c.dropHeight, 0.3f});
        (void)world.createShape(ball, ShapeDef::sphere(0.5f));
        float lowest = 1e9f;
        for (int i = 0; i < 250; ++i) {
            world.step(kDt);
            lowest = std::min(lowest, world.position(ball).y);
        }
        EXPECT_NEAR(world.position(ball).y, top + 0.5f, 0.01f) << c.name;
        // An impact may press the ball in by up to 0.3 for a moment. On the plank the centre must
        // therefore stay above 1.3, which is still over its top at 1.1.
        EXPECT_GT(lowest, top + 0.5f - 0.3f) << c.name << ": sank far into the box";
        EXPECT_LT(glm::length(world.velocity(ball)), 0.01f) << c.name;
    }
}

/// Runners shoved along +Z every step, with sideways jostling, into a wall.
class JostlingRunners : public ::testing::TestWithParam<bool> {};

TEST_P(JostlingRunners, NeverTunnelThroughEachOtherTheFloorOrTheWall) {
    const bool singleFile = GetParam();
    PhysicsWorld world;
    test::addFloor(world);
    constexpr float kWallFace = 8.0f;
    ShapeDef wall = ShapeDef::box({10, 2, 0.25f});
    // The centre is set back by the wall's half depth, so the face towards the runners lies
    // exactly at kWallFace.
    wall.position = {0, 2, kWallFace + 0.25f};
    (void)world.createStaticShape(wall);

    std::vector<test::Runner> runners;
    for (int i = 0; i < 8; ++i) {
        // In single file the runners stand 0.8 apart from z = 0 back to -5.6, with x cycling
        // through 0, 0.05 and 0.1 so they are not perfectly aligned. Side by side they stand 0.72
        // apart from x = -2.88 to 2.16.
        const glm::vec3 start =
            singleFile ? glm::vec3(0.05f * static_cast<float>(i % 3), kRunnerStandY,
                                   -0.8f * static_cast<float>(i))
                       : glm::vec3(0.72f * static_cast<float>(i - 4), kRunnerStandY, 0.0f);
        runners.push_back(test::addRunner(world, start));
    }
    // The fixed seed repeats the same engine sequence on each run, so a failure at a given step
    // can be reproduced with the same standard library.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> sideways(-0.3f, 0.3f);
    for (int stepIndex = 0; stepIndex < 250; ++stepIndex) {
        for (std::size_t i = 0; i < runners.size(); ++i) {
            // Each runner drives towards its own run speed (the back ones faster, so the file
            // piles up) and keeps shoving hard when blocked.
            const float runSpeed = 6.0f + 0.25f * static_cast<float>(i);
            // Only the forward push is capped. Runner 4 aims for speed 7: at 6.8 it gets 0.2,
            // blocked at 0 it gets 0.5, and above 7 the value turns negative and slows it down.
            const float deltaV = std::min(0.5f, runSpeed - world.velocity(runners[i].body).z);
            ASSERT_TRUE(world.applyImpulse(runners[i].body,
                                           70.0f * glm::vec3(sideways(rng), 0.0f, deltaV)));
        }
        // Taken after the impulses and just before the step, so the swap check below compares
        // offsets across exactly one step.
        std::vector<glm::vec3> before;
        for (const auto& r : runners) before.push_back(world.position(r.body));
        world.step(kDt);
        for (std::size_t i = 0; i < runners.size(); ++i) {
            const glm::vec3 p = world.position(runners[i].body);
            ASSERT_GT(p.y, kRunnerStandY - 0.02f) << "runner " << i << " sank, step " << stepIndex;
            ASSERT_LT(p.y, kRunnerStandY + 0.05f)
                << "runner " << i << " popped up, step " << stepIndex;
            ASSERT_LT(p.z, kWallFace - kRunnerRadius + 0.02f)
                << "runner " << i << " in the wall, step " << stepIndex;
            for (std::size_t j = i + 1; j < runners.size(); ++j) {
                const glm::vec3 q = world.position(runners[j].body);
                // Height is left out of the distance, so a runner that rises a little cannot pass
                // as separated from the one beneath it.
                ASSERT_GT(glm::length(glm::vec3(p.x - q.x, 0, p.z - q.z)),
                          2.0f * kRunnerRadius - 0.03f)
                    << "runners " << i << " and " << j << " overlap, step " << stepIndex;
                // Passing through each other within one step would flip their offset.
                const glm::vec3 offsetBefore = before[j] - before[i];
                // A swapped pair may end far enough apart to pass the distance check, but its
                // offset then points the other way: 0.7 ahead before and 0.7 behind after gives a
                // dot product of -0.49. Pairs a unit or more apart are not tested for this.
                if (glm::length(offsetBefore) < 1.0f) {
                    ASSERT_GT(glm::dot(offsetBefore, q - p), 0.0f)
                        << "runners " << i << " and " << j << " swapped, step " << stepIndex;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsStability, JostlingRunners, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SingleFile" : "SideBySide"; });

}  // namespace
}  // namespace engine::physics
