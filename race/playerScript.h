#pragma once

#include <string>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/RigidBody.h"
#include "platform/spline/SplineFollower.h"
#include "race/RunnerBehaviour.h"
#include "race/RunnerPace.h"

namespace engine {
class Collider;
}

namespace race {

/// The player's runner on the course: runs while the screen is held, reacts
/// to the course's zones, is knocked back by obstacles, and ends the player's
/// race once the finish places are taken.
class playerScript final : public RunnerBehaviour, public RunnerPace {
public:
    static constexpr float kRunSpeed = 10.0f;
    static constexpr float kCrawlSpeed = 4.0f;
    static constexpr float kSwimSpeed = 5.0f;
    static constexpr float kJumpSpeed = 5.5f;

    engine::Ref<engine::SplineFollower> splineFollower;
    engine::Ref<engine::Animator> playerAnim;
    bool pushBack = false;  ///< armed in a slow-down stretch: a release makes the runner fall
    engine::Ref<engine::RigidBody> rb;
    bool dontMove = false;  ///< the hold/release rules are suspended
    double respawnCount = 0.0;
    std::string countname;
    bool hit = false;  ///< a knock-back is in progress
    engine::Ref<engine::Object> smokeEffect;
    bool endgame = false;
    bool swim = false;
    bool crouch = false;
    bool jump = false;
    bool crawl = false;
    bool ladder = false;
    float orgOffset = 6.02f;     ///< vertical offset from the course on land
    float changeOffset = 5.52f;  ///< vertical offset in water

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;

    // Zone entry points, called by course and animation events.
    void CrawlEnter();
    void CrawlExit();
    void LadderStart();
    void LadderExit();
    void SlowDown();
    void SpeedUp();
    void CrouchStartMethod();
    void CrouchEndMethod();
    void JumpMethod();
    void JumpExitMethod();
    /// The knock-back of an obstacle that reports the hit itself.
    void LaserMethod(engine::Object& obstacle);

    engine::Sequence RespawnDistance();
    engine::Sequence respawn();

    [[nodiscard]] std::optional<float> speedAfter(std::string_view operation) const override;
    [[nodiscard]] std::optional<float> speedInZone(std::string_view tag) const override;

private:
    void knockBack(engine::Object& obstacle);
    void takeRespawnPoint(engine::Object& obstacle);
    void enterWater();
    void leaveWater();
    [[nodiscard]] engine::SplineFollower* follower() const override { return splineFollower.get(); }
    [[nodiscard]] engine::Animator* animator() const override { return playerAnim.get(); }
    [[nodiscard]] engine::Object* dust() const override { return smokeEffect.get(); }
    bool endOfRace();
    bool raceOverCheck();
    void runRules();
};

}  // namespace race
