#pragma once

#include <glm/glm.hpp>

#include "obstacles/ObstaclesTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"

namespace obstacles {

/// A ball with one of two roles, chosen by `controller`:
/// - controller (default): randomly coloured; when it strikes an "enemy"
///   object that has a body it freezes that body for 0.5 s and then slams it
///   downwards; its own box collider is a trigger for 1 s after creation and
///   after every strike;
/// - sinking pad: 0.7 s after a runner ("Player" or "AI") touches it, it is
///   put at a fixed low height in its parent's space and its `sunkZone` is
///   switched on: the water a runner who comes after falls into (the shipped
///   pad's zone holds a "swim" volume over the pad and a "run" volume past
///   its far edge, so the runner swims across the sunk pad and climbs out).
class balls final : public engine::Component {
public:
    static constexpr float kSunkenHeight = -0.2558731f;
    static constexpr float kSlamImpulse = 150.0f;

    engine::Ref<engine::RigidBody> rb;     ///< the body last struck (controller)
    engine::Ref<engine::MeshRenderer> rend;  ///< the first child's renderer (controller)
    glm::vec4 randonColor{0.0f};           ///< the colour drawn at creation (controller)
    engine::Ref<engine::BoxCollider> colls;  ///< the ball's own box collider
    bool controller = true;
    glm::vec3 newPos{0.0f};  ///< the sunken local position (sinking pad)
    engine::Ref<engine::Object> sunkZone;  ///< switched on when the pad sinks (sinking pad; optional)

    void onStart() override;
    void onCollisionEnter(engine::Collider& other) override;

    /// The ball's box collider is a trigger for one second.
    engine::Sequence startFunc();
    /// Holds a struck body frozen for 0.5 s, then slams it downwards.
    engine::Sequence StopBall(engine::Ref<engine::RigidBody> body);

private:
    friend void registerObstaclesTypes(engine::TypeRegistry& registry);

    void colourBall();
    void strike(engine::RigidBody& body);
    /// Run by the delayed call "Move": puts the pad at its sunken place.
    void Move();
};

}  // namespace obstacles
