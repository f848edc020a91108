#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "apps/sim/session/BotSkill.h"
#include "apps/sim/session/RoundReport.h"
#include "apps/sim/session/RoundTally.h"

namespace engine {
class World;
}

namespace race_app {

/// How a bot plays a round.
struct BotRoundOptions {
    std::uint64_t seed = 1;          ///< the bot's draws (start time, lateness, slips)
    double seconds = 180.0;          ///< the limit: seconds of play (frames x frame time)
    double frameTime = 1.0 / 60.0;  ///< real seconds per frame
    const BotSkill* skill = nullptr;  ///< how well it plays; nullptr: defaultBotSkill()
};

/// Plays one round of the level open in the world with a BotPlayer, from the
/// menu to the round's end or the limit (then "unfinished"), and puts what
/// it came to in `result`. The boot scene's services are added first when no
/// scene has made them. Returns an error message. With `trace`, the round is
/// watched for the balance report too (it plays the same either way).
/// `afterFrame` is called after every frame (a RunRecorder's afterStep).
[[nodiscard]] std::optional<std::string> playBotRound(engine::World& world, const BotRoundOptions& options,
                                                      RoundResult& result, RoundTrace* trace = nullptr,
                                                      const std::function<void()>& afterFrame = {});

}  // namespace race_app
