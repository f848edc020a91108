#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/RigidBody.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Shuttles its object between two markers at a steady speed. An object
/// whose body something froze (made kinematic after the start, as a ball
/// does to the crate it strikes) stands where it is until the body is let
/// go; a body kinematic from the start is the shuttle's own to move.
class stickObs final : public engine::Component, public race::MovingObstacle {
public:
    bool change = false;  ///< false: heading for startPos; true: heading for lastPos
    float moveSpeed = 3.0f;
    engine::Ref<engine::Object> startPos;
    engine::Ref<engine::Object> lastPos;

    void onStart() override;
    void onFrame() override;
    /// Between the two markers and back at `moveSpeed`; standing still without both.
    [[nodiscard]] race::ObstacleMotion motion() const override;

private:
    engine::Ref<engine::RigidBody> body_;  // the object's own body, if it may be frozen
};

}  // namespace obstacles
