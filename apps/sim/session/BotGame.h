#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/sim/session/BotSkill.h"
#include "apps/sim/session/RoundReport.h"

namespace engine {
class SimulatedAdNetwork;
class World;
}  // namespace engine

namespace race_app {

/// How a bot plays rounds one after another.
struct BotGameOptions {
    std::uint64_t seed = 1;          ///< round r is played by a BotPlayer of seed + r - 1
    int rounds = 1;
    double roundSeconds = 180.0;     ///< the limit of each round: seconds of play
    double frameTime = 1.0 / 60.0;  ///< real seconds per frame
    /// Seconds of play the player watches an interstitial before closing it.
    double viewingSeconds = 5.0;
    /// Seconds of play the boot scene and each load may take to bring a level up.
    double loadSeconds = 10.0;
    const BotSkill* skill = nullptr;  ///< how well it plays; nullptr: defaultBotSkill()
};

/// Plays `rounds` rounds from the boot scene open in the world, as a player
/// would: each round with a BotPlayer to its end, then the control the panel
/// offers (next after a win, retry after a loss), watching the interstitial
/// that comes for the viewing time before closing it, on to the level scene
/// that the navigation loads; the last round too, so that a level won in it
/// is stored. One result per round played; a round that hits
/// its limit ends the play (its outcome is "unfinished"). Every frame is a
/// stepHeadlessFrame, so a seed plays the same game.
/// Returns an error message when the level data does not allow playing on.
[[nodiscard]] std::optional<std::string> playBotGame(engine::World& world, engine::SimulatedAdNetwork& ads,
                                                     const BotGameOptions& options,
                                                     std::vector<RoundResult>& rounds);

}  // namespace race_app
