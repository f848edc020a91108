/*
 * Replays a recorded round to its end in a world of its own and keeps the player's runner's pose
 * after every step, so that showing the ghost later is only a lookup by step number. The finish
 * step is noted during the same replay.
 */
#include "apps/sim/session/GhostRunner.h"

#include <algorithm>

#include "apps/sim/session/GameStaticsScope.h"
#include "apps/sim/session/RecordPlayer.h"
#include "platform/anim/Animator.h"
#include "platform/core/Object.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {
constexpr const char* kPlayerTag = "Player";

/// The player's runner of the world's race session: child 0 of the participants root.
engine::Object* playerRunner() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    return session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
}

GhostPose poseOf(const engine::Object* runner) {
    // Without a runner the default pose stands: at the origin, unrotated, not running.
    GhostPose pose;
    if (runner == nullptr) return pose;
    pose.position = runner->position();
    pose.rotation = runner->rotation();
    const engine::Object* model = runner->child(0);
    const auto* animator = model != nullptr ? model->getComponent<engine::Animator>() : nullptr;
    pose.running = animator != nullptr && animator->getBool("run");
    return pose;
}
}  // namespace

bool hasQualified(const engine::Object& playerRunner) { return playerRunner.tag() != kPlayerTag; }

std::optional<GhostRunner> GhostRunner::replay(const std::string& levelsFolder, const RunRecord& record,
                                               SessionOptions options, std::string& error) {
    GhostRunner ghost(record);
    // Declared before the session so that it is destroyed after it, on the error return too: the
    // second world is gone before the thread's own singletons come back.
    const GameStaticsScope fresh;
    options.settingsPath.clear();
    options.seed = record.seed;
    GameSession session(options);
    if (auto openError = openRecordedRound(session, levelsFolder, record)) {
        error = *openError;
        return std::nullopt;
    }
    // One more than the steps, for the pose before the first: 600 steps give poses 0 to 600.
    ghost.poses_.reserve(static_cast<std::size_t>(record.steps) + 1);
    ghost.poses_.push_back(poseOf(playerRunner()));
    std::int32_t step = 0;
    playRecordedRound(session.world(), record, ghost.result_, [&] {
        ++step;
        const engine::Object* runner = playerRunner();
        ghost.poses_.push_back(poseOf(runner));
        // Only the first step that qualifies is kept; later ones find the value already set.
        if (!ghost.finishStep_ && runner != nullptr && hasQualified(*runner)) ghost.finishStep_ = step;
    });
    return ghost;
}

GhostPose GhostRunner::poseAt(std::int64_t step) const {
    if (poses_.empty()) return {};
    const auto last = static_cast<std::int64_t>(poses_.size()) - 1;
    // With 601 poses, step 700 gives pose 600 and step -3 gives pose 0.
    return poses_[static_cast<std::size_t>(std::clamp<std::int64_t>(step, 0, last))];
}

}  // namespace race_app
