#pragma once

#include <cstdint>
#include <deque>

#include "apps/sim/session/BotSight.h"
#include "apps/sim/session/BotSkill.h"
#include "platform/core/Random.h"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace race_app {

/// The menu's start control of a race level, which a headless player clicks.
inline constexpr const char* kStartButtonPath = "Canvas/MenuPanel/StartButton";

/// A headless player for a round of a race level, playing at one skill of
/// the skill table. It presses Start at a time drawn from the skill's range,
/// then holds the screen to run and lets go to stop, as a person does: it
/// looks through the race camera (BotSight), judges where each moving
/// obstacle will be when its runner gets there from the motion it has
/// watched, and keeps holding while the next stretch looks clear. What it
/// decides takes effect a reaction time later, each let-go and press a
/// little later still by chance. It holds through slow-down stretches (a
/// less skilled bot slips there now and then) and the push arena. The same
/// seed and skill play the same round.
class BotPlayer {
public:
    explicit BotPlayer(std::uint64_t seed, const BotSkill& skill = defaultBotSkill());

    /// Looks at the world before a frame and presses, lets go or clicks.
    void beforeFrame(engine::World& world);

    [[nodiscard]] const BotSkill& skill() const noexcept { return skill_; }
    /// Real seconds after the start at which it presses the menu's start.
    [[nodiscard]] double startAt() const noexcept { return startAt_; }

private:
    /// A decision on its way to the finger.
    struct Pending {
        double due = 0.0;
        bool hold = false;
    };

    void pressStart(engine::World& world);
    [[nodiscard]] bool wantsToHold(const engine::Object& runner, double now);
    [[nodiscard]] bool pathLooksClear(const engine::Object& runner, double now) const;
    [[nodiscard]] bool slipping(double now);
    void decide(bool hold, double now);
    void actOnDue(engine::World& world, double now);
    void touch(engine::World& world, bool hold);

    const BotSkill& skill_;
    engine::Random random_;
    BotSight sight_;
    double startAt_ = 0.0;
    bool startPressed_ = false;
    bool holding_ = false;
    bool decided_ = false;  // the latest decision, on its way or acted on
    std::deque<Pending> pending_;
    // A slow stretch is one encounter: a slip lets go for a moment.
    bool inSlowStretch_ = false;
    double slipUntil_ = -1.0;
};

}  // namespace race_app
