#include <gtest/gtest.h>

#include "platform/physics/PairTouches.h"

namespace engine::physics {
namespace {

std::uint64_t key(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint64_t>(a) << 32 | b; }

TEST(PairTouches, ATouchBeginsWhenThePairDidNotTouchInTheStepBefore) {
    // Enough pairs to make the table grow and drop stale entries on the way.
    constexpr std::uint32_t kPairs = 3000;
    PairTouches touches;
    for (int step = 0; step < 6; ++step) {
        touches.beginStep();
        for (std::uint32_t i = 0; i < kPairs; ++i) {
            // Even pairs touch every step; odd ones every other step.
            if (i % 2 == 1 && step % 2 == 1) continue;
            const bool begins = touches.touchBegins(key(i, i + 1));
            const bool expected = step == 0 || i % 2 == 1;
            ASSERT_EQ(begins, expected) << "pair " << i << " step " << step;
            // Recorded again in the same step: the same answer.
            ASSERT_EQ(touches.touchBegins(key(i, i + 1)), expected) << "pair " << i << " again";
        }
    }
}

TEST(PairTouches, AForgottenShapesTouchesBeginAgain) {
    PairTouches touches;
    touches.beginStep();
    EXPECT_TRUE(touches.touchBegins(key(1, 2)));
    EXPECT_TRUE(touches.touchBegins(key(2, 3)));
    EXPECT_TRUE(touches.touchBegins(key(4, 5)));
    touches.forget(2);
    touches.beginStep();
    EXPECT_TRUE(touches.touchBegins(key(1, 2)));
    EXPECT_TRUE(touches.touchBegins(key(2, 3)));
    EXPECT_FALSE(touches.touchBegins(key(4, 5)));
}

}  // namespace
}  // namespace engine::physics
