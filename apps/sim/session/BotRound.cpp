/*
 * Runs a bot through one round as a frame loop: the player acts first, the world steps, then the
 * optional tally and callback see the finished frame before the report is asked whether the round
 * ended. An error from the services returns before `result` or `trace` is written.
 */
#include "apps/sim/session/BotRound.h"

#include <optional>

#include "apps/sim/session/BootServices.h"
#include "apps/sim/session/BotPlayer.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "platform/core/World.h"

namespace race_app {

std::optional<std::string> playBotRound(engine::World& world, const BotRoundOptions& options,
                                        RoundResult& result, RoundTrace* trace,
                                        const std::function<void()>& afterFrame) {
    if (auto error = addBootServices(world)) return error;
    BotPlayer player(options.seed, options.skill != nullptr ? *options.skill : defaultBotSkill());
    RoundReport round(world, 1);
    std::optional<RoundTally> tally;
    if (trace != nullptr) tally.emplace(world);
    // Adding 0.5 rounds to the nearest frame, so a quotient just under 10800 (180 s at 1/60) does
    // not lose one.
    const auto frames = static_cast<long long>(options.seconds / options.frameTime + 0.5);
    for (long long i = 0; i < frames; ++i) {
        player.beforeFrame(world);
        stepHeadlessFrame(world, static_cast<float>(options.frameTime));
        if (tally) tally->afterFrame();
        if (afterFrame) afterFrame();
        if (round.ended()) break;
    }
    result = round.result();
    if (tally) *trace = tally->trace();
    return std::nullopt;
}

}  // namespace race_app
