/*
 * Words the outcome of a race between the player and a challenge's sender: challengeLine settles
 * the cases where a run did not qualify, then compares step counts and has gapText turn the
 * difference into seconds.
 */
#include "apps/web/ChallengeResult.h"

#include <cstdio>

#include "apps/sim/session/RunRecord.h"

namespace race_web {

std::string gapText(std::int64_t steps) {
    // The sign is dropped because the caller's sentence already names the winner: -144 and 144
    // both give "2.4 s", while 5 steps (0.083 s) give "0.08 s".
    const double seconds =
        static_cast<double>(steps < 0 ? -steps : steps) * race_app::RunRecord::kStepSeconds;
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.1 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

std::string challengeLine(std::string_view sender, std::optional<std::int64_t> playerSteps,
                          std::optional<std::int64_t> senderSteps) {
    const std::string run = std::string(sender) + "'s run";
    if (!playerSteps && !senderSteps) return "Neither you nor " + run + " qualified";
    if (!senderSteps) return "You beat " + run + ": it did not qualify";
    if (!playerSteps) return run + " beat you: it qualified and you did not";
    // Both values are present by now, since the returns above took every empty case. Fewer steps
    // is the faster run, so a negative gap is the player's win.
    const std::int64_t gap = *playerSteps - *senderSteps;
    if (gap < 0) return "You beat " + run + " by " + gapText(gap);
    if (gap > 0) return run + " beat you by " + gapText(gap);
    return "You tied " + run;
}

}  // namespace race_web
