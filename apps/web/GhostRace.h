#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/GhostLink.h"
#include "apps/sim/session/RunRecorder.h"

namespace engine {
class SettingsStore;
class World;
}  // namespace engine

namespace race_web {

/// The player's best first round of each level, raced again as a ghost.
///
/// Every first round of a level is recorded from its scene's creation with
/// the round's seed; when it ends, a run better than the stored one (a
/// better place, then an earlier finish) replaces it in the settings. When
/// the level comes up again, the stored run is played at once in a world of
/// its own and only its poses are shown: the ghost is no object of the race,
/// so the race plays the same with ghosts shown or not.
///
/// A challenge link's run takes the stored run's place for one round: the
/// link's level, opened by the page with the run's seed, races it, and its
/// results say who won.
///
/// The ghost keeps time with the player's race rather than with the scene:
/// it waits at the start line until the player's start, and then runs as
/// far into its own race as the player is into theirs, so a player who
/// lingered on the menu still races it from the same start.
class GhostRace {
public:
    /// Settings keys: the best run's record text, place and finish step by level
    /// (the level number appended), and whether ghosts are shown (1: hidden).
    static constexpr const char* kBestRunKey = "GhostRun";
    static constexpr const char* kBestPlaceKey = "GhostRunPlace";
    static constexpr const char* kBestStepsKey = "GhostRunSteps";
    static constexpr const char* kHiddenKey = "GhostsHidden";
    /// Player positions at every this many steps, for reading a round's line.
    static constexpr std::int64_t kLineSteps = 30;

    GhostRace(engine::SettingsStore& settings, std::string levelsFolder, std::uint64_t seed);

    /// A round's scene came up (after the step that created it): a first
    /// round is recorded and raced against the stored best run of its level.
    void roundStarted(engine::World& world, bool repeatedRound);
    /// After every step of the world.
    void stepped(engine::World& world);

    /// The next first round races this run (a challenge link's) instead of
    /// the stored best; the caller opens that round with the run's level and
    /// seed, and roundStarted records it with the run's seed.
    void raceChallenge(race_app::GhostRunner ghost);
    /// A challenge waits for its round (raceChallenge was called, roundStarted not yet).
    [[nodiscard]] bool hasPendingChallenge() const noexcept { return challenge_.has_value(); }
    /// The round now played races a challenge link's run.
    [[nodiscard]] bool challenged() const noexcept { return challenged_; }
    /// The challenged round is over: its results show.
    [[nodiscard]] bool challengeOver() const noexcept { return challenged_ && ended_; }
    /// Whether the round now played has a ghost to show or hide.
    [[nodiscard]] bool hasGhost() const noexcept { return ghost_.has_value(); }
    /// The challenge's sender, as the link names them.
    [[nodiscard]] std::string challenger() const;
    /// Once a challenged round is over: who won, for the results card.
    [[nodiscard]] std::optional<std::string> challengeLine() const;
    /// While the results of a first round the player qualified in show:
    /// its record's text, for a link that challenges a friend to beat it.
    [[nodiscard]] std::optional<std::string> challengeRecord() const;
    /// The level of the round now played.
    [[nodiscard]] int level() const noexcept { return level_; }

    /// Where to draw the ghost now; nothing when none is shown.
    [[nodiscard]] std::optional<race_app::GhostPose> pose() const;
    [[nodiscard]] bool shown() const noexcept { return shown_; }
    /// The menu's ghost control; kept in the settings.
    void setShown(bool shown);

    /// What tests read: the round's steps, the player's line and the ghost's at the same steps.
    [[nodiscard]] nlohmann::json state() const;

private:
    void loadBest(int level);
    void roundEnded();
    [[nodiscard]] static bool roundOver();
    [[nodiscard]] std::string key(const char* name, int level) const;
    [[nodiscard]] std::int64_t ghostStep() const;
    [[nodiscard]] std::optional<std::int64_t> playerRaceSteps() const;
    [[nodiscard]] std::optional<std::int64_t> ghostRaceSteps() const;

    engine::SettingsStore& settings_;
    std::string levelsFolder_;
    std::uint64_t seed_;
    bool shown_ = true;
    std::optional<race_app::RunRecorder> recorder_;
    std::optional<race_app::GhostRunner> ghost_;
    std::optional<race_app::GhostRunner> challenge_;  ///< a link's run, for the next first round
    bool challenged_ = false;  ///< ghost_ is a link's run
    int level_ = 0;
    std::int64_t step_ = 0;  ///< steps since the round's scene came up
    bool ended_ = false;
    std::optional<std::int64_t> finishStep_;  ///< the step after which the player qualified
    bool recorded_ = false;  ///< the ended round made a record (lastRecord_)
    nlohmann::json line_ = nlohmann::json::array();  ///< the player's positions every kLineSteps
    std::string lastRecord_;  ///< the last ended round's record text
    std::string lastError_;   ///< why the last round made no record
};

}  // namespace race_web
