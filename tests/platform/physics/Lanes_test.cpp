/*
 * Compares the lane versions of rotate, cross and dot3 with glm on 300 random inputs from a fixed
 * seed, then pins down which quaternions turnsNothing accepts.
 */
#include "platform/core/Lanes.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <random>

namespace engine::physics {
namespace {

// The lane helpers stand for glm's vector arithmetic: the same answers, to rounding.
TEST(PhysicsLanes, AgreeWithGlm) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> far(-3000.0f, 3000.0f);
    for (int i = 0; i < 300; ++i) {
        const glm::quat q = glm::normalize(glm::quat(unit(rng), unit(rng), unit(rng), unit(rng)));
        const glm::vec3 v(far(rng), unit(rng), far(rng));
        const glm::vec3 axis(q.x, q.y, q.z);
        // Rounding errors grow with the size of the numbers, so the tolerance does too: a vector
        // 3000 long may differ by 0.003, a short one by far less.
        const float scale = glm::length(v) * 1e-6f;
        const glm::vec3 turned = lanes::rotate(q, v);
        const glm::vec3 crossed = lanes::vec3(lanes::cross(lanes::of(axis), lanes::of(v)));
        for (int k = 0; k < 3; ++k) {
            ASSERT_NEAR(turned[k], (q * v)[k], scale) << i;
            ASSERT_NEAR(crossed[k], glm::cross(axis, v)[k], scale) << i;
        }
        ASSERT_NEAR(lanes::dot3(lanes::of(axis), lanes::of(v)), glm::dot(axis, v), scale) << i;
    }
}

// Callers skip rotate() for the rotations that turn nothing, and only for them.
TEST(PhysicsLanes, KnowsWhichRotationsTurnNothing) {
    EXPECT_TRUE(lanes::turnsNothing(glm::identity<glm::quat>()));
    EXPECT_TRUE(lanes::turnsNothing(glm::conjugate(glm::identity<glm::quat>())));
    EXPECT_TRUE(lanes::turnsNothing(glm::quat(1.0f, -0.0f, 0.0f, -0.0f)));
    // This is the same rotation as the identity, yet the expected answer is false: w has to be +1.
    // The next case shows that x gets no tolerance either, however small it is.
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(-1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(1.0f, 1e-30f, 0.0f, 0.0f)));
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(-0.0f, 0.0f, 1.0f, 0.0f)));
}

}  // namespace
}  // namespace engine::physics
