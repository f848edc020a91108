/*
 * Runs challengeLine over pairs of results, the player's own first and Ana's second, and compares
 * the whole sentence.
 */
#include "apps/web/ChallengeResult.h"

#include <gtest/gtest.h>

namespace race_web {
namespace {

TEST(ChallengeResultTest, SaysWhoWonAndByHowMuch) {
    const struct {
        // Counts of steps, fewer being better, at 60 to the second: 2544 - 2400 = 144 steps, and
        // 144 / 60 = 2.4 s.
        std::optional<std::int64_t> player, sender;
        const char* line;
    } cases[] = {
        {2400, 2544, "You beat Ana's run by 2.4 s"},
        {2544, 2400, "Ana's run beat you by 2.4 s"},
        {2400, 2400, "You tied Ana's run"},
        {2400, 2401, "You beat Ana's run by 0.02 s"},  // one step is no "0.0 s"
        {2400, 2406, "You beat Ana's run by 0.1 s"},
        {2400, std::nullopt, "You beat Ana's run: it did not qualify"},
        {std::nullopt, 2400, "Ana's run beat you: it qualified and you did not"},
        {std::nullopt, std::nullopt, "Neither you nor Ana's run qualified"},
    };
    for (const auto& c : cases) EXPECT_EQ(challengeLine("Ana", c.player, c.sender), c.line);
}

}  // namespace
}  // namespace race_web
