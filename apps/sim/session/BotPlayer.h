#pragma once

#include <cstdint>

#include "platform/core/Random.h"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace race_app {

/// A headless player for a round of a race level. It starts the race from
/// the menu, holds the screen to run, lets go while an "enemy" obstacle is
/// close ahead and holds on through slow-down stretches and the push arena.
/// It is not perfect: each round it plays in a form drawn from its seed, and
/// by that chance it runs into obstacles, slips in slow-down stretches and
/// dawdles, so that over seeds it sometimes wins and sometimes loses. The
/// same seed plays the same round.
class BotPlayer {
public:
    /// How far ahead of its runner (from the front of the body) the bot looks.
    static constexpr float kLookAhead = 3.5f;
    /// Real seconds after the start at which it presses the menu's start.
    static constexpr double kStartAt = 0.5;

    explicit BotPlayer(std::uint64_t seed);

    /// Looks at the world before a frame and presses, lets go or clicks.
    void beforeFrame(engine::World& world);

    /// This round's chance of a mistake at each obstacle and slow stretch.
    [[nodiscard]] float mistakeChance() const noexcept { return mistakeChance_; }

private:
    void pressStart(engine::World& world);
    [[nodiscard]] bool wantsToHold(engine::World& world, engine::Object& runner);
    [[nodiscard]] bool obstacleAhead(engine::World& world, const engine::Object& runner) const;
    [[nodiscard]] bool inSlowStretch(const engine::Object& runner) const;
    [[nodiscard]] bool dawdling(double now);
    void touch(engine::World& world, bool hold);

    engine::Random random_;
    float mistakeChance_ = 0.0f;
    bool startPressed_ = false;
    bool holding_ = false;
    // An obstacle in sight is one encounter: the choice to ignore it holds until it is gone.
    bool seeingObstacle_ = false;
    bool ignoringObstacle_ = false;
    // A slow stretch is one encounter too; a slip lets go for a moment.
    bool inSlowStretch_ = false;
    double slipUntil_ = -1.0;
    double nextDawdleCheck_ = 0.0;
    double dawdleUntil_ = -1.0;
};

}  // namespace race_app
