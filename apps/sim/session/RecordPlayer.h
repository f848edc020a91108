#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/sim/session/RoundReport.h"
#include "apps/sim/session/RoundTally.h"
#include "apps/sim/session/RunRecord.h"

namespace engine {
class World;
}

namespace race_app {

class GameSession;

/// Plays a record as the player: before each step it clicks the menu's
/// start when the record does, and its touches reach the world's input at
/// their steps. Steps are counted from its making, which is the level
/// scene's creation.
class RecordPlayer {
public:
    explicit RecordPlayer(const RunRecord& record);
    /// Puts the record's touches on the world's input; call once, before the first step.
    void attach(engine::World& world);
    /// Clicks the start before its step; call before every step.
    void beforeStep(engine::World& world);

private:
    class Touches;
    RunRecord record_;
    std::shared_ptr<Touches> touches_;
    std::int32_t step_ = 0;  // steps taken
};

/// A record given on a command line: its text, or a file that holds it
/// (spaces and line ends around it left out). Nothing and the refusal's
/// reason when it is no record.
[[nodiscard]] std::optional<RunRecord> loadRunRecord(const std::string& textOrFile, std::string& error);

/// Opens the scene of level number `level` of the levels folder (a level
/// past the last scene plays on an earlier one) and starts the world's
/// random sequence from `seed`, as a recorded round begins. The settings are
/// left alone. Returns an error message.
[[nodiscard]] std::optional<std::string> openLevelRound(GameSession& session, const std::string& levelsFolder,
                                                        int level, std::uint64_t seed);

/// Opens the record's round for a player to race it: its level with its
/// seed, so the same field meets the same obstacles, while the player keeps
/// their own name and stored level. Returns an error message.
[[nodiscard]] std::optional<std::string> openRaceAgainst(GameSession& session, const std::string& levelsFolder,
                                                         const RunRecord& record);

/// Opens the record's round in a fresh session: the record's display name
/// in its settings (and the level number, when the level plays on an
/// earlier level's scene), then the level's scene of the levels folder.
/// The world's random sequence then starts from the record's seed. Returns an error message.
[[nodiscard]] std::optional<std::string> openRecordedRound(GameSession& session, const std::string& levelsFolder,
                                                           const RunRecord& record);

/// Plays the record's steps in the world opened by openRecordedRound (with
/// the boot scene's services, as a bot round has them) and puts the round's
/// report in `result`. `afterStep` is called after every step; with `trace`
/// the round is watched for the balance report too.
void playRecordedRound(engine::World& world, const RunRecord& record, RoundResult& result,
                       const std::function<void()>& afterStep = {}, RoundTrace* trace = nullptr);

}  // namespace race_app
