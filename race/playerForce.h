#pragma once

#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace race {

/// The player's finish in the push arena: while the screen is held it pushes
/// the runner along world +Z under physics; at the finish trigger ("climb")
/// the player qualifies while a place is left (the last-ranked AI runner is
/// eliminated, time slows down, the win move starts) or loses there; and it
/// ends the player's race when more places are taken than runners remain.
class playerForce final : public engine::Component {
public:
    /// The impulse that throws the qualified runner up onto the finish.
    static constexpr glm::vec3 kClimbImpulse{0.0f, 15.0f, 2.1f};
    /// The time scale of the slow motion after qualifying.
    static constexpr float kSlowMotion = 0.5f;
    /// Game seconds of slow motion (and of the runner's climb through the finish).
    static constexpr float kSlowMotionSeconds = 1.8f;
    /// Game seconds after qualifying until the runner dances.
    static constexpr float kDanceDelay = 3.1f;

    engine::Ref<engine::RigidBody> rb;
    engine::Ref<engine::Animator> playerAnim;  ///< child 0's controller
    float force = 4.5f;                        ///< impulse per physics tick while held
    bool dontMove = false;                     ///< pushing is over for this round
    engine::Ref<engine::Collider> myColls;     ///< the body collider (child 0's child 0)
    engine::Ref<engine::Object> smokeEffect;   ///< the dust effect (child 1)
    bool over = false;                         ///< the lost-by-count step has run

    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onPhysicsTick() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onDestroy() override;

    /// Ends the slow motion 1.8 s of game time after qualifying.
    engine::Sequence TurnOff();
    /// "dance" on; a delayed call after qualifying.
    void DanceMethod();

private:
    void qualify();
    void loseAtFinish();
    void setFlag(std::string_view flag, bool value);
    void showSmoke(bool visible);
    void setSolid(bool solid);

    bool slowMotion_ = false;  // the time scale is ours to restore
};

}  // namespace race
