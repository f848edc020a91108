#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "race/RespawnTable.h"

namespace race {

/// The race session of a level scene: gathers the runners, runs the
/// countdown, holds the places taken, the respawn table and the race flags,
/// and owns the round state that survives scene loads.
///
/// The singletons and the round state of the game are per thread: a world
/// runs on one thread, and a program may run several worlds side by side
/// (the balance report plays rounds in parallel), each with its own.
class gamemanager final : public engine::Component {
public:
    /// The live session of the current scene.
    static thread_local engine::Ref<gamemanager> Instance;

    RespawnTable respawnPos;  ///< obstacle n sends a runner to element n - 1
    bool dontmove = false;           ///< the player's runner is frozen
    bool rotate = false;             ///< the player has qualified: the win move plays
    bool gameStart = false;          ///< the race runs
    engine::Ref<engine::Object> popEffects;  ///< the win effect
    engine::Ref<engine::Object> playerPos;   ///< the player's transform
    std::int32_t winPos = 0;                 ///< finish places taken this round
    /// A level is in play; a scene created with it set is a repeated round.
    static thread_local bool levelRepeat;
    std::array<engine::Ref<engine::Object>, 3> getSetGoImageList;  ///< the countdown images
    std::vector<engine::Ref<engine::Object>> playerList;           ///< the runners of this round
    engine::Ref<engine::Object> Particpants;                       ///< the participants root
    /// Sibling index under the participants root of the runner marked out last.
    static thread_local std::int32_t destroyObject;
    /// Repeated-round loads since the level last started afresh.
    static thread_local std::int32_t killedno;
    /// The AI runners' display names by their index in the scene file, drawn
    /// in the level's first round and kept for its repeated rounds ("" where
    /// a runner drew none). Part of the round state.
    static thread_local std::vector<std::string> runnerNames;
    std::vector<std::string> randomNames;  ///< display names for the AI runners
    engine::Ref<engine::AudioSource> aS;   ///< played when the player's race is over

    void onCreate() override;
    /// The respawn points placed on the course are worked out once every
    /// object stands where the level puts it (prepare, after the scene's
    /// placements): the roots are kept from bindScene until then.
    [[nodiscard]] std::optional<engine::FieldError> bindScene(const std::vector<engine::Object*>& roots) override;
    [[nodiscard]] std::optional<engine::FieldError> prepare() override;

    /// Bound to the menu's start control.
    void StartGameMethod();
    /// The three-image countdown, then the hand-over to the race camera.
    engine::Sequence WaitForGame();
    /// The player has qualified: shows the win effect and reports the level
    /// to the level statistics.
    void Winmethod();
    /// Bound in the scene: shrinks the win effect's particles.
    void reduceSize();

    /// The name a runner takes in this round instead of drawing one: on a
    /// repeated round the name it had in the level's first round.
    [[nodiscard]] const std::string* keptName(const engine::Object& runner) const;
    /// Keeps the name a runner has drawn in a fresh round for the level's
    /// repeated rounds.
    void keepName(const engine::Object& runner);

    /// Back to the state of a fresh app start (tests, a new game).
    static void resetRoundState() noexcept;

private:
    std::vector<engine::Object*> loadRoots_;  ///< only between bindScene and prepare of one load
    void takeKeptNames();
    void startMainCameraMove();

    bool repeatedRound_ = false;
    std::vector<std::pair<engine::Ref<engine::Object>, std::string>> keptNames_;
};

}  // namespace race
