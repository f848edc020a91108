/*
 * Takes one PortalPacing through a chain of calls where each check builds on those before: a break
 * needs a round played and the interval filled since the last break.
 */
#include "apps/web/PortalPacing.h"

#include <gtest/gtest.h>

namespace race_web {
namespace {

TEST(PortalPacingTest, NoBreakBeforeTheFirstRoundNorWithinTheInterval) {
    PortalPacing pacing(180.0);
    pacing.played(400.0);
    EXPECT_FALSE(pacing.breakAllowed()) << "no round played yet";
    pacing.roundPlayed();
    EXPECT_TRUE(pacing.breakAllowed());
    pacing.breakShown();
    EXPECT_FALSE(pacing.breakAllowed());
    pacing.roundPlayed();
    pacing.played(179.9);
    EXPECT_FALSE(pacing.breakAllowed()) << "rounds alone do not bring a break";
    // 179.9 + 0.1 just fills the 180, which is enough.
    pacing.played(0.1);
    EXPECT_TRUE(pacing.breakAllowed());
    pacing.played(-500.0);  // a clock that went back takes nothing away
    EXPECT_TRUE(pacing.breakAllowed());
}

}  // namespace
}  // namespace race_web
