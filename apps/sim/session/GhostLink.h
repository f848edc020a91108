#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/sim/session/GhostRunner.h"
#include "apps/sim/session/RunRecorder.h"

namespace race_app {

// What the page calls for ghosts and challenge links, in the order it calls
// them (each a thin join of the pieces it names):
//
//  - a first round's level scene has come up (the step that created it is
//    over): make a RunRecorder(world, roundSeed), which starts the world's
//    random sequence from the round's seed; call its afterStep() after
//    every step of the world;
//  - the round is over: encodeRound(recorder) is the text for a link (or
//    an error when the round makes no record);
//  - a link is opened: ghostFromLink(text, ...) plays its round in a world
//    of its own and gives the ghost (or the notice to show instead, and the
//    game opens as usual); openRaceAgainst (RecordPlayer.h) opens its level
//    with its seed in the page's own session;
//  - every step of the race: ghost.poseAt(steps since the level scene came
//    up) is where to draw it; ghost.finishStep() against the player's own
//    finish step says who won and by how much (1/60 s a step).

/// The round the recorder watched, as a link's record text; nothing and
/// the reason when it makes no record.
[[nodiscard]] std::optional<std::string> encodeRound(const RunRecorder& recorder, std::string& error);

/// The ghost of a link's record text, played at once on the levels folder.
/// Nothing, and a short notice for the player saying why (another version,
/// malformed, cut short, too long, damaged, or a level this build lacks),
/// when the game should open as usual instead.
[[nodiscard]] std::optional<GhostRunner> ghostFromLink(std::string_view text, const std::string& levelsFolder,
                                                       const SessionOptions& options, std::string& notice);

}  // namespace race_app
