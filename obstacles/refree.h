#pragma once

#include "platform/core/Component.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Keeps a referee figure facing the session's `playerPos` every frame.
class refree final : public engine::Component, public race::MovingObstacle {
public:
    void onFrame() override;
    /// It faces wherever the player is: any heading about its up axis.
    [[nodiscard]] race::ObstacleMotion motion() const override;
};

}  // namespace obstacles
