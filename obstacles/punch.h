#pragma once

#include "platform/core/Component.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// Spins a punching obstacle about its own up axis at -140 degrees per second.
class punch final : public engine::Component, public race::MovingObstacle {
public:
    static constexpr float kDegreesPerSecond = -140.0f;

    void onFrame() override;
    [[nodiscard]] race::ObstacleMotion motion() const override;
};

}  // namespace obstacles
