/*
 * Steps the object towards one marker each frame and flips change once within 0.1 units of it, so
 * that the next frame heads back.
 */
#include "obstacles/stickObs.h"

#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

namespace obstacles {

void stickObs::onStart() {
    engine::RigidBody* body = object().getComponent<engine::RigidBody>();
    // A body already kinematic here is not kept: body_ stays empty, and the freeze test in
    // onFrame() does not hold the object.
    if (body != nullptr && !body->isKinematic) body_ = body;
}

void stickObs::onFrame() {
    if (body_ && body_->isKinematic) return;
    const engine::Ref<engine::Object>& target = change ? lastPos : startPos;
    if (!target) return;
    const glm::vec3 goal = target->position();
    object().setPosition(engine::moveTowards(object().position(), goal, moveSpeed * deltaTime()));
    if (glm::distance(object().position(), goal) < 0.1f) change = !change;
}

race::ObstacleMotion stickObs::motion() const {
    if (!startPos || !lastPos) return race::ObstacleMotion::still();
    return race::ObstacleMotion::loop({startPos->position(), lastPos->position()}, {moveSpeed, moveSpeed},
                                      object().rotation());
}

}  // namespace obstacles
