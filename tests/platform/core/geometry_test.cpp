/*
 * Checks a bounded straight step and spherical blends of positions and rotations against values
 * worked out by hand, within a small tolerance except where a result must come out exactly as an
 * end point.
 */
#include <gtest/gtest.h>

#include "platform/core/Geometry.h"

namespace engine {
namespace {

TEST(StraightStep, ReachesOrStepsTowardsTheTarget) {
    struct Case {
        glm::vec3 p, q;
        float d;
        glm::vec3 expected;
    };
    // The row with equal points has no direction to step in; a division by the zero distance would
    // give a NaN, which fails the check.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 3, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 10, {10, 0, 0}},  // exactly d away: arrives
        {{0, 0, 0}, {10, 0, 0}, 20, {10, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, 0.5f, {1, 1, 1}},
        {{0, 0, 0}, {0, 0, 4}, -1, {0, 0, -1}},   // a negative step moves away
        {{0, 0, 0}, {3, 4, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const glm::vec3 got = moveTowards(c.p, c.q, c.d);
        EXPECT_NEAR(glm::distance(got, c.expected), 0.0f, 1e-5f) << c.d;
    }
}

TEST(SphericalInterpolation, TurnsDirectionAndBlendsLength) {
    const glm::vec3 mid = slerpPosition({10, 0, 0}, {0, 0, 20}, 0.5f);
    // The length is half way between 10 and 20. A straight blend would give (5, 0, 10), only about
    // 11.2 long.
    EXPECT_NEAR(glm::length(mid), 15.0f, 1e-4f);
    EXPECT_NEAR(mid.x, mid.z, 1e-4f);  // half way round the arc
    EXPECT_EQ(slerpPosition({1, 2, 3}, {4, 5, 6}, 2.0f), glm::vec3(4, 5, 6));  // clamped
    EXPECT_EQ(slerpPosition({1, 2, 3}, {4, 5, 6}, -1.0f), glm::vec3(1, 2, 3));
    // A zero vector has no direction to turn from, so the result is a plain quarter of the way.
    const glm::vec3 fromZero = slerpPosition({0, 0, 0}, {4, 0, 0}, 0.25f);
    EXPECT_NEAR(glm::distance(fromZero, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    const glm::vec3 opposite = slerpPosition({5, 0, 0}, {-5, 0, 0}, 0.5f);
    // Opposite directions have no single shortest arc, so the test fixes the length and the right
    // angle but not the side it turns to.
    EXPECT_NEAR(glm::length(opposite), 5.0f, 1e-4f);
    EXPECT_NEAR(opposite.x, 0.0f, 1e-3f);
    // The quaternion constructor takes w first, so this is the identity.
    const glm::quat q = slerpRotation(glm::quat(1, 0, 0, 0),
                                      glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), 0.5f);
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 45.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
