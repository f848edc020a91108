#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace race_app {

/// The runner the HUD eliminated in a won round.
struct EliminatedRunner {
    std::string name;  ///< the name in the eliminated texts
    int index = 0;     ///< the round state's `destroyObject`: its sibling index
};

/// One round as the report shows it.
struct RoundResult {
    int level = 0;
    int round = 1;
    bool repeat = false;               ///< a repeated round of the level
    std::string outcome;               ///< "won", "lost", or "unfinished" (time ran out)
    std::vector<std::string> qualified;  ///< runners' names in the order they qualified
    std::optional<EliminatedRunner> eliminated;
    double seconds = 0.0;              ///< game time from the scene's creation to the round's end
};

/// Watches one round of a race level from its scene's creation: who
/// qualifies in which order (the finish's "<name>got<place>" log lines),
/// and when and how the round ends: the win panel or the fail panel shows,
/// which is when a player would pick the next step.
class RoundReport {
public:
    /// Starts watching; make it right after the level scene was opened.
    RoundReport(engine::World& world, int round);
    ~RoundReport();
    RoundReport(const RoundReport&) = delete;
    RoundReport& operator=(const RoundReport&) = delete;

    /// Checked after each frame: the round has ended (the first time it is
    /// found so, the end's game time is kept).
    [[nodiscard]] bool ended();
    /// The round so far; "unfinished" unless it has ended.
    [[nodiscard]] RoundResult result() const;

    /// The report line: {"rounds": [...], "stored_level": N}.
    [[nodiscard]] static std::string json(const std::vector<RoundResult>& rounds, int storedLevel);

private:
    void onLogLine(std::string_view line);
    [[nodiscard]] std::optional<std::string> outcomeShown() const;

    engine::World& world_;
    RoundResult result_;
    double startedAt_ = 0.0;
    std::optional<double> endedAt_;
    int logSink_ = -1;
    int scopeDepth_ = 0;  ///< the GameStaticsScope depth of its world: lines of another are not its own
};

}  // namespace race_app
