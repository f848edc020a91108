#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Shuttles its object between two markers at a steady speed.
class stickObs final : public engine::Component, public race::MovingObstacle {
public:
    bool change = false;  ///< false: heading for startPos; true: heading for lastPos
    float moveSpeed = 3.0f;
    engine::Ref<engine::Object> startPos;
    engine::Ref<engine::Object> lastPos;

    void onFrame() override;
    /// Between the two markers and back at `moveSpeed`; standing still without both.
    [[nodiscard]] race::ObstacleMotion motion() const override;
};

}  // namespace obstacles
