#pragma once

#include <string>
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/RigidBody.h"
#include "platform/spline/SplineFollower.h"
#include "race/Eliminable.h"
#include "race/RunnerBehaviour.h"
#include "race/RunnerPace.h"

namespace engine {
class Collider;
}

namespace ai {

/// A computer-controlled runner on the course: once the race runs it follows
/// the course on its own, waits in front of "enemy" obstacles its look-ahead
/// ray sees, pauses at random stops, reacts to the course's zones, is knocked
/// back by obstacles and respawns, and stops for good when the round is
/// decided against it. Its finish is `enemyforce`, on the same object.
class enemyscript final : public race::RunnerBehaviour, public race::Eliminable, public race::RunnerPace {
public:
    static constexpr float kRunSpeed = 10.0f;
    static constexpr float kSlowRunSpeed = 9.9f;
    static constexpr float kJumpSpeed = 7.2f;
    static constexpr float kSwimSpeed = 5.0f;
    static constexpr float kCrawlSpeed = 4.0f;
    /// How far ahead the runner looks for obstacles.
    static constexpr float kLookAhead = 3.0f;
    /// Display names are drawn from the first this many entries of `randomNames`.
    static constexpr int kNameDraw = 9;

    engine::Ref<engine::SplineFollower> sF;  ///< the runner's own follower
    engine::Ref<engine::Animator> aiAnim;    ///< the runner model's controller
    engine::Ref<engine::Object> rayPos;      ///< origin of the look-ahead ray
    bool hit = false;    ///< a knock-back is being handled
    bool wait = false;   ///< halted (random stop, knock-back): no look-ahead
    double respawnCount = 0.0;
    std::string countname;  ///< name of the obstacle that hit
    bool start = false;     ///< the race start has been taken over
    bool swim = false;
    engine::Ref<engine::Object> smokeEffect;  ///< the dust effect
    bool over = false;    ///< lost for this round
    bool crouch = false;
    bool loose = false;   ///< request to lose the round (set by the HUD)
    float orgOffset = 6.02f;    ///< height offset on land
    float startOffset = 5.52f;  ///< height offset in water
    bool dontMove = false;      ///< normal running is suspended
    bool jump = false;
    bool ladder = false;
    bool crawl = false;
    engine::Ref<engine::Object> crownPos;  ///< crown anchor for the scene
    engine::Ref<engine::RigidBody> rb;

    void onStart() override;
    void onFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    /// Sets `loose`: the runner loses on its next tick on the course.
    void eliminate() override { loose = true; }

    // Scene-bound operations, called by course events as the runner passes.
    void LadderStart();
    void LadderExit();
    void animSpeed();
    void animSlow();
    void CrouchStartMethod();
    void CrouchEndMethod();
    void CrawlMethodStart();
    void CrawlMethodEnd();
    void JumpMethod();
    void JumpExitMethod();
    /// Halts the runner for 1 to 2.5 s.
    engine::Sequence RandomStop();
    /// The knock-back of a laser obstacle (`other` is the obstacle).
    void LaserMethod(engine::Object& other);

    engine::Sequence respawn();

    [[nodiscard]] std::optional<float> speedAfter(std::string_view operation) const override;
    [[nodiscard]] std::optional<float> speedInZone(std::string_view tag) const override;

    /// Where the look-ahead ray points: along the course, up or down a ramp.
    [[nodiscard]] glm::vec3 lookDirection() const;

private:
    void takeName();
    [[nodiscard]] bool lostStateTest();
    void lookAhead();
    void pathClear();
    void obstacleAhead();
    void knockBack(engine::Object& obstacle);
    void takeRespawnPoint(engine::Object& obstacle);
    void enterWater();
    void leaveWater();

    [[nodiscard]] engine::SplineFollower* follower() const override { return sF.get(); }
    [[nodiscard]] engine::Animator* animator() const override { return aiAnim.get(); }
    [[nodiscard]] engine::Object* dust() const override { return smokeEffect.get(); }
};

}  // namespace ai
