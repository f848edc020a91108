#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "race/ObstacleMotion.h"

namespace obstacles {

/// One falling stone: once switched on by its dropper it drops to the local
/// height `valueY`, rises back to where it started at twice the speed, and
/// switches itself off. Scenes keep it switched off until the dropper acts.
class DropStones final : public engine::Component, public race::MovingObstacle {
public:
    float valueY = 0.0f;     ///< the local height the stone drops to
    glm::vec3 newPos{0.0f};  ///< the drop target, in the parent's space
    glm::vec3 startPos{0.0f};  ///< the local position at release
    static constexpr float kRiseFactor = 2.0f;  ///< the rise is this much faster than the drop

    float speed = 10.0f;     ///< drop speed
    bool down = false;       ///< dropping (true) or rising (false)

    void onStart() override;
    void onFrame() override;
    /// Down to `valueY` and back up, once, from where the scene puts the stone.
    [[nodiscard]] race::ObstacleMotion motion() const override;
};

}  // namespace obstacles
