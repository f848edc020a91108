#pragma once

#include <span>
#include <string>
#include <string_view>

namespace race_app {

/// How well a bot plays: one row of the skill table. The parameters model a
/// person's motor skill at the one thing the game asks, letting go in time:
/// how late they act on what they see, how far ahead they judge a moving
/// obstacle, how precisely they let go and press again, and how much room
/// they leave. Every bot also sees only what the race camera shows.
struct BotSkill {
    std::string_view name;
    /// Presses Start and then holds the screen for good: the baseline a level
    /// must beat (the fields below are not used).
    bool holdsForGood = false;
    /// Seconds between seeing and acting: a decision takes effect this late.
    double reaction = 0.0;
    /// Extra lateness of each let-go, drawn uniformly from 0 to this (seconds).
    double releaseJitter = 0.0;
    /// Extra lateness of each press after a stop, drawn uniformly from 0 to this (seconds).
    double pressJitter = 0.0;
    /// How much of an obstacle's watched motion the bot carries forward when
    /// it judges where the obstacle will be: 0 takes it as standing where it
    /// is seen, 1 extrapolates the motion in full, turning back where it was
    /// seen to turn back before.
    double foresight = 1.0;
    /// Seconds of running ahead the bot checks before it keeps holding.
    double lookAhead = 1.0;
    /// Room (metres) it leaves around an obstacle.
    double margin = 0.3;
    /// Chance in a slow-down stretch of letting go for a moment (a fall).
    double slipChance = 0.0;
    /// Real seconds after the scene opens at which it presses Start: drawn
    /// uniformly from this range, so that seeds meet the obstacles at
    /// different phases.
    double startEarliest = 0.5;
    double startLatest = 4.0;
};

/// Every skill, from the baseline to the best: hold, novice, casual, skilled, expert.
[[nodiscard]] std::span<const BotSkill> botSkills() noexcept;
/// The skill called `name`; nullptr for an unknown name.
[[nodiscard]] const BotSkill* findBotSkill(std::string_view name) noexcept;
/// The skill `race play --bot` plays without a name.
[[nodiscard]] const BotSkill& defaultBotSkill() noexcept;
/// The skills' names joined by ", " (for help and error messages).
[[nodiscard]] std::string botSkillNames();

}  // namespace race_app
