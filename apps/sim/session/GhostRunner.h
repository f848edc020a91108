#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/RoundReport.h"
#include "apps/sim/session/RunRecord.h"

namespace engine {
class Object;
}

namespace race_app {

/// Whether the player's runner has qualified at the finish: it then gives
/// up its "Player" tag. A round's finish step is the first step after which
/// this holds.
[[nodiscard]] bool hasQualified(const engine::Object& playerRunner);

/// Where the ghost's runner is after a step.
struct GhostPose {
    glm::vec3 position{0.0f};      ///< world position of the runner
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< world rotation of the runner
    bool running = false;          ///< its animator's "run" flag: it moves on the course
};

/// The line of a recorded round, to show beside a race: the record is played
/// once, in a world of its own, and the player's runner's pose is kept after
/// every step. The ghost is only these poses, never an object of the race it
/// is shown in, so it collides with nothing and changes nothing there.
class GhostRunner {
public:
    /// Plays the record on its level of the levels folder. The session is
    /// made from `options` with the record's seed and settings in memory
    /// (headless: frameExact, as `race play` plays; the page: its own web
    /// options). It may be called in the middle of another world's round on
    /// the same thread (GameStaticsScope): that world's round reports do not
    /// take the ghost's log lines for its own, though other sinks of the
    /// thread (a console) hear them. Nothing and an error when the round
    /// cannot be opened.
    [[nodiscard]] static std::optional<GhostRunner> replay(const std::string& levelsFolder, const RunRecord& record,
                                                           SessionOptions options, std::string& error);

    /// The pose after `step` steps of the round (0: as the level scene came
    /// up); past the record's end, the last one.
    [[nodiscard]] GhostPose poseAt(std::int64_t step) const;
    /// Steps the record covers (poses 0..steps).
    [[nodiscard]] std::int32_t steps() const noexcept { return record_.steps; }
    /// The step after which the ghost's runner qualified at the finish; nothing when it did not.
    [[nodiscard]] std::optional<std::int32_t> finishStep() const noexcept { return finishStep_; }
    /// The round's report, as `race play LEVELS --ghost RECORD` prints it.
    [[nodiscard]] const RoundResult& result() const noexcept { return result_; }
    [[nodiscard]] const RunRecord& record() const noexcept { return record_; }

private:
    explicit GhostRunner(RunRecord record) : record_(std::move(record)) {}

    RunRecord record_;
    std::vector<GhostPose> poses_;
    std::optional<std::int32_t> finishStep_;
    RoundResult result_;
};

}  // namespace race_app
