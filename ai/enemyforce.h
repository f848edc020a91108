#pragma once

#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "race/Eliminable.h"

namespace engine {
class TypeRegistry;
}

namespace ai {

/// An AI runner's finish in the push arena: once switched on it pushes the
/// runner along world +Z under physics; at the finish trigger ("climb") the
/// runner qualifies while a place is left, or loses there when none is.
/// `looseMethod` eliminates the runner at any time.
class enemyforce final : public engine::Component, public race::Eliminable {
public:
    /// The impulse that throws a qualified runner up onto the finish.
    static constexpr glm::vec3 kClimbImpulse{0.0f, 15.0f, 1.35f};
    /// Game seconds after qualifying until the runner's collider is solid again.
    static constexpr float kClimbSeconds = 1.8f;
    /// Game seconds after qualifying until the runner dances.
    static constexpr float kDanceDelay = 3.1f;

    engine::Ref<engine::Animator> aIAnim;  ///< the runner model's controller
    engine::Ref<engine::RigidBody> rb;
    bool dontMove = false;                 ///< the push has ended (qualified or lost)
    engine::Ref<engine::Collider> colls;   ///< the finish trigger, kept when qualifying
    engine::Ref<engine::Collider> myColls; ///< the runner's own collider (scene data)
    float force = 4.5f;                    ///< impulse per physics tick along +Z
    engine::Ref<engine::Object> smokeEffect;
    bool loose = false;                    ///< eliminated: the finish no longer counts it

    void onCreate() override;
    void onStart() override;
    void onPhysicsTick() override;
    void onTriggerEnter(engine::Collider& other) override;

    /// Eliminates this runner: it stops and plays "loose", and its sibling
    /// index becomes the round's `destroyObject`. Works before the component
    /// is switched on too.
    void looseMethod();
    /// Calls `looseMethod`.
    void eliminate() override { looseMethod(); }

private:
    friend void registerAiTypes(engine::TypeRegistry& registry);

    void qualify(engine::Collider& finish);
    void loseAtFinish();
    /// Delayed call: the collider is solid again after the climb.
    void stop();
    /// Delayed call: "dance" on.
    void DanceMethod();
    void setFlag(std::string_view flag, bool value);
    void showSmoke(bool visible);
    void setSolid(bool solid);
};

}  // namespace ai
