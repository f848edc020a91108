/*
 * Compares the lane helpers' rotation, cross product and dot product with glm's own results, bit
 * for bit, over hand-picked edge cases and 300 seeded random quaternions and vectors. Each
 * rotation meets each vector, 303 by 308 pairs, so the special rotations also see the infinities
 * and subnormals. A second test pins down when turnsNothing answers true, because agreement with
 * glm alone would not show whether the shortcut is ever taken.
 */
#include "platform/core/Lanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/geometric.hpp>
#include <limits>
#include <random>
#include <vector>

namespace engine::physics {
namespace {

// Compares bytes, not values: == calls 0.0f and -0.0f equal and a NaN unequal to itself, and the
// infinite inputs can produce NaNs that must match too.
bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The step's results must not depend on whether a vector went through the lanes: every
// helper has to round exactly as glm does, signed zeros included.
TEST(PhysicsLanes, RoundBitForBitAsGlm) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> far(-3000.0f, 3000.0f);
    // The constructor takes w first: the second entry is the identity with negative zeros, the
    // third a half turn about Y whose w is -0.
    std::vector<glm::quat> rotations{glm::identity<glm::quat>(), glm::quat(1.0f, -0.0f, 0.0f, -0.0f),
                                     glm::quat(-0.0f, 0.0f, 1.0f, 0.0f)};
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<glm::vec3> vectors{glm::vec3(0.0f),
                                   glm::vec3(-0.0f, 0.0f, -0.0f),
                                   glm::vec3(0.0f, 0.55f, 0.0f),
                                   glm::vec3(1e-30f, -1e30f, 7.0f),
                                   glm::vec3(2.0f, -0.0f, -3.0f),
                                   glm::vec3(-1e-45f, 4.0f, 1e-45f),
                                   glm::vec3(inf, 1.0f, 2.0f),
                                   glm::vec3(1.0f, -inf, 0.0f)};
    for (int i = 0; i < 300; ++i) {
        rotations.push_back(glm::normalize(glm::quat(unit(rng), unit(rng), unit(rng), unit(rng))));
        vectors.emplace_back(far(rng), unit(rng), far(rng));
    }
    for (const glm::quat& q : rotations) {
        for (const glm::vec3& v : vectors) {
            ASSERT_TRUE(sameBits(lanes::rotate(q, v), q * v));
            ASSERT_TRUE(sameBits(lanes::rotate(q, v, lanes::turnsNothing(q)), q * v));
            // Conjugating the identity turns its zeros into -0.0f, so the shortcut is asked about
            // the very quaternion being applied.
            ASSERT_TRUE(sameBits(lanes::rotate(glm::conjugate(q), v,
                                               lanes::turnsNothing(glm::conjugate(q))),
                                 glm::conjugate(q) * v));
            const glm::vec3 axis(q.x, q.y, q.z);
            ASSERT_TRUE(sameBits(lanes::vec3(lanes::cross(lanes::of(axis), lanes::of(v))),
                                 glm::cross(axis, v)));
            const float dot = lanes::dot3(lanes::of(axis), lanes::of(v));
            const float expected = glm::dot(axis, v);
            ASSERT_EQ(std::memcmp(&dot, &expected, sizeof dot), 0);
        }
    }
}

// The shortcut above must actually be taken for the rotations it is meant for, and only them.
TEST(PhysicsLanes, KnowsWhichRotationsTurnNothing) {
    EXPECT_TRUE(lanes::turnsNothing(glm::identity<glm::quat>()));
    EXPECT_TRUE(lanes::turnsNothing(glm::conjugate(glm::identity<glm::quat>())));
    EXPECT_TRUE(lanes::turnsNothing(glm::quat(1.0f, -0.0f, 0.0f, -0.0f)));
    // Negated, the identity still describes the same rotation, yet it must not take the shortcut.
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(-1.0f, 0.0f, 0.0f, 0.0f)));
    // There is no tolerance: even 1e-30 counts as turning.
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(1.0f, 1e-30f, 0.0f, 0.0f)));
    EXPECT_FALSE(lanes::turnsNothing(glm::quat(-0.0f, 0.0f, 1.0f, 0.0f)));
}

}  // namespace
}  // namespace engine::physics
